// Frames compared exactly, as indexed pictures with their palettes, and against golden pictures
// kept as PNG files in tests/golden/.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>

#include "platform/png_file.h"

namespace e2e {

inline pc::IndexedFrame ReadFrame(const std::string& path) {
  std::string error;
  auto frame = pc::read_png(path, error);
  EXPECT_TRUE(frame) << error;
  return frame ? *frame : pc::IndexedFrame{};
}

// "" when the two are equal, else what differs: the size, the first palette colours, the first
// pixels and the box that holds every differing pixel.
inline std::string Difference(const pc::IndexedFrame& got, const pc::IndexedFrame& want) {
  std::ostringstream out;
  if (got.width != want.width || got.height != want.height) {
    out << "size " << got.width << "x" << got.height << ", want " << want.width << "x" << want.height;
    return out.str();
  }
  int colours = 0;
  for (int i = 0; i < 256; ++i) {
    if (got.palette[i] == want.palette[i]) continue;
    if (colours++ < 4) {
      out << "colour " << i << " is (" << int(got.palette[i].r) << "," << int(got.palette[i].g) << ","
          << int(got.palette[i].b) << "), want (" << int(want.palette[i].r) << "," << int(want.palette[i].g) << ","
          << int(want.palette[i].b) << "); ";
    }
  }
  if (colours) out << colours << " palette colours differ; ";
  int pixels = 0, minx = got.width, miny = got.height, maxx = -1, maxy = -1;
  for (size_t i = 0; i < got.pixels.size(); ++i) {
    if (got.pixels[i] == want.pixels[i]) continue;
    int x = int(i % size_t(got.width)), y = int(i / size_t(got.width));
    if (pixels++ < 4) {
      out << "pixel (" << x << "," << y << ") is " << int(got.pixels[i]) << ", want " << int(want.pixels[i]) << "; ";
    }
    minx = std::min(minx, x), miny = std::min(miny, y), maxx = std::max(maxx, x), maxy = std::max(maxy, y);
  }
  if (pixels) out << pixels << " pixels differ, within x " << minx << ".." << maxx << ", y " << miny << ".." << maxy;
  return out.str();
}

// "" when the frame in the file `actual` equals the golden picture `golden`. When the golden
// picture is missing, the frame is copied to `candidate` (to be looked at, and committed if it
// is right); when the two differ, to `mismatch`, so that they can be compared. The message then
// says which.
inline std::string CompareWithGolden(const std::string& actual, const std::string& golden, const std::string& candidate,
                                     const std::string& mismatch) {
  namespace fs = std::filesystem;
  fs::remove(mismatch);
  if (!fs::exists(actual)) return "the run wrote no " + actual;
  if (!fs::exists(golden)) {
    fs::create_directories(fs::path(candidate).parent_path());
    fs::copy_file(actual, candidate, fs::copy_options::overwrite_existing);
    return "no golden picture " + golden + "; wrote a candidate at " + candidate +
           ": look at it, and commit it if it is right";
  }
  std::string difference = Difference(ReadFrame(actual), ReadFrame(golden));
  if (difference.empty()) return "";
  fs::copy_file(actual, mismatch, fs::copy_options::overwrite_existing);
  return "differs from " + golden + ": " + difference + " (the run's picture is at " + mismatch + ")";
}

}  // namespace e2e
