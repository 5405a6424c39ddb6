// Writing indexed pictures as PNG files (palette PNGs, through the platform's writer), for
// looking at what the builder made.
#pragma once

#include <string>

#include "tools/art/image.h"

namespace assets {

// Writes the picture with its palette (6-bit components widened to 8 bits as v * 255 / 63,
// rounded). `scale` enlarges it by whole pixels. False if the file cannot be written.
bool write_png(const std::string& path, const art::Indexed& image, const art::Palette& palette, int scale = 1);

// Writes a picture in full colour with its coverage as an 8-bit RGBA PNG (straight alpha), for
// icons. False if the file cannot be written.
bool write_rgba_png(const std::string& path, const art::RgbaImage& image);

}  // namespace assets
