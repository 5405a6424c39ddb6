/*
 * Implements the shared host pieces: InputFeeder queues script events on the mouse and keyboard at
 * the current frame's start, FrameWriter makes the frames folder and writes chosen frames as
 * numbered PNGs, and a file-level calendar start lets time() follow model time.
 */
#include "platform/host/host_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/host/png_file.h"
#include "platform/pc/machine.h"

namespace pc {

namespace {

// Empty means time() reads the real clock.
std::optional<int64_t> calendar_start;

}  // namespace

void InputFeeder::apply(Machine& machine, const ScriptEvent& event, int width, int height) {
  Nanos when = machine.frame_start();
  switch (event.action) {
    case ScriptAction::Move: machine.mouse().queue_position(when, event.x, event.y, width, height); break;
    case ScriptAction::Press:
    case ScriptAction::Release: {
      int buttons = buttons_after(event);
      // Only a change in held buttons is queued; pressing a button already held queues nothing.
      if (buttons != buttons_) machine.mouse().queue_buttons(when, buttons);
      buttons_ = buttons;
      break;
    }
    case ScriptAction::Key: machine.keyboard().queue(when, event.key); break;
    case ScriptAction::Close: break;  // the host ends the program
  }
}

int InputFeeder::buttons_after(const ScriptEvent& event) const {
  // The button number is a bit index: 0 gives 1, 2 gives 4, as buttons() reports them.
  int bit = 1 << event.button;
  if (event.action == ScriptAction::Press) return buttons_ | bit;
  if (event.action == ScriptAction::Release) return buttons_ & ~bit;
  return buttons_;
}

FrameWriter::FrameWriter(const HostOptions& options) : options_(options), dir_(options.frames_dir) {}

bool FrameWriter::prepare(std::string& error) {
  if (!active()) return true;
  std::error_code ec;
  std::filesystem::create_directories(dir_, ec);
  if (ec || !std::filesystem::is_directory(dir_)) {
    error = "cannot make the frames folder " + dir_ + (ec ? ": " + ec.message() : "");
    return false;
  }
  return true;
}

void FrameWriter::write(uint64_t frame, const IndexedFrame& picture, const char* program) {
  char name[32];
  // Zero padding keeps the names in frame order: frame 42 becomes /frame-000042.png.
  std::snprintf(name, sizeof name, "/frame-%06llu.png", static_cast<unsigned long long>(frame));
  std::string error;
  if (!write_png(dir_ + name, picture, error)) {
    host_message(program, error);
    end_program(EXIT_HOST_USAGE);
  }
}

void set_fixed_calendar(std::optional<int64_t> start) { calendar_start = start; }
std::optional<int64_t> fixed_calendar_start() { return calendar_start; }

time_t calendar_time(time_t* out) {
  time_t now;
  if (calendar_start) {
    Nanos model = machine_installed() ? machine().now() : 0;
    // Only whole model seconds count: start 1000 after 2.5 s of model time gives 1002. With no
    // machine installed, the start itself is returned.
    now = static_cast<time_t>(*calendar_start + model / NANOS_PER_SECOND);
  } else {
    // Not time(): in a program, that name leads back here.
    timespec real{};
    clock_gettime(CLOCK_REALTIME, &real);
    now = real.tv_sec;
  }
  if (out) *out = now;
  return now;
}

void host_message(const char* program, const std::string& message) {
  std::fflush(stdout);  // the program's own lines first, as they were written
  std::fprintf(stderr, "%s: %s\n", program, message.c_str());
}

void end_program(int status) {
  std::fflush(stdout);
  std::exit(status);
}

}  // namespace pc
