// Sessions kept as their input scripts. The machine is deterministic, so a session is its
// script: the program's arguments, the calendar seed and every input at its frame, with check
// lines - the digest of the picture shown at a frame - that tell a replay it still shows what
// the session showed. A host records a session as it goes (SessionRecorder) and a later run
// replays it to the frame where it stopped and goes on from there (plan_resume).
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/script.h"
#include "platform/pc/vga.h"

namespace pc {

// The digest of a picture for check lines: 64-bit FNV-1a (offset basis 0xcbf29ce484222325,
// prime 0x100000001b3) over its width and height as 16-bit little-endian numbers, its pixels'
// palette indexes row after row, then the 256 colours of its palette as r, g, b bytes of 0..63.
uint64_t frame_digest(const IndexedFrame& frame);

// A recording writes a check line at least this many frames apart (about a second), and the
// hosts also write one where a session ends or is taken over.
constexpr uint64_t CHECK_INTERVAL = 60;

// Writes a session's script as it goes: every line reaches the file at once (flushed), so
// that a session killed at any moment is kept up to its last line. The file is held open
// close-on-exec, so that no program the host starts inherits it.
class SessionRecorder {
 public:
  // A script at `path` the person named (--record=FILE): made at once with a comment line, the
  // program's arguments and the calendar seed, so that a path that cannot be written is refused
  // before the program starts.
  static std::unique_ptr<SessionRecorder> create(const std::string& path, const std::string& heading,
                                                 const std::vector<std::string>& args, std::optional<int64_t> seed,
                                                 std::string& error);
  // A new session in the sessions folder `folder` (made when missing), named by the local date
  // and time it starts (2026-01-31-201502.txt; -2, -3 ... when the name is taken). The file is
  // made only at the first line of play, an event or a check line, with the heading, arguments
  // and seed before it: a run that plays nothing leaves no file. The sessions beyond the newest
  // SESSIONS_KEPT are removed then. Nothing (with `error`) when the folder cannot be written.
  static std::unique_ptr<SessionRecorder> create_in_folder(const std::string& folder, const std::string& heading,
                                                           const std::vector<std::string>& args,
                                                           std::optional<int64_t> seed, std::string& error);
  // A session kept in memory only, for a host that hands the script out itself (the browser's
  // page): every line goes to text() at once.
  static std::unique_ptr<SessionRecorder> in_memory(const std::string& heading, const std::vector<std::string>& args,
                                                    std::optional<int64_t> seed);
  // Goes on with the script at `path`: the file is replaced by `kept` (the script up to where
  // the session is taken over) as go_back replaces it, keeping the file as it stood beside it
  // when input is cut, and recording goes on after it. The take-over's own lines are
  // taken_over's.
  static std::unique_ptr<SessionRecorder> resume(const std::string& path, std::string_view kept, std::string& error);
  ~SessionRecorder();
  SessionRecorder(const SessionRecorder&) = delete;
  SessionRecorder& operator=(const SessionRecorder&) = delete;

  // The script's file; before a new session's first line of play, the name it is to get.
  const std::string& path() const { return path_; }
  // Whether the file has been made.
  bool has_file() const { return file_ != nullptr; }
  // The script so far of a session kept in memory; of a new session in a folder, the lines
  // waiting for its file.
  const std::string& text() const { return pending_; }
  void event(const ScriptEvent& event);
  void check(uint64_t frame, uint64_t digest);
  void comment(const std::string& text);
  // Whether frame `frame` is due for a check line.
  bool check_due(uint64_t frame) const { return !last_check_ || frame >= *last_check_ + CHECK_INTERVAL; }
  bool checked(uint64_t frame) const { return last_check_ && *last_check_ == frame; }
  // The last frame a line written so far names: a later line may not name an earlier one.
  uint64_t last_frame() const { return last_frame_; }

  // Goes back in the session to frame `until`: the lines naming later frames are cut from the
  // file (rewritten beside it and renamed over it, never truncated in place), and recording
  // goes on after what is kept. When the part cut off holds input that no abandoned copy kept
  // by this recorder holds (before the first copy: any input), the whole session as it stood
  // is first kept in a file of its own beside it, STEM-abandoned-N.txt with the time the
  // session was last written (abandoned_path() names it), so that it can be resumed with
  // --resume=FILE; going back again with no new input since keeps no second copy. Returns the
  // kept script, or nothing with `error` set (the file unchanged).
  std::optional<Script> go_back(uint64_t until, std::string& error);
  // The abandoned copy kept last, by this go_back or an earlier one; empty when none was kept.
  const std::string& abandoned_path() const { return abandoned_; }
  // The person takes over at frame `frame` (not before last_frame()), which shows a picture of
  // digest `digest`: a comment line "taken over at frame N" and the check line of that frame
  // (unless the kept script has one at that frame already), which a replay then verifies.
  void taken_over(uint64_t frame, uint64_t digest);

 private:
  SessionRecorder(std::string path, FILE* file) : path_(std::move(path)), file_(file) {}
  void opening_lines(const std::string& heading, const std::vector<std::string>& args, std::optional<int64_t> seed);
  void line(const std::string& text);
  // A line of play: makes a new session's file first.
  void play_line(const std::string& text);
  bool make_file();
  // Replaces the file (whose text is `text`, last written at `written`) by `kept`, keeping the
  // text as it stood in an abandoned copy first when what is cut holds input no copy holds.
  bool cut_to(const std::string& text, const timespec& written, std::string_view kept, std::string& error);

  std::string path_;
  FILE* file_;
  std::string folder_, stamp_;  // a new session's folder and time stamp, until its file is made
  std::string pending_;         // the lines written before the file is made, or all in memory
  std::optional<uint64_t> last_check_;
  uint64_t last_frame_ = 0;
  // How many of the first input events of the file an abandoned copy holds.
  size_t events_kept_aside_ = 0;
  std::string abandoned_;
};

// Plays a script: hands out its input events frame by frame and finds the check lines to
// verify as the frames are shown.
class ScriptPlayer {
 public:
  ScriptPlayer(Script script, std::string name) : script_(std::move(script)), name_(std::move(name)) {}
  const Script& script() const { return script_; }
  // The next event of a frame up to `frame`, taken; nothing when none is due.
  const ScriptEvent* next_due(uint64_t frame) {
    if (next_event_ >= script_.events.size() || script_.events[next_event_].frame > frame) return nullptr;
    return &script_.events[next_event_++];
  }
  // The frame of the next event, or nothing when the script's input is spent.
  std::optional<uint64_t> next_frame() const {
    if (next_event_ >= script_.events.size()) return std::nullopt;
    return script_.events[next_event_].frame;
  }
  bool spent() const { return next_event_ >= script_.events.size(); }
  // The check line of frame `frame` when it has one; those of earlier frames are passed over.
  const ScriptCheck* check_at(uint64_t frame) {
    while (next_check_ < script_.checks.size() && script_.checks[next_check_].frame < frame) ++next_check_;
    if (next_check_ >= script_.checks.size() || script_.checks[next_check_].frame != frame) return nullptr;
    return &script_.checks[next_check_++];
  }
  // What to say when frame `check.frame` shows a picture of digest `digest` instead.
  std::string mismatch(const ScriptCheck& check, uint64_t digest) const;

 private:
  Script script_;
  std::string name_;
  size_t next_event_ = 0;
  size_t next_check_ = 0;
};

// A session to take over: the script up to the hand-over frame, and where to go on writing.
struct ResumePlan {
  std::string path;
  Script script;     // the input and check lines up to the hand-over
  std::string kept;  // the text of the file up to the hand-over, as it was
  // The person takes over once frame `hand_over` has been shown; input of later frames is theirs.
  uint64_t hand_over = 0;
};

// Reads the script at `path` for taking it over. Without `until` the session goes on where it
// stopped, at the last frame any line names; a close line and whatever follows it are left
// out, since the session goes on past them. With `until` (going back in a session), only the
// lines up to that frame are kept and the hand-over is there. On a fault (no file, a malformed
// line) returns nothing with `error` naming the file and line.
std::optional<ResumePlan> plan_resume(const std::string& path, std::optional<uint64_t> until, std::string& error);

// ---- Where sessions are kept ---------------------------------------------------------------
// The folder of a program's sessions, $XDG_STATE_HOME/PROGRAM/sessions; nothing without a home.
std::optional<std::string> sessions_folder(const std::string& program);
// A new file in `folder`, named by the local date and time (2026-01-31-201502.txt), created
// empty; the folder is made when missing. Nothing (with `error`) when it cannot be. A host
// recording a session in the folder uses SessionRecorder::create_in_folder, which makes its
// file only once there is play to keep.
std::optional<std::string> new_session_file(const std::string& folder, std::string& error);
// The session file written last that holds play (an event or a check line), passing over
// files that do not parse; nothing when the folder holds none.
std::optional<std::string> latest_session_file(const std::string& folder);
// Removes the oldest session files beyond the newest `keep`.
void prune_session_files(const std::string& folder, size_t keep);
constexpr size_t SESSIONS_KEPT = 20;

}  // namespace pc
