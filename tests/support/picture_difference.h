// How two pictures differ, said one way for every kind of picture the tests compare: the
// adapter's video memory (four planes, read as a page of 80-byte lines from offset 0 unless
// told another pitch) and indexed frames (the scan-out, PNG files). Each comparison gives "" when
// the pictures agree, else the size or palette that differs, or how many pixels differ, within
// which bounds, and the first few of them.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "platform/pc/vga.h"

namespace picture {

using Planes = std::array<std::array<uint8_t, pc::PLANE_SIZE>, 4>;

// Walks `count` places: place i is pixel where(i) = (x, y), holding got(i) where want(i) was
// expected.
template <typename Got, typename Want, typename Where>
std::string DescribePixels(size_t count, Got got, Want want, Where where, int shown = 8) {
  std::ostringstream first;
  int differing = 0, min_x = 0, max_x = 0, min_y = 0, max_y = 0;
  for (size_t i = 0; i < count; ++i) {
    int g = got(i), w = want(i);
    if (g == w) continue;
    auto [x, y] = where(i);
    if (differing == 0) {
      min_x = max_x = x;
      min_y = max_y = y;
    }
    min_x = std::min(min_x, x), max_x = std::max(max_x, x), min_y = std::min(min_y, y), max_y = std::max(max_y, y);
    if (differing++ < shown) first << " (" << x << "," << y << ") is " << g << ", want " << w << ";";
  }
  if (differing == 0) return "";
  std::ostringstream out;
  out << differing << " pixels differ, within x " << min_x << ".." << max_x << ", y " << min_y << ".." << max_y << ":"
      << first.str();
  return out.str();
}

// Video memory as pixels of a page at offset 0 with lines of `pitch` bytes: byte `offset` of
// plane p holds pixel (offset mod pitch * 4 + p, offset / pitch).
inline std::string DescribeDifference(const Planes& got, const Planes& want, int pitch = 80) {
  return DescribePixels(
      4 * pc::PLANE_SIZE, [&](size_t i) { return got[i / pc::PLANE_SIZE][i % pc::PLANE_SIZE]; },
      [&](size_t i) { return want[i / pc::PLANE_SIZE][i % pc::PLANE_SIZE]; },
      [&](size_t i) {
        int plane = int(i / pc::PLANE_SIZE), offset = int(i % pc::PLANE_SIZE);
        return std::pair<int, int>(offset % pitch * 4 + plane, offset / pitch);
      });
}

inline std::string DescribeDifference(const pc::IndexedFrame& got, const pc::IndexedFrame& want) {
  std::ostringstream out;
  if (got.width != want.width || got.height != want.height) {
    out << "size " << got.width << "x" << got.height << ", want " << want.width << "x" << want.height;
    return out.str();
  }
  int colours = 0;
  for (int i = 0; i < 256; ++i) {
    const pc::Rgb6 &g = got.palette[i], &w = want.palette[i];
    if (g == w) continue;
    if (colours++ < 4) {
      out << "colour " << i << " is (" << int(g.r) << "," << int(g.g) << "," << int(g.b) << "), want (" << int(w.r)
          << "," << int(w.g) << "," << int(w.b) << "); ";
    }
  }
  if (colours) out << colours << " palette colours differ (another palette is in force); ";
  out << DescribePixels(
      got.pixels.size(), [&](size_t i) { return got.pixels[i]; }, [&](size_t i) { return want.pixels[i]; },
      [&](size_t i) { return std::pair<int, int>(int(i % size_t(got.width)), int(i / size_t(got.width))); });
  return out.str();
}

}  // namespace picture
