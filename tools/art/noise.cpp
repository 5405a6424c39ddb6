/*
 * Deterministic noise built from an integer hash. value_noise smoothly interpolates hashed lattice
 * values, fractal_noise sums octaves of it, and wood_grain combines both into a signed stripe
 * pattern.
 */
#include "tools/art/noise.h"

#include <cmath>

namespace art {

double hash01(int x, int y, uint32_t seed) {
  uint32_t h = seed * 0x9E3779B9u ^ static_cast<uint32_t>(x) * 0x85EBCA6Bu ^ static_cast<uint32_t>(y) * 0xC2B2AE35u;
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  return (h & 0xFFFFFF) / double(0xFFFFFF);
}

double value_noise(double x, double y, uint32_t seed) {
  int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
  double fx = x - xi, fy = y - yi;
  // Smoothstep weights, so the slope is zero at lattice points: fx = 0.5 gives sx = 0.5, and fx =
  // 0.25 gives 0.15625.
  double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  double a = hash01(xi, yi, seed), b = hash01(xi + 1, yi, seed);
  double c = hash01(xi, yi + 1, seed), d = hash01(xi + 1, yi + 1, seed);
  return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

double fractal_noise(double x, double y, uint32_t seed, int octaves) {
  double sum = 0, amp = 0.5, norm = 0;
  for (int k = 0; k < octaves; ++k) {
    // Each octave gets its own seed and half the amplitude; dividing by norm keeps the result in
    // 0..1 for any count above zero.
    sum += amp * value_noise(x, y, seed + k * 101);
    norm += amp;
    x *= 2.03;
    y *= 2.03;
    amp *= 0.5;
  }
  return sum / norm;
}

double wood_grain(double along, double across, uint32_t seed) {
  // Growth rings cut lengthwise: stripes across the plank, bent by slow noise, with fine fibres.
  double bend = 2.2 * fractal_noise(along * 0.05, across * 0.08, seed, 3);
  double rings = std::sin((across * 0.9 + bend * 3.0) * 1.7);
  double fibre = value_noise(along * 0.7, across * 3.0, seed + 7) - 0.5;
  return 0.55 * rings * rings * (rings > 0 ? 1 : -1) * 0.6 + 0.45 * fibre;
}

}  // namespace art
