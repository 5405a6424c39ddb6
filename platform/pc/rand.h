// The DOS C library's rand() and srand(): the program's random numbers, part of the model of the
// PC so that a seed gives the same game on every build.
//
// The generator is the additive feedback generator with 31 words of state that the native
// Linux build of the program has always used (its C library's rand()), so that every recorded
// session and every picture made from one keeps its meaning: the state is filled from the seed
// by the multiplicative congruential step x' = 16807 x mod (2^31 - 1), each new word is the sum
// (mod 2^32) of the words 31 and 3 places back, the first 310 words are thrown away, and rand()
// gives a word shifted right by one, 0 to 2^31 - 1.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

class RandGenerator {
 public:
  static constexpr int32_t MAX = 0x7FFFFFFF;

  // A program that never calls srand draws as if it had called srand(1).
  RandGenerator() { seed(1); }

  void seed(uint32_t seed);  // srand
  int32_t next();            // rand

  bool operator==(const RandGenerator& other) const;
  bool operator!=(const RandGenerator& other) const { return !(*this == other); }

 private:
  static constexpr int WORDS = 31;
  static constexpr int SEPARATION = 3;
  std::array<uint32_t, WORDS> state_{};
  int front_ = 0;  // the word that receives the next sum (SEPARATION places ahead of `rear_`)
  int rear_ = 0;
};

}  // namespace pc
