// The model of the PC: one flow of control, the program's code being the CPU. The machine
// owns the devices, keeps model time, and takes hardware interrupts at I/O points.
//
// Model time (model_time.h) moves only forward. With a real-time host it keeps up with the
// host's clock (Host::elapsed); otherwise it jumps. Either way, a poll whose answer cannot
// change before a known time (the beam reaching the next edge, input arriving) moves time to
// that moment instead of spinning, so a program that busy-waits as DOS programs did costs no
// CPU while it waits.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/dos.h"
#include "platform/pc/host.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/mouse_driver.h"
#include "platform/pc/rand.h"
#include "platform/pc/vga.h"
#include "platform/pc/video_bios.h"

namespace pc {

class Machine {
 public:
  // Without a host the clock is virtual and no input arrives but what is queued directly.
  explicit Machine(Host* host = nullptr);
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  VgaAdapter& vga() { return vga_; }
  const VgaAdapter& vga() const { return vga_; }
  VideoBios& bios() { return bios_; }
  MouseDriver& mouse() { return mouse_; }
  const MouseDriver& mouse() const { return mouse_; }
  Keyboard& keyboard() { return keyboard_; }
  // The C library's rand()/srand() state: a fresh machine is a freshly started program.
  RandGenerator& rand() { return rand_; }
  Host* host() { return host_; }
  // A host that goes away before the machine detaches itself; the machine then runs on with
  // virtual time and no input.
  void set_host(Host* host) {
    host_ = host;
    real_time_ = host && host->real_time();
  }

  Nanos now() const { return now_; }
  // Vertical retraces begun since the machine started.
  uint64_t frame() const { return frame_; }
  // The model time at which the retrace that begins frame `frame` starts (frame > frame()).
  Nanos time_of_frame(uint64_t frame) const;
  // The model time at which the retrace that began the current frame started (0 before the
  // first). Hosts queue the input of a frame at this time.
  Nanos frame_start() const { return frame_start_; }

  // ---- What the DOS-side functions do ------------------------------------------------------
  uint8_t in(uint16_t port);
  void out(uint16_t port, uint8_t value);
  void out_word(uint16_t port, uint16_t value);
  int interrupt(int number, REGS& in, REGS& out);
  void disable_interrupts() { interrupts_enabled_ = false; }
  void enable_interrupts();
  bool interrupts_enabled() const { return interrupts_enabled_; }
  int kbhit();
  int getch();
  short read_shared(volatile int& target);
  void write_shared(volatile int& target, short value);

  // ---- For devices, hosts and tests --------------------------------------------------------
  // Moves model time forward to `when` (never back), handling the retraces passed on the way.
  void advance_to(Nanos when);
  // Runs the clock to the start of the next vertical retrace.
  void advance_to_next_retrace();
  // Brings time up to date and takes the interrupts that are due (when the flag allows).
  void io_point() {
    ++io_serial_;
    // Most I/O points find time short of the next retrace and no input queued: nothing to do
    // but count them.
    if (real_time_ || now_ >= next_beam_event_) sync();
    if (now_ != stall_time_) {
      stall_time_ = now_;
      stall_count_ = 0;
    } else if (++stall_count_ >= IO_POINTS_BEFORE_TIME_MOVES) {
      advance_to(next_retrace_);
    }
    if (interrupts_enabled_ && !in_interrupt_ && (keyboard_.has_pending() || mouse_.has_queued())) {
      take_interrupts();
    }
  }
  // The BIOS has changed the video mode.
  void video_mode_changed(bool graphics);
  // Timing registers may have changed: find the next retrace again.
  void timing_changed();

 private:
  // A poll that keeps reading the same answer from the same place, with no other I/O in
  // between, is a busy-wait: these detect it. A couple of identical reads in a row are normal
  // code (a value tested twice); only a longer run counts as waiting. A poll found waiting that
  // goes on reading the same place, with no other I/O in between, is still the same wait: when
  // its answer has changed, its second identical read is enough (a program waiting for the
  // retrace reads the status through a thousand changes a frame).
  enum class PollKind : uint8_t { None, Port, Keyboard, Shared };
  static constexpr int SPIN_REPEATS = 3;
  static constexpr int SPIN_REPEATS_WHILE_WAITING = 1;
  bool repeated_poll(PollKind kind, uintptr_t where, uint32_t answer);
  // The program waits for something that only input or the beam can change.
  void wait_for_input();
  std::optional<Nanos> next_input_time() const;
  void sync();
  void take_interrupts();
  // With virtual time, a program that polls in a way no rule above recognises (two different
  // polls taking turns, say) would never see time move. After this many I/O points at one
  // moment - about a second of bus cycles on the real machine - the beam runs on to the next
  // retrace, so such a loop still reaches its frame limit.
  static constexpr uint64_t IO_POINTS_BEFORE_TIME_MOVES = 1'000'000;

  Host* host_;
  bool real_time_;  // the host's real_time(), which is fixed for its lifetime
  VgaAdapter vga_;
  VideoBios bios_;
  MouseDriver mouse_;
  Keyboard keyboard_;
  RandGenerator rand_;
  Nanos now_ = 0;
  uint64_t frame_ = 0;
  Nanos frame_start_ = 0;
  Nanos next_retrace_ = 0;
  // The top of the picture the last retrace set up, while it has not been reached; NEVER after.
  Nanos next_frame_top_ = NEVER;
  Nanos next_beam_event_ = 0;  // the earlier of the two
  static constexpr Nanos NEVER = INT64_MAX;
  bool interrupts_enabled_ = true;
  bool in_interrupt_ = false;

  uint64_t io_serial_ = 0;
  // I/O points taken since model time last moved (virtual time only).
  Nanos stall_time_ = 0;
  uint64_t stall_count_ = 0;
  struct {
    PollKind kind = PollKind::None;
    uintptr_t where = 0;
    uint32_t answer = 0;
    uint64_t serial = 0;
    int repeats = 0;
    bool waiting = false;  // this poll was found waiting, with no other I/O since
  } last_poll_;
};

// The machine the DOS-side functions reach. A host (or a test) installs one for its lifetime.
Machine& machine();
bool machine_installed();
class MachineScope {
 public:
  explicit MachineScope(Machine& m);
  ~MachineScope();
  MachineScope(const MachineScope&) = delete;
  MachineScope& operator=(const MachineScope&) = delete;

 private:
  Machine* previous_;
};

}  // namespace pc
