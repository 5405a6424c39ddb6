// The pacer: holds model time to the wall clock at a speed. A real-time host asks it, at each
// retrace, how long to wait until the wall clock has come as far as model time; the program
// runs freely between two retraces, since nothing it does there can be seen or take input.
#pragma once

#include "platform/pc/model_time.h"

namespace pc {

class Pacer {
 public:
  // `wall` reads the host's wall clock, in nanoseconds from any fixed start.
  explicit Pacer(Nanos (*wall)(), double speed = 1.0);

  // The model time the wall clock allows now: `speed` times the wall time since the clock was
  // last set, from where it was set.
  Nanos clock() const;
  // Sets the clock to read model time `model` now (a program handed over, a speed changed).
  void restart(Nanos model);
  // The wall time to wait before model time `when` is allowed, 0 when it is. A program that has
  // kept the CPU far longer than model time allowed sets the clock back to `when` first, rather
  // than racing until it has caught up.
  Nanos wall_wait(Nanos when);
  // The clock reads at least model time `when` from now on: what answers input that ended a
  // wait early is shown at once, rather than when the clock catches up.
  void bring_forward(Nanos when);

  double speed() const { return speed_; }
  void set_speed(double speed);

  // How far behind model time may fall before the clock is set back.
  static constexpr Nanos MAX_BEHIND = 50'000'000;

 private:
  Nanos (*wall_)();
  double speed_;
  Nanos base_wall_;
  Nanos base_model_ = 0;
};

// The steady clock of the machine, for native hosts.
Nanos steady_wall_clock();

}  // namespace pc
