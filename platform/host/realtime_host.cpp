/*
 * A host whose clock is the wall clock: elapsed() gives steady-clock nanoseconds since
 * construction, wait() sleeps until that offset, and the retrace and video-mode hooks do nothing.
 */
#include "platform/host/realtime_host.h"

#include <thread>

namespace pc {

RealTimeHost::RealTimeHost() : start_(std::chrono::steady_clock::now()) {}

Nanos RealTimeHost::elapsed() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start_).count();
}

void RealTimeHost::wait(Nanos until) {
  ++sleeps_;
  // A deadline already past returns at once but still counts as a sleep.
  std::this_thread::sleep_until(start_ + std::chrono::nanoseconds(until));
}

void RealTimeHost::on_retrace(Machine& machine, uint64_t frame) {
  (void)machine;
  (void)frame;
}

void RealTimeHost::on_video_mode(Machine& machine, bool graphics) {
  (void)machine;
  (void)graphics;
}

}  // namespace pc
