// Writing pictures as PNG files through the platform's writer: indexed ones as palette PNGs,
// for looking at what the builder made, and full-colour ones with coverage (the icons).
#pragma once

#include <string>

#include "tools/art/image.h"

namespace assets {

// Writes the picture with its palette (6-bit components widened to 8 bits as v * 255 / 63,
// rounded). `scale` enlarges it by whole pixels. False if the file cannot be written.
bool write_png(const std::string& path, const art::Indexed& image, const art::Palette& palette, int scale = 1);

// Writes the picture as 8-bit colour with an alpha channel. False if the file cannot be written.
bool write_png(const std::string& path, const art::RgbaImage& image);

}  // namespace assets
