// The graphics tour run headless from a script: its frames against golden pictures, the same
// frames on a second run, the cursor where the script moved it, and the ways a run ends.
//
// A missing golden picture is written as a candidate into tests/golden/ and the test fails:
// look at it, and commit it if it shows what it should. On a mismatch the picture the run made
// is written beside the golden one as NAME.actual.png.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"
#include "tests/e2e/golden.h"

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

uint8_t PixelAt(const pc::IndexedFrame& frame, int x, int y) { return frame.pixels[size_t(y) * frame.width + x]; }

class TourE2eTest : public ::testing::Test {
 protected:
  // The scripted tour, run twice with every frame written.
  static void SetUpTestSuite() {
    for (int i = 0; i < 2; ++i) {
      std::string dir = kWork + "/tour-run" + std::to_string(i);
      std::filesystem::remove_all(dir);
      runs_[i] = e2e::Run({kTour, "--headless", "--script=" + kScript, "--frames=" + dir + "/frames"}, dir);
    }
  }

  static std::string Frames(int run) { return kWork + "/tour-run" + std::to_string(run) + "/frames"; }

  static e2e::Outcome runs_[2];
};
e2e::Outcome TourE2eTest::runs_[2];

TEST_F(TourE2eTest, RunsThroughEveryScene) {
  EXPECT_EQ(runs_[0].status, 0) << runs_[0].err;
  EXPECT_EQ(runs_[0].out,
            "Velkaran graphics tour: 8 scenes. A key or a click moves on, Escape leaves.\nTour finished.\n");
  EXPECT_EQ(runs_[0].err, "");
}

TEST_F(TourE2eTest, FramesMatchTheGoldenPictures) {
  for (int frame : kGoldenFrames) {
    std::string golden = kGoldenDir + "/tour-" + FrameName(frame);
    std::string mismatch = golden.substr(0, golden.size() - 4) + ".actual.png";
    std::string difference = e2e::CompareWithGolden(Frames(0) + "/" + FrameName(frame), golden, golden, mismatch);
    EXPECT_EQ(difference, "") << "frame " << frame;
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
    ASSERT_EQ(e2e::ReadAll(Frames(0) + "/" + name), e2e::ReadAll(other)) << name;
  }
  size_t second = std::distance(std::filesystem::directory_iterator(Frames(1)), std::filesystem::directory_iterator());
  EXPECT_EQ(second, names.size());
}

// The cursor's arrow is drawn where the pointer went, and the pixels under it come back when it
// moves away: the same as in a frame of the scene before the pointer came there.
TEST_F(TourE2eTest, CursorFollowsThePointerAndRestoresTheBackground) {
  const uint8_t yellow = 14;
  pc::IndexedFrame before = e2e::ReadFrame(Frames(0) + "/" + FrameName(435));  // cursor still in the middle
  pc::IndexedFrame at_100 = e2e::ReadFrame(Frames(0) + "/" + FrameName(460));
  pc::IndexedFrame moved = e2e::ReadFrame(Frames(0) + "/" + FrameName(530));
  // The arrow's line 7 covers eight pixels; its line 0 only the hot spot.
  for (int k = 0; k < 8; ++k) EXPECT_EQ(PixelAt(at_100, 100 + k, 107), yellow) << k;
  EXPECT_EQ(PixelAt(at_100, 100, 100), yellow);
  EXPECT_NE(PixelAt(before, 100, 100), yellow);
  EXPECT_EQ(PixelAt(at_100, 101, 100), PixelAt(before, 101, 100));
  for (int y = 100; y < 114; ++y) {
    for (int x = 100; x < 112; ++x) ASSERT_EQ(PixelAt(moved, x, y), PixelAt(before, x, y)) << x << "," << y;
  }
  EXPECT_EQ(PixelAt(moved, 40, 20), yellow);
}

TEST_F(TourE2eTest, ScriptSpentWhileTheTourWaitsEndsTheRun) {
  std::string dir = kWork + "/tour-spent";
  std::filesystem::create_directories(dir);
  e2e::WriteAll(dir + "/script.txt", "at 10 key Space\n");
  e2e::Outcome run = e2e::Run({kTour, "--headless", "--script=" + dir + "/script.txt", "/f0"}, dir);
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
  e2e::WriteAll(dir + "/script.txt", "at 10 key Space\nat 12 press left button\n");
  e2e::Outcome run = e2e::Run({kTour, "--headless", "--script=" + dir + "/script.txt"}, dir);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "velkaran_tour: " + dir + "/script.txt:2: expected: at FRAME press left|right|middle\n");
}

}  // namespace
