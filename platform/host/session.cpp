#include "platform/host/session.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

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
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  text = buffer.str();
  return !in.bad();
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
  FILE* file = std::fopen(path.c_str(), "w");
  if (!file) {
    error = "cannot write the session script " + path;
    return nullptr;
  }
  std::unique_ptr<SessionRecorder> recorder(new SessionRecorder(path, file));
  recorder->comment(heading);
  for (const std::string& arg : args) recorder->line(format_arg(arg));
  if (seed) recorder->line(format_seed(*seed));
  return recorder;
}

std::unique_ptr<SessionRecorder> SessionRecorder::resume(const std::string& path, std::string_view kept,
                                                         std::string& error) {
  // Written beside the script and renamed over it, so that the script is never half written.
  std::string temporary = path + ".part";
  FILE* file = std::fopen(temporary.c_str(), "w");
  bool written = file && std::fwrite(kept.data(), 1, kept.size(), file) == kept.size() && std::fflush(file) == 0;
  if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
    if (file) std::fclose(file);
    std::remove(temporary.c_str());
    error = "cannot write the session script " + path;
    return nullptr;
  }
  std::unique_ptr<SessionRecorder> recorder(new SessionRecorder(path, file));
  std::string error_ignored;
  if (auto kept_script = parse_script(kept, path, error_ignored)) {
    recorder->last_frame_ = kept_script->last_frame();
    if (!kept_script->checks.empty()) recorder->last_check_ = kept_script->checks.back().frame;
  }
  return recorder;
}

SessionRecorder::~SessionRecorder() { std::fclose(file_); }

void SessionRecorder::line(const std::string& text) {
  std::fputs(text.c_str(), file_);
  std::fputc('\n', file_);
  std::fflush(file_);
}

void SessionRecorder::event(const ScriptEvent& event) {
  line(format_event(event));
  last_frame_ = std::max(last_frame_, event.frame);
}

void SessionRecorder::check(uint64_t frame, uint64_t digest) {
  line(format_check(frame, digest));
  last_check_ = frame;
  last_frame_ = std::max(last_frame_, frame);
}

void SessionRecorder::comment(const std::string& text) { line("# " + text); }

// ---- Taking a session over -----------------------------------------------------------------------

std::optional<ResumePlan> plan_resume(const std::string& path, std::optional<uint64_t> until, std::string& error) {
  std::string text;
  if (!read_text(path, text)) {
    error = "cannot read the session script " + path;
    return std::nullopt;
  }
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

std::string format_takeover(const Takeover& t) {
  char text[160];
  std::snprintf(text, sizeof text, "until=%llu speed=%g x=%d y=%d w=%d h=%d full=%d",
                static_cast<unsigned long long>(t.until), t.speed, t.x, t.y, t.w, t.h, t.fullscreen ? 1 : 0);
  return text;
}

std::optional<Takeover> parse_takeover(std::string_view text) {
  std::string copy(text);
  Takeover t;
  unsigned long long until = 0;
  int full = 0, used = 0;
  if (std::sscanf(copy.c_str(), "until=%llu speed=%lf x=%d y=%d w=%d h=%d full=%d%n", &until, &t.speed, &t.x, &t.y,
                  &t.w, &t.h, &full, &used) != 7 ||
      size_t(used) != copy.size()) {
    return std::nullopt;
  }
  constexpr int MAX_SIDE = 1 << 15;
  if (until > SCRIPT_MAX_FRAME || !(t.speed >= MIN_SPEED && t.speed <= MAX_SPEED) || t.w < 0 || t.h < 0 ||
      t.w > MAX_SIDE || t.h > MAX_SIDE || std::abs(t.x) > MAX_SIDE || std::abs(t.y) > MAX_SIDE ||
      (full != 0 && full != 1)) {
    return std::nullopt;
  }
  t.until = until;
  t.fullscreen = full == 1;
  return t;
}

std::vector<std::string> takeover_command(const std::vector<std::string>& command_line, const HostOptions& options,
                                          const std::string& session) {
  auto starts = [](const std::string& arg, const char* prefix) { return arg.rfind(prefix, 0) == 0; };
  std::vector<std::string> command;
  for (size_t i = 0; i < command_line.size(); ++i) {
    const std::string& arg = command_line[i];
    if (i == 0) {
      command.push_back(arg);
    } else if (arg == "--resume" || starts(arg, "--resume=") || starts(arg, "--record=") || starts(arg, "--seed=") ||
               starts(arg, "--speed=")) {
      continue;
    } else if (starts(arg, "--frames=")) {
      command.push_back("--frames=" + options.frames_dir);
    } else {
      command.push_back(arg);
    }
  }
  command.push_back("--resume=" + session);
  return command;
}

// ---- Where sessions are kept ---------------------------------------------------------------------

std::optional<std::string> sessions_folder(const std::string& program) {
  auto state = xdg_state_home();
  if (!state) return std::nullopt;
  return *state + "/" + program + "/sessions";
}

std::optional<std::string> new_session_file(const std::string& folder, std::string& error) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (!fs::is_directory(folder)) {
    error = "cannot make the sessions folder " + folder + (ec ? ": " + ec.message() : "");
    return std::nullopt;
  }
  std::string stamp = local_time_stamp();
  for (int n = 1; n < 100; ++n) {
    std::string path = folder + "/" + stamp + (n > 1 ? "-" + std::to_string(n) : "") + ".txt";
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
    if (errno != EEXIST) break;
  }
  error = "cannot make a session file in " + folder;
  return std::nullopt;
}

std::optional<std::string> latest_session_file(const std::string& folder) {
  std::error_code ec;
  std::optional<fs::path> latest;
  fs::file_time_type latest_time;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (!is_session_file(entry)) continue;
    auto when = entry.last_write_time(ec);
    if (ec) continue;
    // Equal times (a coarse clock) go to the later name, which is the later start.
    if (!latest || when > latest_time || (when == latest_time && entry.path() > *latest)) {
      latest = entry.path();
      latest_time = when;
    }
  }
  if (!latest) return std::nullopt;
  return latest->string();
}

void prune_session_files(const std::string& folder, size_t keep) {
  std::error_code ec;
  std::vector<std::pair<fs::file_time_type, fs::path>> files;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (!is_session_file(entry)) continue;
    auto when = entry.last_write_time(ec);
    if (!ec) files.emplace_back(when, entry.path());
  }
  if (files.size() <= keep) return;
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a > b; });
  for (size_t i = keep; i < files.size(); ++i) fs::remove(files[i].second, ec);
}

}  // namespace pc
