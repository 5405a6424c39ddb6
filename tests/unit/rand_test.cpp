// The model's rand()/srand() against the C library of the machine the tests run on, whose
// generator recordings and pictures were made with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "platform/pc/rand.h"

namespace {

// Seeds a program may take from time(NULL), and the odd ones: zero (which counts as one), and
// seeds that are negative as signed words.
const unsigned kSeeds[] = {0u, 1u, 2u, 42u, 1234u, 1700000000u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu};

TEST(Rand, GivesTheNativeCLibrarysNumbersForEachSeed) {
  for (unsigned seed : kSeeds) {
    std::srand(seed);
    pc::RandGenerator model;
    model.seed(seed);
    // Long enough for the feedback to run through its 31 words many times.
    for (int i = 0; i < 5000; ++i) {
      int expected = std::rand();
      int32_t actual = model.next();
      ASSERT_EQ(actual, expected) << "seed " << seed << ", number " << i;
    }
  }
}

TEST(Rand, UnseededIsSeedOneAndReseedingStartsOver) {
  pc::RandGenerator unseeded, one;
  one.seed(1);
  EXPECT_EQ(unseeded, one);
  int32_t first = one.next();
  EXPECT_NE(unseeded, one);
  for (int i = 0; i < 100; ++i) one.next();
  one.seed(1);
  EXPECT_EQ(one.next(), first);
  EXPECT_EQ(unseeded.next(), first);
}

TEST(Rand, NumbersStayWithinRandMax) {
  pc::RandGenerator model;
  model.seed(987654321u);
  int32_t lowest = pc::RandGenerator::MAX, highest = 0;
  for (int i = 0; i < 100000; ++i) {
    int32_t n = model.next();
    ASSERT_GE(n, 0);
    ASSERT_LE(n, pc::RandGenerator::MAX);
    lowest = std::min(lowest, n);
    highest = std::max(highest, n);
  }
  EXPECT_EQ(pc::RandGenerator::MAX, RAND_MAX);
  // Spread over the whole range, as the game's rand() % n relies on.
  EXPECT_LT(lowest, RAND_MAX / 1000);
  EXPECT_GT(highest, RAND_MAX - RAND_MAX / 1000);
}

}  // namespace
