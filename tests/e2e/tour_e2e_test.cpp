// The graphics tour run headless from a script: its frames against golden pictures, the same
// frames on a second run, the cursor where the script moved it, and the ways a run ends.
//
// The golden pictures in tests/golden/ are only read. A missing one fails the test on every run,
// with the run's frame written as a candidate into the build folder: look at it, and if it shows
// what it should, copy it into tests/golden/ and commit it. On a mismatch the run's frame is
// written into the build folder too. The failure message names the paths.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/png_file.h"
#include "tests/support/picture_difference.h"
#include "tests/support/process.h"

namespace {

const std::string kTour = TOUR_PATH;
const std::string kScript = SOURCE_DIR "/tests/e2e/tour_script.txt";
const std::string kGoldenDir = SOURCE_DIR "/tests/golden";
const std::string kWork = WORK_DIR;

// One frame of every scene, the palette mid-fade, and the cursor before and after moves and
// its change of shape.
const int kGoldenFrames[] = {30, 60, 100, 150, 200, 320, 360, 410, 460, 530, 650, 690};

std::string FrameName(int frame) {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%06d.png", frame);
  return name;
}

pc::IndexedFrame ReadFrame(const std::string& path) {
  std::string error;
  auto frame = pc::read_png(path, error);
  EXPECT_TRUE(frame) << error;
  return frame ? *frame : pc::IndexedFrame{};
}

uint8_t PixelAt(const pc::IndexedFrame& frame, int x, int y) { return frame.pixels[size_t(y) * frame.width + x]; }

class TourE2eTest : public ::testing::Test {
 protected:
  // The scripted tour, run twice with every frame written.
  static void SetUpTestSuite() {
    for (int i = 0; i < 2; ++i) {
      std::string dir = kWork + "/tour-run" + std::to_string(i);
      std::filesystem::remove_all(dir);
      runs_[i] = process::Run({kTour, "--headless", "--script=" + kScript, "--frames=" + dir + "/frames"}, dir);
    }
  }

  static std::string Frames(int run) { return kWork + "/tour-run" + std::to_string(run) + "/frames"; }

  static process::Outcome runs_[2];
};
process::Outcome TourE2eTest::runs_[2];

TEST_F(TourE2eTest, RunsThroughEveryScene) {
  EXPECT_EQ(runs_[0].status, 0) << runs_[0].err;
  EXPECT_EQ(runs_[0].out,
            "Velkaran graphics tour: 8 scenes. A key or a click moves on, Escape leaves.\nTour finished.\n");
  EXPECT_EQ(runs_[0].err, "");
}

TEST_F(TourE2eTest, FramesMatchTheGoldenPictures) {
  const std::string candidates = kWork + "/golden-candidates", mismatches = kWork + "/golden-mismatches";
  std::filesystem::remove_all(candidates);
  std::filesystem::remove_all(mismatches);
  for (int frame : kGoldenFrames) {
    std::string actual_path = Frames(0) + "/" + FrameName(frame);
    std::string golden_path = kGoldenDir + "/tour-" + FrameName(frame);
    ASSERT_TRUE(std::filesystem::exists(actual_path)) << "the run wrote no frame " << frame;
    if (!std::filesystem::exists(golden_path)) {
      std::string candidate = candidates + "/tour-" + FrameName(frame);
      std::filesystem::create_directories(candidates);
      std::filesystem::copy_file(actual_path, candidate);
      ADD_FAILURE() << "no golden picture " << golden_path << " for frame " << frame << "; the run's frame is at "
                    << candidate << ": look at it, and if it shows what it should, copy it to " << golden_path
                    << " and commit it";
      continue;
    }
    std::string difference = picture::DescribeDifference(ReadFrame(actual_path), ReadFrame(golden_path));
    if (!difference.empty()) {
      std::string actual_copy = mismatches + "/tour-" + FrameName(frame);
      std::filesystem::create_directories(mismatches);
      std::filesystem::copy_file(actual_path, actual_copy);
      ADD_FAILURE() << "frame " << frame << " differs from the golden picture " << golden_path << ": " << difference
                    << "; the run's frame is at " << actual_copy;
    }
  }
}

TEST_F(TourE2eTest, TwoRunsGiveTheSameFrames) {
  EXPECT_EQ(runs_[1].status, 0);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(Frames(0))) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  ASSERT_GT(names.size(), 600u);
  EXPECT_EQ(names.front(), FrameName(1));
  for (const std::string& name : names) {
    std::string other = Frames(1) + "/" + name;
    ASSERT_TRUE(std::filesystem::exists(other)) << name;
    ASSERT_EQ(process::ReadAll(Frames(0) + "/" + name), process::ReadAll(other)) << name;
  }
  size_t second = std::distance(std::filesystem::directory_iterator(Frames(1)), std::filesystem::directory_iterator());
  EXPECT_EQ(second, names.size());
}

// The library's arrow, typed from its definition: one byte a line from the hot spot down, bit k
// covering the pixel k columns right of the hot spot.
const uint8_t kArrow[14] = {0x01, 0x03, 0x07, 0x0F, 0x1F, 0x3F, 0x7F, 0xFF, 0x1F, 0x1B, 0x31, 0x30, 0x60, 0x60};

using Pixels = std::vector<std::pair<int, int>>;

// The arrow's pixels with its hot spot at (x, y), as far as the screen shows them, by line.
Pixels ArrowAt(int x, int y, int height) {
  Pixels pixels;
  for (int line = 0; line < 14 && y + line < height; ++line) {
    for (int k = 0; k < 8; ++k) {
      if (kArrow[line] >> k & 1) pixels.emplace_back(x + k, y + line);
    }
  }
  return pixels;
}

// Every pixel of `colour` in the frame, by line.
Pixels PixelsOf(const pc::IndexedFrame& frame, uint8_t colour) {
  Pixels pixels;
  for (int y = 0; y < frame.height; ++y) {
    for (int x = 0; x < frame.width; ++x) {
      if (PixelAt(frame, x, y) == colour) pixels.emplace_back(x, y);
    }
  }
  return pixels;
}

std::string Show(const Pixels& pixels) {
  std::ostringstream out;
  for (const auto& [x, y] : pixels) out << "(" << x << "," << y << ")";
  return out.str();
}

// The cursor's arrow is drawn where the pointer went, and the pixels under it come back when it
// moves away. It is yellow, a colour the scene uses nowhere else: each frame holds the arrow
// where the pointer is and no other yellow pixel. It is first shown near the bottom, where a
// cursor line below the screen would land in its own background store and come back as stray
// pixels once the cursor moves.
TEST_F(TourE2eTest, CursorFollowsThePointerAndRestoresTheBackground) {
  const uint8_t yellow = 14;
  const struct { int frame, x, y; } arrows[] = {{435, 40, 232}, {460, 100, 100}, {490, 200, 150}, {530, 40, 20}};
  for (const auto& a : arrows) {
    pc::IndexedFrame frame = ReadFrame(Frames(0) + "/" + FrameName(a.frame));
    ASSERT_EQ(frame.height, 240);
    EXPECT_EQ(Show(PixelsOf(frame, yellow)), Show(ArrowAt(a.x, a.y, frame.height))) << "frame " << a.frame;
  }

  // Where the arrow was, the scene is back as it was before the pointer came there.
  pc::IndexedFrame before = ReadFrame(Frames(0) + "/" + FrameName(435));
  pc::IndexedFrame moved = ReadFrame(Frames(0) + "/" + FrameName(530));
  for (int y = 100; y < 114; ++y) {
    for (int x = 100; x < 112; ++x) ASSERT_EQ(PixelAt(moved, x, y), PixelAt(before, x, y)) << x << "," << y;
  }
}

TEST_F(TourE2eTest, ScriptSpentWhileTheTourWaitsEndsTheRun) {
  std::string dir = kWork + "/tour-spent";
  std::filesystem::create_directories(dir);
  process::WriteAll(dir + "/script.txt", "at 10 key Space\n");
  process::Outcome run = process::Run({kTour, "--headless", "--script=" + dir + "/script.txt", "/f0"}, dir);
  EXPECT_EQ(run.status, 3);
  // The screen stops changing once the second scene is drawn, a few frames after the key.
  const std::string start =
      "velkaran_tour: the input script is spent and the screen has not changed for 3600 frames (frame ";
  ASSERT_EQ(run.err.rfind(start, 0), 0u) << run.err;
  int frame = std::stoi(run.err.substr(start.size()));
  EXPECT_GT(frame, 3610);
  EXPECT_LT(frame, 3620);
}

TEST_F(TourE2eTest, MalformedScriptStopsTheTourBeforeItStarts) {
  std::string dir = kWork + "/tour-malformed";
  std::filesystem::create_directories(dir);
  process::WriteAll(dir + "/script.txt", "at 10 key Space\nat 12 press left button\n");
  process::Outcome run = process::Run({kTour, "--headless", "--script=" + dir + "/script.txt"}, dir);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "velkaran_tour: " + dir + "/script.txt:2: expected: at FRAME press left|right|middle\n");
}

}  // namespace
