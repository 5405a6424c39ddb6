/*
 * Model time is `base_model_` plus the wall time since `base_wall_`, scaled by speed. `restart`
 * rebases both, so a speed change or jump keeps the clock continuous.
 */
#include "platform/host/pacer.h"

#include <chrono>

namespace pc {

Pacer::Pacer(Nanos (*wall)(), double speed) : wall_(wall), speed_(speed), base_wall_(wall()) {}

Nanos Pacer::clock() const {
  return base_model_ + static_cast<Nanos>(static_cast<double>(wall_() - base_wall_) * speed_);
}

void Pacer::restart(Nanos model) {
  base_wall_ = wall_();
  base_model_ = model;
}

Nanos Pacer::wall_wait(Nanos when) {
  Nanos now = clock();
  // At speed 1, clock 200 ms and `when` 100 ms: 100 < 150, so rebase and wait 0; at 180 ms, no
  // rebase.
  if (when < now - MAX_BEHIND) {
    restart(when);
    return 0;
  }
  Nanos remaining = when - now;
  return remaining <= 0 ? 0 : static_cast<Nanos>(static_cast<double>(remaining) / speed_);
}

void Pacer::bring_forward(Nanos when) {
  if (clock() < when) restart(when);
}

void Pacer::set_speed(double speed) {
  // Rebases first, so the time so far counts at the old speed.
  restart(clock());
  speed_ = speed;
}

Nanos steady_wall_clock() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace pc
