// The development kit as someone outside this tree uses it: installed into a staging folder,
// the starter program copied out of the kit into a folder of its own, configured with
// find_package(Velkaran) and built with no path into the source tree, then run headless from a
// script and its frames compared with golden pictures. And every installed header compiles on
// its own with warnings as errors, reaching neither SDL nor the model's own headers.
//
// The golden pictures are handled as tests/support/golden.h says: a missing or differing one
// fails the test, and the run's frame is written into the build folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/golden.h"
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;

const std::string kCMake = CMAKE_COMMAND_PATH;
const std::string kBuildDir = BUILD_DIR;
const std::string kSourceDir = SOURCE_DIR;
const std::string kWork = WORK_DIR;
const std::string kKit = kWork + "/kit";
const std::string kStarter = kWork + "/starter";
const std::string kGoldenDir = SOURCE_DIR "/tests/golden";
const std::string kScript = SOURCE_DIR "/tests/e2e/starter_script.txt";

// The pointer in the middle; at (60, 60) with the button held down, the mark under the ball;
// after a second click at (250, 180); the ball kept on the screen at its far corner.
const int kGoldenFrames[] = {10, 26, 50, 65};

std::string FrameName(int frame) {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%06d.png", frame);
  return name;
}

std::string Describe(const std::string& step, const process::Outcome& outcome) {
  return step + " ended with status " + std::to_string(outcome.status) + "\n--- stdout:\n" + outcome.out +
         "\n--- stderr:\n" + outcome.err;
}

// Every occurrence of `what` in `text` removed.
std::string Without(std::string text, const std::string& what) {
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at)) text.erase(at, what.size());
  return text;
}

class KitE2eTest : public ::testing::Test {
 protected:
  // Install, copy, configure, build and run, each step only when the one before it worked.
  static void SetUpTestSuite() {
    fs::remove_all(kWork);
    fs::create_directories(kWork);
    install_ =
        process::Run({kCMake, "--install", kBuildDir, "--component", "dev", "--prefix", kKit}, kWork + "/install", 120);
    if (install_.status != 0) return;

    // As a newcomer does: the starter's files, taken from the kit, in an empty folder.
    const fs::path example = fs::path(kKit) / "share/doc/velkaran-dev/examples/starter";
    fs::create_directories(kStarter);
    for (const char* file : {"starter.cpp", "CMakeLists.txt"}) {
      if (fs::exists(example / file)) fs::copy_file(example / file, fs::path(kStarter) / file);
    }
    configure_ = process::Run(
        {kCMake, "-S", kStarter, "-B", kStarter + "/build", "-G", GENERATOR, "-DCMAKE_MAKE_PROGRAM=" MAKE_PROGRAM,
         "-DCMAKE_CXX_COMPILER=" CXX_COMPILER, "-DCMAKE_PREFIX_PATH=" + kKit},
        kWork + "/configure", 180);
    if (configure_.status != 0) return;
    build_ = process::Run({kCMake, "--build", kStarter + "/build"}, kWork + "/build", 600);
    if (build_.status != 0) return;
    run_ = process::Run(
        {kStarter + "/build/starter", "--headless", "--script=" + kScript, "--frames=" + kWork + "/frames"},
        kWork + "/run");
  }

  static process::Outcome install_, configure_, build_, run_;
};
process::Outcome KitE2eTest::install_, KitE2eTest::configure_, KitE2eTest::build_, KitE2eTest::run_;

TEST_F(KitE2eTest, StarterBuildsAgainstTheInstalledKitAlone) {
  ASSERT_EQ(install_.status, 0) << Describe("cmake --install", install_);
  ASSERT_EQ(configure_.status, 0) << Describe("configuring the starter", configure_);
  ASSERT_EQ(build_.status, 0) << Describe("building the starter", build_);

  // The package came from the staging folder.
  std::string cache = process::ReadAll(kStarter + "/build/CMakeCache.txt");
  EXPECT_NE(cache.find("Velkaran_DIR:PATH=" + kKit + "/" KIT_CMAKEDIR "\n"), std::string::npos)
      << "the starter did not find the kit in " << kKit;

  // No compile, link or configure file of the starter names a place in the source tree (the
  // build folder, where the staging folder lies, aside).
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(kStarter + "/build")) {
    std::string name = entry.path().filename();
    std::string extension = entry.path().extension();
    if (!entry.is_regular_file() ||
        !(name == "CMakeCache.txt" || extension == ".ninja" || extension == ".make" || name == "link.txt")) {
      continue;
    }
    ++files;
    std::string text = Without(process::ReadAll(entry.path()), kBuildDir);
    size_t at = text.find(kSourceDir + "/");
    EXPECT_EQ(at, std::string::npos) << entry.path() << " names the source tree: "
                                     << text.substr(at == std::string::npos ? 0 : at, 120);
  }
  EXPECT_GE(files, 2) << "no build files were looked at";
}

TEST_F(KitE2eTest, StarterRunsHeadlessAndShowsTheGoldenFrames) {
  ASSERT_EQ(build_.status, 0) << "the starter was not built; see StarterBuildsAgainstTheInstalledKitAlone";
  EXPECT_EQ(run_.status, 0) << Describe("the headless run", run_);
  EXPECT_EQ(run_.out,
            "Velkaran starter: move the mouse, click to leave a mark, Escape quits.\n"
            "Starter finished after 70 frames, 2 marks.\n");
  EXPECT_EQ(run_.err, "");
  for (int frame : kGoldenFrames) {
    std::string name = "starter-" + FrameName(frame);
    EXPECT_EQ(golden::Compare(kWork + "/frames/" + FrameName(frame), kGoldenDir + "/" + name,
                              kWork + "/golden-candidates/" + name, kWork + "/golden-mismatches/" + name),
              "")
        << "frame " << frame;
  }
}

// Each header alone in a translation unit, compiled against the kit's include folder only. The
// compiler's list of the headers it opened (-H) shows where each include led.
TEST_F(KitE2eTest, EveryInstalledHeaderCompilesAloneAndReachesNoModelOrSdlHeader) {
  ASSERT_EQ(install_.status, 0) << Describe("cmake --install", install_);
  const fs::path include = fs::path(kKit) / "include/velkaran";
  std::vector<std::string> headers;
  for (const auto& entry : fs::recursive_directory_iterator(include)) {
    if (entry.is_regular_file()) headers.push_back(fs::relative(entry.path(), include));
  }
  std::sort(headers.begin(), headers.end());
  // What a program includes, as the reference and the starter include it.
  for (const char* wanted : {"modex/xmain.h", "modex/XTEXT.h", "mouse/XMOUSE.h", "platform/dos.h"}) {
    EXPECT_NE(std::find(headers.begin(), headers.end(), wanted), headers.end()) << wanted << " is not installed";
  }

  fs::create_directories(kWork + "/headers");
  for (const std::string& header : headers) {
    SCOPED_TRACE(header);
    // Of the platform, only its DOS side, and the table each program's build writes.
    if (header.rfind("platform/", 0) == 0) {
      EXPECT_TRUE(header == "platform/dos.h" || header == "platform/host/program_info.h")
          << "a header of the model is installed";
    }

    std::string unit = kWork + "/headers/" + Without(Without(header, "/"), ".h") + ".cpp";
    process::WriteAll(unit, "#include \"" + header + "\"\n");
    process::Outcome compile = process::Run({CXX_COMPILER, "-std=c++17", "-Wall", "-Wextra", "-Werror", "-fsyntax-only",
                                             "-H", "-I" + include.string(), unit},
                                            kWork + "/headers/out", 60);
    std::istringstream lines(compile.err);
    std::string diagnostics;
    int opened = 0;
    for (std::string line; std::getline(lines, line);) {
      size_t dots = line.find_first_not_of('.');
      if (dots == 0 || dots == std::string::npos || line[dots] != ' ') {
        if (line.rfind("Multiple include guards", 0) != 0) diagnostics += line + "\n";
        continue;
      }
      std::string path = line.substr(dots + 1);
      ++opened;
      EXPECT_EQ(path.find("SDL"), std::string::npos) << "reaches " << path;
      EXPECT_EQ(Without(path, kBuildDir).find(kSourceDir + "/"), std::string::npos) << "reaches " << path;
      std::string inside = (include / "platform/").string();
      if (path.rfind(inside, 0) == 0) {
        EXPECT_TRUE(path == inside + "dos.h" || path == inside + "host/program_info.h") << "reaches " << path;
      }
    }
    EXPECT_EQ(compile.status, 0) << diagnostics;
    EXPECT_GT(opened, 0) << "the compiler listed no header: " << compile.err;
  }
}

}  // namespace
