#include "platform/pc/rand.h"

namespace pc {

namespace {

// The multiplier and modulus of the seeding step, and the words drawn and thrown away after it
// so that the first numbers no longer show the seed.
constexpr int64_t SEED_MULTIPLIER = 16807;
constexpr int64_t SEED_MODULUS = 2147483647;
constexpr int WARM_UP = 310;

}  // namespace

void RandGenerator::seed(uint32_t seed) {
  // Zero would fill the state with zeros, which the feedback never leaves; it counts as 1.
  if (seed == 0) seed = 1;
  // The seed is taken as a signed word, and the step keeps each word in 0..2^31 - 2.
  int64_t word = static_cast<int32_t>(seed);
  state_[0] = static_cast<uint32_t>(word);
  for (int i = 1; i < WORDS; ++i) {
    word = SEED_MULTIPLIER * word % SEED_MODULUS;
    if (word < 0) word += SEED_MODULUS;
    state_[i] = static_cast<uint32_t>(word);
  }
  front_ = SEPARATION;
  rear_ = 0;
  for (int i = 0; i < WARM_UP; ++i) next();
}

int32_t RandGenerator::next() {
  state_[front_] += state_[rear_];
  int32_t result = static_cast<int32_t>(state_[front_] >> 1);
  front_ = (front_ + 1) % WORDS;
  rear_ = (rear_ + 1) % WORDS;
  return result;
}

bool RandGenerator::operator==(const RandGenerator& other) const {
  // The same state seen from the same place: the numbers to come are the same.
  for (int i = 0; i < WORDS; ++i) {
    if (state_[(front_ + i) % WORDS] != other.state_[(other.front_ + i) % WORDS]) return false;
  }
  return (front_ - rear_ + WORDS) % WORDS == (other.front_ - other.rear_ + WORDS) % WORDS;
}

}  // namespace pc
