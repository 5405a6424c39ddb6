// Real-time hosts: model time follows the wall clock, and a program that waits on the beam
// sleeps in a few pieces a frame instead of spinning.
#include <gtest/gtest.h>

#include <vector>

#include "modex/xmain.h"
#include "platform/pc/machine.h"
#include "platform/host/realtime_host.h"

namespace {

// A wall clock that moves only when the host sleeps, so sleeps can be counted exactly.
class SleepCountingHost : public pc::Host {
 public:
  bool real_time() const override { return true; }
  pc::Nanos elapsed() override { return now_; }
  void wait(pc::Nanos until) override {
    sleeps.push_back(until - now_);
    now_ = std::max(now_, until);
  }
  void on_retrace(pc::Machine&, uint64_t) override { ++retraces; }
  void on_video_mode(pc::Machine&, bool) override {}

  std::vector<pc::Nanos> sleeps;
  int retraces = 0;

 private:
  pc::Nanos now_ = 0;
};

TEST(RealTime, WaitingOnTheBeamSleepsInAFewPiecesAFrame) {
  SleepCountingHost host;
  pc::Machine machine(&host);
  pc::MachineScope scope(machine);
  ASSERT_EQ(x_set_mode(1, 320), 0);
  ASSERT_EQ(x_set_doublebuffer(280), 0);
  host.sleeps.clear();
  host.retraces = 0;
  for (int i = 0; i < 60; ++i) x_page_flip(5, 5);
  EXPECT_EQ(host.retraces, 60);
  // One frame lasts 16.7 ms; sleeping a millisecond or more at a time means at most ~17 a frame.
  EXPECT_LE(host.sleeps.size(), 60u * 17) << "slept at nearly every beam edge";
  pc::Nanos slept = 0;
  for (pc::Nanos s : host.sleeps) slept += s;
  EXPECT_GE(double(slept), 0.95 * 60 * 1e9 / 59.713) << "the wait was slept, not skipped";
  // Model time never runs more than a few milliseconds ahead of the wall clock.
  EXPECT_LE(machine.now() - host.elapsed(), 4'000'000);
}

TEST(RealTime, RealTimeHostSleepsUntilTheTimeAsked) {
  pc::RealTimeHost host;
  pc::Nanos start = host.elapsed();
  host.wait(start + 3'000'000);
  EXPECT_GE(host.elapsed(), start + 3'000'000);
  EXPECT_EQ(host.sleeps(), 1u);
  EXPECT_TRUE(host.real_time());
}

TEST(RealTime, RealTimeMachineKeepsPaceWithTheWallClock) {
  pc::RealTimeHost host;
  pc::Machine machine(&host);
  pc::MachineScope scope(machine);
  ASSERT_EQ(x_set_mode(1, 320), 0);
  uint64_t first = machine.frame();
  pc::Nanos start = host.elapsed();
  for (int i = 0; i < 6; ++i) x_wait_vsync();
  // A loaded machine may let the beam pass a whole retrace between two polls; never fewer.
  EXPECT_GE(machine.frame(), first + 6);
  // Six frames of 16.7 ms cannot pass in less wall time than five of them, whatever the load.
  EXPECT_GE(host.elapsed() - start, 5 * 16'000'000);
}

}  // namespace
