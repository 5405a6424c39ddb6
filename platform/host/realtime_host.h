// A host that ties model time to the wall clock and shows nothing: its clock is the wall clock,
// and it sleeps when the program waits on the beam, so a program that busy-waits as DOS
// programs did costs little CPU. It runs windowless programs in real time (the measurement of a
// waiting program's CPU, tests of real-time waits); the window host paces model time its own
// way (window_host.h).
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/pc/host.h"

namespace pc {

class RealTimeHost : public Host {
 public:
  RealTimeHost();

  bool real_time() const override { return true; }
  Nanos elapsed() override;
  void wait(Nanos until) override;
  void on_retrace(Machine& machine, uint64_t frame) override;
  void on_video_mode(Machine& machine, bool graphics) override;

  // How often wait() slept, for measurements.
  uint64_t sleeps() const { return sleeps_; }

 private:
  std::chrono::steady_clock::time_point start_;
  uint64_t sleeps_ = 0;
};

}  // namespace pc
