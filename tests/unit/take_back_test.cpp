// The host-independent parts of going back in a session: the pacer that holds model time to the
// wall clock, and the shelf of snapshots with the spacing it keeps.
#include <gtest/gtest.h>

#include <vector>

#include "platform/host/pacer.h"
#include "platform/host/snapshots.h"

namespace {

pc::Nanos fake_wall = 0;
pc::Nanos read_fake_wall() { return fake_wall; }

constexpr pc::Nanos kMs = 1'000'000;

TEST(Pacer, WaitsForTheWallClockAtItsSpeed) {
  fake_wall = 1'000 * kMs;
  pc::Pacer pacer(read_fake_wall);
  EXPECT_EQ(pacer.wall_wait(16 * kMs), 16 * kMs) << "model time 16 ms is 16 ms of wall time away at speed 1";
  fake_wall += 10 * kMs;
  EXPECT_EQ(pacer.wall_wait(16 * kMs), 6 * kMs);
  pacer.set_speed(2);  // from model time 10 ms on, twice as fast
  EXPECT_EQ(pacer.wall_wait(16 * kMs), 3 * kMs);
  fake_wall += 3 * kMs;
  EXPECT_EQ(pacer.wall_wait(16 * kMs), 0);
  EXPECT_EQ(pacer.clock(), 16 * kMs);
}

TEST(Pacer, AProgramFarBehindSetsTheClockBackInsteadOfRacing) {
  fake_wall = 0;
  pc::Pacer pacer(read_fake_wall);
  fake_wall = 40 * kMs;  // within the allowance: the program may catch up
  EXPECT_EQ(pacer.wall_wait(0), 0);
  EXPECT_EQ(pacer.clock(), 40 * kMs);
  fake_wall = 200 * kMs;  // the program kept the CPU: the clock goes back to it
  EXPECT_EQ(pacer.wall_wait(100 * kMs), 0);
  EXPECT_EQ(pacer.clock(), 100 * kMs);
  EXPECT_EQ(pacer.wall_wait(116 * kMs), 16 * kMs) << "the next frame waits its whole time again";
}

TEST(Pacer, BroughtForwardNeverGoesBack) {
  fake_wall = 0;
  pc::Pacer pacer(read_fake_wall);
  pacer.bring_forward(30 * kMs);
  EXPECT_EQ(pacer.clock(), 30 * kMs);
  pacer.bring_forward(10 * kMs);
  EXPECT_EQ(pacer.clock(), 30 * kMs);
}

TEST(SnapshotShelf, TakesTheNewestAtOrBeforeTheFrameAndLetsLaterOnesGo) {
  pc::SnapshotShelf<int> shelf;
  for (int frame : {0, 120, 240, 360}) shelf.add(uint64_t(frame), frame);
  auto taken = shelf.take(300);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->first, 240u);
  EXPECT_EQ(taken->second, 240);
  shelf.discard_after(300);
  EXPECT_EQ(shelf.frames(), (std::vector<uint64_t>{0, 120}));
  EXPECT_EQ(shelf.take(120)->first, 120u) << "a snapshot of the very frame counts";
  EXPECT_FALSE(pc::SnapshotShelf<int>().take(5));
}

// A long session: snapshots every SNAPSHOT_FRAMES. The shelf keeps the first (frame 0) and the
// newest, holds no more than its limit, and keeps the gap to each snapshot about proportional to
// how far back it lies: going back a little finds one close by, going back far finds one within
// a small share of the distance.
TEST(SnapshotShelf, ThinsOlderSnapshotsMoreThanRecentOnes) {
  pc::SnapshotShelf<int> shelf;
  const uint64_t last = 36'000;  // ten minutes at 60 Hz
  for (uint64_t frame = 0; frame <= last; frame += pc::SNAPSHOT_FRAMES) shelf.add(frame, 0);
  std::vector<uint64_t> frames = shelf.frames();
  ASSERT_LE(frames.size(), pc::SnapshotShelf<int>::MAX_KEPT);
  EXPECT_EQ(frames.front(), 0u);
  EXPECT_EQ(frames.back(), last);
  for (uint64_t back : {300u, 1'200u, 6'000u, 18'000u, 35'000u}) {
    uint64_t target = last - back;
    uint64_t newest_before = 0;
    for (uint64_t f : frames) {
      if (f <= target) newest_before = f;
    }
    EXPECT_LE(target - newest_before, std::max<uint64_t>(pc::SNAPSHOT_FRAMES, back / 4))
        << "going back " << back << " frames replays from " << newest_before;
  }
}

TEST(SnapshotShelf, AReplaySnapshotsDenselyNearItsEnd) {
  const uint64_t hand_over = 36'000;
  std::vector<uint64_t> frames;
  for (uint64_t f = 0; f < hand_over; f = pc::next_replay_snapshot(f, hand_over)) frames.push_back(f);
  EXPECT_LT(frames.size(), 60u) << "a long replay forks a few dozen times, not once every snapshot interval";
  EXPECT_GE(frames.back() + pc::SNAPSHOT_FRAMES, hand_over) << "the last lies within one interval of the end";
}

}  // namespace
