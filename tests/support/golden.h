// Golden pictures: reviewed frames kept as PNG files in tests/golden/, which the tests only read.
// A run's frame is compared with one exactly, as indexed pixels and palette. A missing golden
// picture fails the test on every run, with the run's frame written as a candidate into the
// build folder: look at it, and if it shows what it should, copy it into tests/golden/ and
// commit it. On a mismatch the run's frame is written into the build folder too.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/host/png_file.h"
#include "tests/support/picture_difference.h"

namespace golden {

inline pc::IndexedFrame ReadFrame(const std::string& path) {
  std::string error;
  auto frame = pc::read_png(path, error);
  EXPECT_TRUE(frame) << error;
  return frame ? *frame : pc::IndexedFrame{};
}

// "" when the frame in the file `actual` equals the golden picture `golden`. Otherwise what is
// wrong: a missing golden picture, the frame then copied to `candidate`; or how the two differ,
// the frame then copied to `mismatch`.
inline std::string Compare(const std::string& actual, const std::string& golden, const std::string& candidate,
                           const std::string& mismatch) {
  namespace fs = std::filesystem;
  fs::remove(candidate);
  fs::remove(mismatch);
  if (!fs::exists(actual)) return "the run wrote no " + actual;
  if (!fs::exists(golden)) {
    fs::create_directories(fs::path(candidate).parent_path());
    fs::copy_file(actual, candidate);
    return "no golden picture " + golden + "; the run's frame is at " + candidate +
           ": look at it, and if it shows what it should, copy it to " + golden + " and commit it";
  }
  std::string difference = picture::DescribeDifference(ReadFrame(actual), ReadFrame(golden));
  if (difference.empty()) return "";
  fs::create_directories(fs::path(mismatch).parent_path());
  fs::copy_file(actual, mismatch);
  return "differs from the golden picture " + golden + ": " + difference + "; the run's frame is at " + mismatch;
}

}  // namespace golden
