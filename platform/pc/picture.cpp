/*
 * Expands the DAC's 6-bit palette once into 256 opaque 32-bit colours, then maps each of the
 * picture's palette indexes through that table, row by row.
 */
#include "platform/pc/picture.h"

namespace pc {

std::array<uint32_t, 256> pixel_colours(const Palette& palette, PixelOrder order) {
  std::array<uint32_t, 256> colours{};
  for (size_t i = 0; i < colours.size(); ++i) {
    uint32_t r = expand_dac_component(palette[i].r);
    uint32_t g = expand_dac_component(palette[i].g);
    uint32_t b = expand_dac_component(palette[i].b);
    // A component of 63 expands to 255. Argb puts red in bits 16 to 23, while RgbaBytes puts red
    // in the low byte, which comes first in memory.
    colours[i] = 0xFF000000u | (order == PixelOrder::Argb ? r << 16 | g << 8 | b : b << 16 | g << 8 | r);
  }
  return colours;
}

void to_pixels(const IndexedFrame& picture, PixelOrder order, void* out, size_t pitch) {
  const std::array<uint32_t, 256> colours = pixel_colours(picture.palette, order);
  for (int y = 0; y < picture.height; ++y) {
    // Output rows are `pitch` bytes apart and may be wider than width * 4. Source rows are packed
    // at exactly `width` bytes.
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(out) + size_t(y) * pitch);
    const uint8_t* source = picture.pixels.data() + size_t(y) * size_t(picture.width);
    for (int x = 0; x < picture.width; ++x) row[x] = colours[source[x]];
  }
}

}  // namespace pc
