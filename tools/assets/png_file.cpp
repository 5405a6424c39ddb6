#include "tools/assets/png_file.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/png_file.h"

namespace assets {

bool write_png(const std::string& path, const art::Indexed& image, const art::Palette& palette, int scale) {
  pc::IndexedFrame frame;
  frame.width = image.w * scale;
  frame.height = image.h * scale;
  frame.pixels.resize(static_cast<size_t>(frame.width) * frame.height);
  for (int y = 0; y < frame.height; ++y) {
    for (int x = 0; x < frame.width; ++x) {
      frame.pixels[static_cast<size_t>(y) * frame.width + x] = image.at(x / scale, y / scale);
    }
  }
  for (int i = 0; i < 256; ++i) frame.palette[i] = {palette.rgb[i][0], palette.rgb[i][1], palette.rgb[i][2]};
  std::string error;
  return pc::write_png(path, frame, error);
}

bool write_rgba_png(const std::string& path, const art::RgbaImage& image) {
  std::vector<uint8_t> bytes;
  bytes.reserve(image.px.size() * 4);
  auto byte = [](double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  for (const art::Rgba& p : image.px) {
    // The canvas keeps colour premultiplied by coverage; PNG wants it straight.
    double a = p.a > 0 ? p.a : 1;
    bytes.push_back(byte(p.r / a));
    bytes.push_back(byte(p.g / a));
    bytes.push_back(byte(p.b / a));
    bytes.push_back(byte(p.a));
  }
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.w);
  png.height = static_cast<png_uint_32>(image.h);
  png.format = PNG_FORMAT_RGBA;
  return png_image_write_to_file(&png, path.c_str(), 0, bytes.data(), 0, nullptr) != 0;
}

}  // namespace assets
