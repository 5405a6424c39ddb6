#include "platform/pc/machine.h"

#include <algorithm>

namespace pc {

namespace {

// How far model time may run ahead of a real-time host's clock before the machine waits on it:
// polls step from beam edge to beam edge without waiting, and once this much has piled up the
// host's wait() lets its clock catch up with all of it. For the real-time host, whose clock is
// the wall clock, that is one sleep for several edges, which keeps a program that waits on the
// beam at a few wake-ups a frame.
constexpr Nanos REAL_TIME_SLACK = 4'000'000;

Machine* current_machine = nullptr;

}  // namespace

Machine& machine() { return *current_machine; }
bool machine_installed() { return current_machine != nullptr; }

MachineScope::MachineScope(Machine& m) : previous_(current_machine) { current_machine = &m; }
MachineScope::~MachineScope() { current_machine = previous_; }

Machine::Machine(Host* host) : host_(host), real_time_(host && host->real_time()), bios_(*this) {
  bios_.set_mode(MODE_TEXT_80X25);  // the power-on text mode
  timing_changed();
}

Nanos Machine::time_of_frame(uint64_t frame) const {
  Nanos when = next_retrace_;
  for (uint64_t f = frame_ + 1; f < frame; ++f) when = vga_.next_retrace_start(when);
  return when;
}

void Machine::timing_changed() {
  next_retrace_ = vga_.next_retrace_start(now_);
  // A picture set up under the old timing is shown as it stands.
  if (next_frame_top_ != NEVER) next_frame_top_ = now_;
  next_beam_event_ = std::min(next_retrace_, next_frame_top_);
}

void Machine::video_mode_changed(bool graphics) {
  timing_changed();
  if (host_) host_->on_video_mode(*this, graphics);
}

// ---- Time ------------------------------------------------------------------------------------

void Machine::sync() {
  if (real_time_) now_ = std::max(now_, host_->elapsed());
  while (now_ >= next_beam_event_) {
    if (next_frame_top_ <= next_retrace_) {
      next_frame_top_ = NEVER;
      next_beam_event_ = next_retrace_;
      if (host_) host_->on_display(*this, frame_);
      continue;
    }
    vga_.on_retrace_start();
    ++frame_;
    frame_start_ = next_retrace_;
    next_retrace_ = vga_.next_retrace_start(frame_start_);
    next_frame_top_ = vga_.next_frame_top(frame_start_);
    next_beam_event_ = std::min(next_retrace_, next_frame_top_);
    if (host_) host_->on_retrace(*this, frame_);
  }
}

void Machine::advance_to(Nanos when) {
  if (real_time_) {
    Nanos wall = host_->elapsed();
    if (when > wall + REAL_TIME_SLACK) {
      host_->wait(when);
      wall = host_->elapsed();
    }
    // A wait that returned early leaves time no further ahead of the host's clock than the slack.
    now_ = std::max(now_, std::min(when, wall + REAL_TIME_SLACK));
  } else {
    now_ = std::max(now_, when);
  }
  sync();
}

void Machine::advance_to_next_retrace() { advance_to(next_retrace_); }

std::optional<Nanos> Machine::next_input_time() const {
  if (!keyboard_.has_pending() && !mouse_.has_queued()) return std::nullopt;
  std::optional<Nanos> when = mouse_.next_due_time(*this);
  if (auto key = keyboard_.next_pending_time()) when = when ? std::min(*when, *key) : *key;
  return when;
}

void Machine::wait_for_input() {
  auto due = next_input_time();
  if (due && *due > now_ && interrupts_enabled_) {
    advance_to(*due);
    return;
  }
  if (due || !interrupts_enabled_) {
    // Input is waiting but cannot be taken yet (a held release, or the interrupt flag is off):
    // let the beam run on.
    advance_to(next_retrace_);
    return;
  }
  if (real_time_) {
    // Input can come at any moment; wake at the next retrace at the latest, so that frames
    // keep being shown.
    advance_to(next_retrace_);
    return;
  }
  if (host_) {
    if (auto frame = host_->next_input_frame()) {
      advance_to(*frame > frame_ ? time_of_frame(*frame) : now_);
      return;
    }
    host_->input_exhausted(*this);
  }
  // Nothing will ever arrive; let the beam run so that the program at least sees time pass.
  advance_to(next_retrace_);
}

// ---- Interrupts ------------------------------------------------------------------------------

void Machine::take_interrupts() {
  // Taking an interrupt clears the interrupt flag until the handler returns.
  in_interrupt_ = true;
  keyboard_.deliver_due(now_);
  mouse_.deliver_due(*this);
  in_interrupt_ = false;
}

void Machine::enable_interrupts() {
  interrupts_enabled_ = true;
  io_point();
}

bool Machine::repeated_poll(PollKind kind, uintptr_t where, uint32_t answer) {
  bool same_place = last_poll_.kind == kind && last_poll_.where == where && last_poll_.serial + 1 == io_serial_;
  int repeats = same_place && last_poll_.answer == answer ? last_poll_.repeats + 1 : 0;
  bool waiting = same_place && last_poll_.waiting;
  bool waits = repeats >= (waiting ? SPIN_REPEATS_WHILE_WAITING : SPIN_REPEATS);
  last_poll_ = {kind, where, answer, io_serial_, repeats, waiting || waits};
  return waits;
}

// ---- Ports, software interrupts, keyboard, shared memory --------------------------------------

uint8_t Machine::in(uint16_t port) {
  io_point();
  uint8_t value = vga_.read_port(port, now_);
  if (port == port::INPUT_STATUS_1 && repeated_poll(PollKind::Port, port, value)) {
    Nanos wake = vga_.next_status_change(now_);
    // Most waits have no input queued: asked first, that costs two compares.
    if (interrupts_enabled_ && (keyboard_.has_pending() || mouse_.has_queued())) {
      auto input = next_input_time();
      if (input && *input > now_) wake = std::min(wake, *input);
    }
    advance_to(wake);
  }
  return value;
}

// The adapter knows which registers its timing comes from: after a write, it tells whether the
// beam has to be found again.
void Machine::out(uint16_t port, uint8_t value) {
  io_point();
  vga_.write_port(port, value);
  if (vga_.timing_stale()) timing_changed();
}

void Machine::out_word(uint16_t port, uint16_t value) {
  io_point();
  vga_.write_port(port, static_cast<uint8_t>(value));
  vga_.write_port(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
  if (vga_.timing_stale()) timing_changed();
}

int Machine::interrupt(int number, REGS& in, REGS& out) {
  io_point();
  REGS regs = in;
  switch (number) {
    case VIDEO_INTERRUPT: bios_.call(regs); break;
    case MOUSE_INTERRUPT: mouse_.call(regs); break;
    default: break;
  }
  out = regs;
  return static_cast<int>(out.x.eax);
}

int Machine::kbhit() {
  io_point();
  int answer = keyboard_.has_code() ? 1 : 0;
  if (repeated_poll(PollKind::Keyboard, 0, answer) && !answer) wait_for_input();
  return answer;
}

int Machine::getch() {
  for (;;) {
    io_point();
    if (auto code = keyboard_.take_code()) return *code;
    wait_for_input();
  }
}

short Machine::read_shared(volatile int& target) {
  io_point();
  short value = static_cast<short>(target & 0xFFFF);
  if (repeated_poll(PollKind::Shared, reinterpret_cast<uintptr_t>(&target), static_cast<uint16_t>(value))) {
    wait_for_input();
  }
  return value;
}

void Machine::write_shared(volatile int& target, short value) {
  io_point();
  target = static_cast<int>((static_cast<unsigned>(target) & 0xFFFF0000u) | static_cast<uint16_t>(value));
}

}  // namespace pc
