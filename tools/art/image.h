// Pictures as the builder draws them (colour with coverage, supersampled and resolved) and as
// the game stores them (palette indices).
#pragma once

#include <cstdint>
#include <vector>

namespace art {

// A colour with components 0..1 (display values, not linear light).
struct Rgb {
  double r = 0, g = 0, b = 0;
};

inline Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Rgb operator-(Rgb a, Rgb b) { return {a.r - b.r, a.g - b.g, a.b - b.b}; }
inline Rgb operator*(Rgb a, double k) { return {a.r * k, a.g * k, a.b * k}; }
inline Rgb operator*(Rgb a, Rgb b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
inline Rgb mix(Rgb a, Rgb b, double t) { return a * (1 - t) + b * t; }
Rgb clamp(Rgb c);
// A colour given as 8-bit components, for readable constants.
constexpr Rgb rgb8(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0}; }

// Colour with coverage, premultiplied: a pixel that is half covered by red holds (0.5, 0, 0, 0.5).
struct Rgba {
  double r = 0, g = 0, b = 0, a = 0;
};

// A resolved picture: one Rgba per pixel.
struct RgbaImage {
  int w = 0, h = 0;
  std::vector<Rgba> px;
  RgbaImage() = default;
  RgbaImage(int width, int height) : w(width), h(height), px(static_cast<size_t>(width) * height) {}
  Rgba& at(int x, int y) { return px[static_cast<size_t>(y) * w + x]; }
  const Rgba& at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
};

// A picture in palette indices, row by row.
struct Indexed {
  int w = 0, h = 0;
  std::vector<uint8_t> px;
  Indexed() = default;
  Indexed(int width, int height) : w(width), h(height), px(static_cast<size_t>(width) * height) {}
  uint8_t& at(int x, int y) { return px[static_cast<size_t>(y) * w + x]; }
  uint8_t at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
};

// 256 colours, components 0..63 as the DAC takes them.
struct Palette {
  uint8_t rgb[256][3] = {};
  Rgb colour(int index) const { return {rgb[index][0] / 63.0, rgb[index][1] / 63.0, rgb[index][2] / 63.0}; }
};

}  // namespace art
