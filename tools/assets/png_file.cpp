#include "tools/assets/png_file.h"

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

}  // namespace assets
