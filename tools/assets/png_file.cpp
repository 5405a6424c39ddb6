/*
 * Writes the builder's pictures as PNG files through the platform writer. Indexed pictures are
 * enlarged by repeating pixels and handed over with their palette. Coverage-carrying RGBA pictures
 * are turned from premultiplied into straight 8-bit colour. Both overloads return the writer's
 * success flag and discard its error text.
 */
#include "tools/assets/png_file.h"

#include <algorithm>
#include <cmath>

#include "platform/host/png_file.h"

namespace assets {

bool write_png(const std::string& path, const art::Indexed& image, const art::Palette& palette, int scale) {
  pc::IndexedFrame frame;
  frame.width = image.w * scale;
  frame.height = image.h * scale;
  frame.pixels.resize(static_cast<size_t>(frame.width) * frame.height);
  for (int y = 0; y < frame.height; ++y) {
    for (int x = 0; x < frame.width; ++x) {
      // Output pixel (x, y) takes source pixel (x / scale, y / scale); with scale 3, output
      // columns 0-2 all come from source column 0. scale must be 1 or more.
      frame.pixels[static_cast<size_t>(y) * frame.width + x] = image.at(x / scale, y / scale);
    }
  }
  for (int i = 0; i < 256; ++i) frame.palette[i] = {palette.rgb[i][0], palette.rgb[i][1], palette.rgb[i][2]};
  std::string error;
  return pc::write_png(path, frame, error);
}

bool write_png(const std::string& path, const art::RgbaImage& image) {
  // The canvas keeps colour premultiplied by coverage; PNG wants it straight.
  auto byte = [](double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  std::vector<uint8_t> rgba;
  rgba.reserve(image.px.size() * 4);
  for (const art::Rgba& p : image.px) {
    // Dividing by coverage undoes the premultiplication: r 0.25 at a 0.5 gives 0.5, written as
    // 128. Pixels whose alpha rounds to 0 get colour bytes of 0.
    double k = p.a > 0 ? 1.0 / p.a : 0.0;
    uint8_t alpha = byte(p.a);
    rgba.insert(rgba.end(), {alpha ? byte(p.r * k) : uint8_t(0), alpha ? byte(p.g * k) : uint8_t(0),
                             alpha ? byte(p.b * k) : uint8_t(0), alpha});
  }
  std::string error;
  return pc::write_rgba_png(path, image.w, image.h, rgba, error);
}

}  // namespace assets
