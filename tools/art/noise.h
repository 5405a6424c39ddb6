// Repeatable value noise for wood grain and stone: the same numbers on every build.
#pragma once

#include <cstdint>

namespace art {

// A hash of integer coordinates and a seed, to 0..1.
double hash01(int x, int y, uint32_t seed);
// Smooth noise, 0..1, with features about one unit apart.
double value_noise(double x, double y, uint32_t seed);
// Several octaves of value noise, 0..1.
double fractal_noise(double x, double y, uint32_t seed, int octaves = 4);

// Wood: the brightness variation (about -1..1) of planks with grain along x.
double wood_grain(double along, double across, uint32_t seed);

}  // namespace art
