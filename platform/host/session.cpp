#include "platform/host/session.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "platform/host/host_options.h"
#include "platform/host/xdg_paths.h"

namespace pc {

namespace fs = std::filesystem;

namespace {

constexpr uint64_t FNV_OFFSET_BASIS = 0xcbf29ce484222325ull;
constexpr uint64_t FNV_PRIME = 0x100000001b3ull;

struct Fnv1a {
  uint64_t hash = FNV_OFFSET_BASIS;
  void byte(uint8_t b) { hash = (hash ^ b) * FNV_PRIME; }
  void bytes(const uint8_t* data, size_t count) {
    uint64_t h = hash;
    for (size_t i = 0; i < count; ++i) h = (h ^ data[i]) * FNV_PRIME;
    hash = h;
  }
};

bool read_text(const std::string& path, std::string& text) {
  FILE* file = std::fopen(path.c_str(), "rbe");
  if (!file) return false;
  text.clear();
  char buffer[8192];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  bool read = !std::ferror(file);
  std::fclose(file);
  return read;
}

// The text of the file at `path` and when it was last written.
bool read_with_time(const std::string& path, std::string& text, timespec& written) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return false;
  written = status.st_mtim;
  return read_text(path, text);
}

bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t wrote = ::write(fd, text.data(), text.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    text.remove_prefix(size_t(wrote));
  }
  return true;
}

// The presses, releases and keys of a script: what a person did to the program. A pointer
// moved alone is not play to keep a copy for (after going back, the host puts the program's
// pointer where the person's is).
size_t input_events(const Script& script) {
  return static_cast<size_t>(std::count_if(script.events.begin(), script.events.end(), [](const ScriptEvent& e) {
    return e.action == ScriptAction::Press || e.action == ScriptAction::Release || e.action == ScriptAction::Key;
  }));
}

// The offset in `text` at which line `line` (from 1) starts.
size_t line_offset(std::string_view text, int line) {
  size_t offset = 0;
  for (int l = 1; l < line && offset < text.size(); ++l) {
    size_t end = text.find('\n', offset);
    offset = end == std::string_view::npos ? text.size() : end + 1;
  }
  return offset;
}

bool is_session_file(const fs::directory_entry& entry) {
  return entry.is_regular_file() && entry.path().extension() == ".txt";
}

// Makes the sessions folder when missing; false (with `error`) when it cannot be written.
bool make_sessions_folder(const std::string& folder, std::string& error) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (!fs::is_directory(folder) || ::access(folder.c_str(), W_OK) != 0) {
    error = "cannot make the sessions folder " + folder + (ec ? ": " + ec.message() : "");
    return false;
  }
  return true;
}

std::string session_name(const std::string& folder, const std::string& stamp, int n) {
  return folder + "/" + stamp + (n > 1 ? "-" + std::to_string(n) : "") + ".txt";
}

// Makes the first free file of `folder` named by `stamp` (STAMP.txt, STAMP-2.txt ...), open for
// writing; its descriptor and `path`, or -1.
int make_session_file(const std::string& folder, const std::string& stamp, std::string& path) {
  for (int n = 1; n < 100; ++n) {
    path = session_name(folder, stamp, n);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Keeps `text`, the session at `path` as it stood, in the first free file beside it named
// STEM-abandoned-N.txt, last written at `written` as the session was, so that the session that
// goes on stays the newer. Its path, or nothing.
std::optional<std::string> keep_abandoned(const std::string& path, std::string_view text, const timespec& written) {
  fs::path session(path);
  fs::path folder = session.parent_path();
  std::string stem = session.stem().string();
  for (int n = 1; n < 1000; ++n) {
    std::string copy = (folder / (stem + "-abandoned-" + std::to_string(n) + ".txt")).string();
    int fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EEXIST) continue;
    const timespec times[2] = {written, written};
    bool kept = fd >= 0 && write_all(fd, text) && ::futimens(fd, times) == 0;
    if (fd >= 0 && ::close(fd) != 0) kept = false;
    if (kept) return copy;
    if (fd >= 0) ::unlink(copy.c_str());
    break;
  }
  return std::nullopt;
}

// The lines of `text` up to the hand-over, as plan_resume gives them.
std::optional<ResumePlan> plan_from_text(const std::string& text, const std::string& path,
                                         std::optional<uint64_t> until, std::string& error);

}  // namespace

uint64_t frame_digest(const IndexedFrame& frame) {
  Fnv1a fnv;
  fnv.byte(static_cast<uint8_t>(frame.width));
  fnv.byte(static_cast<uint8_t>(frame.width >> 8));
  fnv.byte(static_cast<uint8_t>(frame.height));
  fnv.byte(static_cast<uint8_t>(frame.height >> 8));
  fnv.bytes(frame.pixels.data(), frame.pixels.size());
  for (const Rgb6& c : frame.palette) {
    fnv.byte(c.r);
    fnv.byte(c.g);
    fnv.byte(c.b);
  }
  return fnv.hash;
}

std::string ScriptPlayer::mismatch(const ScriptCheck& check, uint64_t digest) const {
  char digests[64];
  std::snprintf(digests, sizeof digests, "digest %016llx, not %016llx", static_cast<unsigned long long>(digest),
                static_cast<unsigned long long>(check.digest));
  return name_ + ":" + std::to_string(check.line) + ": frame " + std::to_string(check.frame) +
         " shows another picture than the one recorded (" + digests +
         "): the script was recorded by another version of the program, or changed since; it does not replay "
         "as it was played";
}

// ---- Recording ---------------------------------------------------------------------------------

std::unique_ptr<SessionRecorder> SessionRecorder::create(const std::string& path, const std::string& heading,
                                                         const std::vector<std::string>& args,
                                                         std::optional<int64_t> seed, std::string& error) {
  FILE* file = std::fopen(path.c_str(), "we");
  if (!file) {
    error = "cannot write the session script " + path;
    return nullptr;
  }
  std::unique_ptr<SessionRecorder> recorder(new SessionRecorder(path, file));
  recorder->opening_lines(heading, args, seed);
  return recorder;
}

std::unique_ptr<SessionRecorder> SessionRecorder::create_in_folder(const std::string& folder,
                                                                   const std::string& heading,
                                                                   const std::vector<std::string>& args,
                                                                   std::optional<int64_t> seed, std::string& error) {
  if (!make_sessions_folder(folder, error)) return nullptr;
  // The name the file is meant to get; another run may take it before play begins.
  std::string path;
  std::string stamp = local_time_stamp();
  for (int n = 1; n < 100; ++n) {
    path = session_name(folder, stamp, n);
    if (!fs::exists(path)) break;
  }
  std::unique_ptr<SessionRecorder> recorder(new SessionRecorder(path, nullptr));
  recorder->folder_ = folder;
  recorder->stamp_ = stamp;
  recorder->opening_lines(heading, args, seed);
  return recorder;
}

std::unique_ptr<SessionRecorder> SessionRecorder::in_memory(const std::string& heading,
                                                            const std::vector<std::string>& args,
                                                            std::optional<int64_t> seed) {
  // With neither a file nor a folder to make one in, every line stays in `pending_`.
  std::unique_ptr<SessionRecorder> recorder(new SessionRecorder("", nullptr));
  recorder->opening_lines(heading, args, seed);
  return recorder;
}

std::unique_ptr<SessionRecorder> SessionRecorder::resume(const std::string& path, std::string_view kept,
                                                         std::string& error) {
  std::string text;
  timespec written{};
  if (!read_with_time(path, text, written) && errno != ENOENT) {
    error = "cannot read the session script " + path;
    return nullptr;
  }
  std::unique_ptr<SessionRecorder> recorder(new SessionRecorder(path, nullptr));
  if (!recorder->cut_to(text, written, kept, error)) return nullptr;
  return recorder;
}

void SessionRecorder::opening_lines(const std::string& heading, const std::vector<std::string>& args,
                                    std::optional<int64_t> seed) {
  comment(heading);
  for (const std::string& arg : args) line(format_arg(arg));
  if (seed) line(format_seed(*seed));
}

SessionRecorder::~SessionRecorder() {
  if (file_) std::fclose(file_);
}

bool SessionRecorder::make_file() {
  std::string path;
  int fd = make_session_file(folder_, stamp_, path);
  FILE* file = fd >= 0 ? ::fdopen(fd, "w") : nullptr;
  if (!file) {
    if (fd >= 0) ::close(fd);
    return false;
  }
  path_ = path;
  file_ = file;
  std::fputs(pending_.c_str(), file_);
  pending_.clear();
  prune_session_files(folder_, SESSIONS_KEPT);
  return true;
}

void SessionRecorder::line(const std::string& text) {
  if (!file_) {
    pending_ += text + "\n";
    return;
  }
  std::fputs(text.c_str(), file_);
  std::fputc('\n', file_);
  std::fflush(file_);
}

void SessionRecorder::play_line(const std::string& text) {
  // A new session's file that cannot be made loses the lines; the session is played all the same.
  if (!file_ && !folder_.empty() && !make_file()) return;
  line(text);
}

void SessionRecorder::event(const ScriptEvent& event) {
  play_line(format_event(event));
  last_frame_ = std::max(last_frame_, event.frame);
}

void SessionRecorder::check(uint64_t frame, uint64_t digest) {
  play_line(format_check(frame, digest));
  last_check_ = frame;
  last_frame_ = std::max(last_frame_, frame);
}

void SessionRecorder::comment(const std::string& text) { line("# " + text); }

// ---- Going back and taking over --------------------------------------------------------------------

bool SessionRecorder::cut_to(const std::string& text, const timespec& written, std::string_view kept,
                             std::string& error) {
  std::string ignored;
  auto whole = parse_script(text, path_, ignored);
  auto kept_script = parse_script(kept, path_, ignored);
  size_t kept_events = kept_script ? input_events(*kept_script) : 0;
  // What is cut holds input no copy holds when the file has input past both what is kept and
  // what a copy holds. A file that does not parse is kept whenever anything of it is cut.
  bool keep_copy = whole ? input_events(*whole) > std::max(kept_events, events_kept_aside_) : text != kept;

  // Written beside the file and renamed over it: the file is never half written, and the one
  // that stood is left whole to whoever holds it open (the abandoned copy is made of its text).
  std::string temporary = path_ + ".part";
  FILE* file = std::fopen(temporary.c_str(), "we");
  std::optional<std::string> copy;
  auto fail = [&](const std::string& what) {
    if (file) std::fclose(file);
    if (file) ::unlink(temporary.c_str());
    if (copy) ::unlink(copy->c_str());
    error = what;
    return false;
  };
  if (!file || std::fwrite(kept.data(), 1, kept.size(), file) != kept.size() || std::fflush(file) != 0) {
    return fail("cannot write the session script " + path_);
  }
  if (keep_copy && !(copy = keep_abandoned(path_, text, written))) {
    return fail("cannot keep the session " + path_ + " as it stood in a file beside it");
  }
  if (std::rename(temporary.c_str(), path_.c_str()) != 0) return fail("cannot write the session script " + path_);
  if (file_) std::fclose(file_);
  file_ = file;
  folder_.clear();
  pending_.clear();
  if (copy) abandoned_ = *copy;

  last_frame_ = kept_script ? kept_script->last_frame() : 0;
  last_check_.reset();
  if (kept_script && !kept_script->checks.empty()) last_check_ = kept_script->checks.back().frame;
  events_kept_aside_ = copy ? kept_events : std::min(events_kept_aside_, kept_events);
  return true;
}

std::optional<Script> SessionRecorder::go_back(uint64_t until, std::string& error) {
  if (!file_) {
    // No play kept yet: nothing to cut.
    last_check_.reset();
    last_frame_ = 0;
    return parse_script(pending_, path_, error);
  }
  std::string text;
  timespec written{};
  if (!read_with_time(path_, text, written)) {
    error = "cannot read the session script " + path_;
    return std::nullopt;
  }
  auto plan = plan_from_text(text, path_, until, error);
  if (!plan || !cut_to(text, written, plan->kept, error)) return std::nullopt;
  return std::move(plan->script);
}

void SessionRecorder::taken_over(uint64_t frame, uint64_t digest) {
  comment("taken over at frame " + std::to_string(frame));
  if (!checked(frame)) check(frame, digest);
}

// ---- Taking a session over -----------------------------------------------------------------------

std::optional<ResumePlan> plan_resume(const std::string& path, std::optional<uint64_t> until, std::string& error) {
  std::string text;
  if (!read_script_file(path, text, error, "the session script")) return std::nullopt;
  return plan_from_text(text, path, until, error);
}

namespace {

std::optional<ResumePlan> plan_from_text(const std::string& text, const std::string& path,
                                         std::optional<uint64_t> until, std::string& error) {
  auto whole = parse_script(text, path, error);
  if (!whole) return std::nullopt;

  // The first line that is not kept: a close, or a line past `until`.
  int cut = 0;
  auto cut_at = [&cut](int line) { cut = cut == 0 ? line : std::min(cut, line); };
  for (const ScriptEvent& event : whole->events) {
    if (event.action == ScriptAction::Close || (until && event.frame > *until)) {
      cut_at(event.line);
      break;
    }
  }
  for (const ScriptCheck& check : whole->checks) {
    if (until && check.frame > *until) {
      cut_at(check.line);
      break;
    }
  }

  ResumePlan plan;
  plan.path = path;
  plan.hand_over = until ? *until : whole->last_frame();
  plan.kept = cut == 0 ? text : text.substr(0, line_offset(text, cut));
  auto kept = parse_script(plan.kept, path, error);
  if (!kept) return std::nullopt;
  plan.script = std::move(*kept);
  return plan;
}

}  // namespace

// ---- Where sessions are kept ---------------------------------------------------------------------

std::optional<std::string> sessions_folder(const std::string& program) {
  auto state = xdg_state_home();
  if (!state) return std::nullopt;
  return *state + "/" + program + "/sessions";
}

std::optional<std::string> new_session_file(const std::string& folder, std::string& error) {
  if (!make_sessions_folder(folder, error)) return std::nullopt;
  std::string path;
  int fd = make_session_file(folder, local_time_stamp(), path);
  if (fd < 0) {
    error = "cannot make a session file in " + folder;
    return std::nullopt;
  }
  ::close(fd);
  return path;
}

namespace {

// The session files of `folder`, the one written last first; equal times (a coarse clock) go to
// the later name, which is the later start.
std::vector<fs::path> session_files_newest_first(const std::string& folder) {
  std::error_code ec;
  std::vector<std::pair<fs::file_time_type, fs::path>> files;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (!is_session_file(entry)) continue;
    auto when = entry.last_write_time(ec);
    if (!ec) files.emplace_back(when, entry.path());
  }
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a > b; });
  std::vector<fs::path> paths;
  for (auto& file : files) paths.push_back(std::move(file.second));
  return paths;
}

}  // namespace

std::optional<std::string> latest_session_file(const std::string& folder) {
  for (const fs::path& path : session_files_newest_first(folder)) {
    std::string text, error;
    if (!read_script_file(path.string(), text, error)) continue;
    auto script = parse_script(text, path.string(), error);
    if (script && (!script->events.empty() || !script->checks.empty())) return path.string();
  }
  return std::nullopt;
}

void prune_session_files(const std::string& folder, size_t keep) {
  std::error_code ec;
  std::vector<fs::path> files = session_files_newest_first(folder);
  for (size_t i = keep; i < files.size(); ++i) fs::remove(files[i], ec);
}

}  // namespace pc
