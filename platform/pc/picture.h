// The picture the monitor shows, as the model hands it to every host: palette indexes at the
// mode's resolution with the DAC's 256 colours of that moment. Hosts turn it into 32-bit
// pixels for a screen (to_pixels), into PNG files, and into digests for check lines.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace pc {

struct Rgb6 {
  uint8_t r = 0, g = 0, b = 0;  // 0..63 as the DAC holds them
  bool operator==(const Rgb6& o) const { return r == o.r && g == o.g && b == o.b; }
};
using Palette = std::array<Rgb6, 256>;

// The picture the monitor shows: one palette index per pixel at the mode's resolution, with
// the DAC's colours of that moment. Whatever its pixel count, the frame fills a screen of
// aspect_x : aspect_y (4:3), so 320 x 240 has square pixels and 320 x 200 tall ones.
struct IndexedFrame {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // width * height, row after row
  Palette palette{};
  int aspect_x = 4;
  int aspect_y = 3;
  // Width of one pixel over its height on that screen.
  double pixel_aspect() const { return width && height ? double(aspect_x) * height / (double(aspect_y) * width) : 1.0; }
  uint8_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  bool operator==(const IndexedFrame& o) const {
    return width == o.width && height == o.height && pixels.size() == o.pixels.size() &&
           same_bytes(pixels.data(), o.pixels.data(), pixels.size()) && palette == o.palette;
  }

 private:
  // Whether the `size` bytes at `a` and `b` are the same. Compared eight words at a time: hosts
  // compare every frame with the last one shown, and the WebAssembly build's C library
  // compares byte by byte.
  static bool same_bytes(const uint8_t* a, const uint8_t* b, size_t size) {
    constexpr size_t WORD = sizeof(uint64_t), BLOCK = 8 * WORD;
    size_t at = 0;
    for (; at + BLOCK <= size; at += BLOCK) {
      uint64_t difference = 0;
      for (size_t i = 0; i < BLOCK; i += WORD) {
        uint64_t x, y;
        std::memcpy(&x, a + at + i, WORD);
        std::memcpy(&y, b + at + i, WORD);
        difference |= x ^ y;
      }
      if (difference) return false;
    }
    for (; at < size; ++at) {
      if (a[at] != b[at]) return false;
    }
    return true;
  }
};

// 8-bit RGB from a 6-bit DAC component: v * 255 / 63, rounded.
constexpr uint8_t expand_dac_component(uint8_t v) { return static_cast<uint8_t>(((v & 0x3F) * 255 + 31) / 63); }

// The order of a 32-bit pixel's colour components, as a screen takes them.
enum class PixelOrder : uint8_t {
  Argb,      // 0xAARRGGBB as a number (a window's texture)
  RgbaBytes  // red, green, blue, alpha bytes in memory (a canvas), on a little-endian machine
};

// The picture's 256 colours as opaque 32-bit pixels in `order`.
std::array<uint32_t, 256> pixel_colours(const Palette& palette, PixelOrder order);

// Writes the picture as 32-bit pixels in `order`, `pitch` bytes from one row to the next.
void to_pixels(const IndexedFrame& picture, PixelOrder order, void* out, size_t pitch);

}  // namespace pc
