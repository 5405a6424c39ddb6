// The headless host driving a real program: scripted input reaching it at the frames named,
// frames written as PNG files, the calendar, --help, every way a run ends, the check line of a
// session taken over, and the session --resume takes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host/host_options.h"
#include "platform/host/png_file.h"
#include "platform/host/session.h"
#include "tests/support/process.h"

namespace {

const std::string kProbe = PROBE_PATH;

class HostE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    work_ = std::string(WORK_DIR) + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(work_);
    std::filesystem::create_directories(work_);
  }

  std::string Script(const std::string& text) {
    std::string path = work_ + "/script.txt";
    process::WriteAll(path, text);
    return path;
  }

  process::Outcome Probe(std::vector<std::string> args) {
    args.insert(args.begin(), kProbe);
    return process::Run(args, work_);
  }

  std::string work_;
};

// Positions map onto the driver's range 0..639 x 0..199 from the 320 x 200 screen; the
// release comes two retraces after its press at the earliest.
TEST_F(HostE2eTest, ScriptedInputArrivesAtItsFrames) {
  std::string script = Script(
      "# probe input\n"
      "at 5 move 100 50\n"
      "at 7 press left\n"
      "at 8 release left\n"
      "at 10 key a\n"
      "at 11 key F1\n"
      "at 12 key q\n");
  process::Outcome run = Probe({"--headless", "--script=" + script});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "frame 5: mouse 199 49 buttons 0\n"
            "frame 7: mouse 199 49 buttons 1\n"
            "frame 9: mouse 199 49 buttons 0\n"
            "frame 10: key 97\n"
            "frame 11: key 1059\n"
            "frame 12: key 113\n"
            "bye\n");
  EXPECT_EQ(run.err, "");
}

TEST_F(HostE2eTest, ProgramArgumentsPassThroughUnchanged) {
  std::string script = Script("at 2 key q\n");
  // "wait" is the probe's own argument; the host's options around it are ignored by it.
  process::Outcome run = Probe({"--headless", "wait", "--script=" + script, "--seed=5"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "frame 0: key 113\nbye\n");  // getch, not counting frames
}

TEST_F(HostE2eTest, SpentScriptWhileTheProgramWaitsEndsTheRun) {
  std::string script = Script("at 3 key x\n");
  process::Outcome run = Probe({"--headless", "--script=" + script, "wait"});
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.out, "frame 0: key 120\n");
  EXPECT_EQ(run.err,
            "velkaran_probe: the input script is spent and the program waits for input (frame 3); ending the run\n");

  // A text-mode program waits the same way.
  run = Probe({"--headless", "text"});
  EXPECT_EQ(run.status, 3);
  EXPECT_NE(run.err.find("the input script is spent and the program waits for input"), std::string::npos) << run.err;
}

// A program that keeps polling once a frame over an unchanging screen: the run ends a fixed
// number of frames after the screen last changed.
TEST_F(HostE2eTest, UnchangingScreenAfterTheScriptEndsTheRun) {
  std::string script = Script("at 10 move 10 10\n");
  process::Outcome run = Probe({"--headless", "--script=" + script});
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.out, "frame 10: mouse 19 9 buttons 0\n");
  // The program draws the dot in the blanking of the move's frame, so frame 10's picture shows
  // it already; from frame 10 on nothing changes.
  EXPECT_EQ(run.err,
            "velkaran_probe: the input script is spent and the screen has not changed for 3600 frames "
            "(frame 3610); ending the run\n");
}

TEST_F(HostE2eTest, FrameLimitEndsARunThatNeverWaits) {
  process::Outcome run = Probe({"--headless", "--frame-limit=50", "spin"});
  EXPECT_EQ(run.status, 4);
  EXPECT_EQ(run.err, "velkaran_probe: frame limit 50 reached; ending the run\n");
}

TEST_F(HostE2eTest, ClosingEndsTheProgramAtOnce) {
  std::string script = Script("at 4 close\n");
  process::Outcome run = Probe({"--headless", "--script=" + script});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");  // no "bye": the program did not get to its end
  EXPECT_EQ(run.err, "");
}

// The README's script example, taken from the README as it stands: the first fenced block of
// its section "Scripts". Run through the probe, every move, press, release and key reaches the
// program at its line's frame, the calendar starts at its seed, and its close ends the run.
TEST_F(HostE2eTest, TheReadmesScriptExampleRunsAsWritten) {
  const std::string readme = process::ReadAll(README_PATH);
  size_t section = readme.find("\n## Scripts\n");
  ASSERT_NE(section, std::string::npos) << "no section Scripts in " << README_PATH;
  size_t open = readme.find("\n```\n", section);
  ASSERT_NE(open, std::string::npos) << "no fenced block in the section Scripts";
  size_t begin = open + 5, end = readme.find("\n```\n", begin);
  ASSERT_NE(end, std::string::npos) << "the block is not closed";
  const std::string example = readme.substr(begin, end + 1 - begin);
  const std::string script = Script(example);

  // What each line asks for, from its first words: "at FRAME ACTION", "seed SECONDS".
  std::vector<std::string> reports;
  std::string seed;
  bool closes = false;
  std::istringstream lines(example);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string first, second, action;
    words >> first >> second >> action;
    if (first == "seed") seed = second;
    if (first != "at") continue;
    if (action == "key") reports.push_back("frame " + second + ": key ");
    if (action == "move" || action == "press" || action == "release") reports.push_back("frame " + second + ": mouse ");
    closes = closes || action == "close";
  }
  ASSERT_FALSE(reports.empty()) << example;
  ASSERT_FALSE(seed.empty()) << example;
  ASSERT_TRUE(closes) << example;

  process::Outcome run = Probe({"--headless", "--script=" + script});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::vector<std::string> reported;
  std::istringstream out(run.out);
  for (std::string line; std::getline(out, line);) {
    size_t colon = line.find(": ");
    reported.push_back(colon == std::string::npos ? line : line.substr(0, line.find(' ', colon + 2) + 1));
  }
  EXPECT_EQ(reported, reports) << run.out;  // and no "bye": the close ended the program

  EXPECT_EQ(Probe({"--headless", "time", "--script=" + script}).out, "time " + seed + "\n");
}

TEST_F(HostE2eTest, BadScriptsAndOptionsStopBeforeTheProgramRuns) {
  struct Bad {
    std::string script;
    std::vector<std::string> args;
    std::string err;
  };
  const Bad cases[] = {
      {"at 1 key q\nat 2 jump\n",
       {},
       "velkaran_probe: SCRIPT:2: unknown action 'jump' (move, press, release, key, close or check)\n"},
      {"at 1 key q", {}, "velkaran_probe: SCRIPT:1: the last line has no newline at its end\n"},
      {std::string("at 1 key \xFF\n"), {}, "velkaran_probe: SCRIPT:1: byte 0xFF is not text\n"},
      {"", {"--bogus"}, "velkaran_probe: unknown option --bogus (--help lists the host options)\n"},
      {"", {"--frame-limit=x"}, "velkaran_probe: --frame-limit wants a frame number (0 to 1000000000), not 'x'\n"},
  };
  for (const Bad& c : cases) {
    std::string script = Script(c.script);
    std::vector<std::string> args = {"--headless", "--script=" + script};
    args.insert(args.end(), c.args.begin(), c.args.end());
    process::Outcome run = Probe(args);
    std::string want = c.err;
    size_t at = want.find("SCRIPT");
    if (at != std::string::npos) want.replace(at, 6, script);
    EXPECT_EQ(run.status, 2) << want;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, want);
  }
  process::Outcome missing = Probe({"--headless", "--script=" + work_ + "/none.txt"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, "velkaran_probe: cannot read the script " + work_ + "/none.txt\n");
}

TEST_F(HostE2eTest, HelpShowsTheProgramsUsageThenTheHostOptions) {
  process::Outcome run = Probe({"--help"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.rfind("USAGE: probe [static|wait|spin|text|time|rand]\nHost options", 0), 0u) << run.out;
  EXPECT_NE(run.out.find("--frame-select=LIST"), std::string::npos);
  EXPECT_EQ(run.err, "");
}

TEST_F(HostE2eTest, CalendarFollowsTheSeed) {
  EXPECT_EQ(Probe({"--headless", "time", "--seed=1234"}).out, "time 1234\n");
  EXPECT_EQ(Probe({"--headless", "time"}).out, "time 0\n");
  std::string script = Script("seed 99\n");
  EXPECT_EQ(Probe({"--headless", "time", "--script=" + script}).out, "time 99\n");
  EXPECT_EQ(Probe({"--headless", "time", "--script=" + script, "--seed=7"}).out, "time 7\n");
}

// The program's time(), srand() and rand() are the model's: srand(time(NULL)) seeds with the
// calendar's second, and the numbers come from the machine's generator, which gives those of
// the C library this test runs on. Were the program's calls to reach the C library instead, the
// model's generator would still stand where it started and its next number would be another.
TEST_F(HostE2eTest, TheProgramsTimeAndRandReachTheModel) {
  for (unsigned seed : {0u, 1u, 1234u, 1700000000u}) {
    std::srand(seed);
    int first = std::rand(), second = std::rand(), third = std::rand(), fourth = std::rand();
    std::string expected = "rand " + std::to_string(first) + " " + std::to_string(second) + " " +
                           std::to_string(third) + "\nmodel " + std::to_string(fourth) + "\n";
    process::Outcome run = Probe({"--headless", "rand", "--seed=" + std::to_string(seed)});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, expected) << "seed " << seed;
  }
}

// Frames are the screen as the beam draws it after each retrace: the red line drawn before the
// first one, then the pointer's dot from the move's own frame on, since the program draws it in
// that frame's blanking, before the beam reaches the top line.
TEST_F(HostE2eTest, FramesAreWrittenForTheSelectedRetraces) {
  std::string script = Script("at 3 move 40 20\nat 5 key q\n");
  std::string frames = work_ + "/frames";
  process::Outcome run = Probe({"--headless", "--script=" + script, "--frames=" + frames, "--frame-select=2-4,6"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(frames)) files.push_back(entry.path().filename());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"frame-000002.png", "frame-000003.png", "frame-000004.png"}))
      << "frame 6 is in text mode again";

  for (int f = 2; f <= 4; ++f) {
    std::string error;
    char name[64];
    std::snprintf(name, sizeof name, "/frame-%06d.png", f);
    auto picture = pc::read_png(frames + name, error);
    ASSERT_TRUE(picture) << error;
    ASSERT_EQ(picture->width, 320);
    ASSERT_EQ(picture->height, 200);
    // The BIOS's default colours: 4 is red (42, 0, 0), 15 white.
    EXPECT_EQ(picture->palette[4], (pc::Rgb6{42, 0, 0}));
    EXPECT_EQ(picture->palette[15], (pc::Rgb6{63, 63, 63}));
    int red = 0, white = 0, other = 0;
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        uint8_t p = picture->pixels[y * 320 + x];
        if (p == 4 && y == 100)
          ++red;
        else if (p == 15 && x == 39 && y == 19)
          ++white;
        else if (p != 0)
          ++other;
      }
    }
    EXPECT_EQ(red, 320) << "frame " << f;
    EXPECT_EQ(white, f >= 3 ? 1 : 0) << "frame " << f;
    EXPECT_EQ(other, 0) << "frame " << f;
  }
}

// A session taken over at a frame between its check lines holds the check line of that frame,
// and its headless replay verifies it: the picture shown there, as a frame file gives it, passes;
// another digest is refused at that frame.
TEST_F(HostE2eTest, TheCheckLineOfATakeOverIsVerifiedByTheReplay) {
  constexpr uint64_t kTakeOver = 45;  // between the recording's check lines at 1 and 61
  std::string played = Script("at 10 move 40 20\nat 50 move 80 40\nat 90 key q\n");
  std::string recorded = work_ + "/recorded.txt", frames = work_ + "/frames";
  process::Outcome run = Probe({"--headless", "--script=" + played, "--record=" + recorded, "--frames=" + frames,
                                "--frame-select=" + std::to_string(kTakeOver)});
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(process::ReadAll(recorded).find("at 45 check"), std::string::npos);
  std::string error;
  auto shown = pc::read_png(frames + "/frame-000045.png", error);
  ASSERT_TRUE(shown) << error;
  const uint64_t digest = pc::frame_digest(*shown);

  struct Case {
    const char* what;
    uint64_t digest;
    int status;
  };
  const Case cases[] = {
      {"the picture shown there", digest, 0},
      {"another picture", digest ^ 1, pc::EXIT_CHECK_FAILED},
  };
  for (const Case& c : cases) {
    std::string session = work_ + "/session.txt";
    process::WriteAll(session, process::ReadAll(recorded));
    auto plan = pc::plan_resume(session, kTakeOver, error);
    ASSERT_TRUE(plan) << error;
    {
      auto recorder = pc::SessionRecorder::resume(session, plan->kept, error);
      ASSERT_TRUE(recorder) << error;
      recorder->taken_over(kTakeOver, c.digest);
      pc::ScriptEvent key;
      key.frame = 70;
      key.action = pc::ScriptAction::Key;
      key.key = {'q', 0x10};
      recorder->event(key);
    }
    char line[64];
    std::snprintf(line, sizeof line, "at 45 check %016llx\n", static_cast<unsigned long long>(c.digest));
    ASSERT_NE(process::ReadAll(session).find(line), std::string::npos) << c.what << "\n" << process::ReadAll(session);

    process::Outcome replay = Probe({"--headless", "--script=" + session});
    EXPECT_EQ(replay.status, c.status) << c.what << ": " << replay.err;
    if (c.status == 0) {
      EXPECT_EQ(replay.err, "") << c.what;
      EXPECT_NE(replay.out.find("frame 70: key 113\n"), std::string::npos) << c.what << ": " << replay.out;
    } else {
      EXPECT_NE(replay.err.find("frame 45 shows another picture than the one recorded"), std::string::npos)
          << c.what << ": " << replay.err;
    }
  }
}

// --resume takes the newest session in the state folder that holds play: one that only got its
// heading (a run that never played), or that does not parse, is passed over. The probe cannot
// open a window here, so a session found ends the run as a missing display does.
TEST_F(HostE2eTest, ResumeTakesTheNewestSessionWithPlay) {
  const std::string sessions = work_ + "/state/velkaran_probe/sessions";
  std::filesystem::create_directories(sessions);
  auto resume = [&] {
    return process::Run(
        {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "XDG_STATE_HOME=" + work_ + "/state", kProbe, "--resume"},
        work_);
  };
  auto now = std::filesystem::file_time_type::clock::now();
  auto write = [&](const std::string& name, const std::string& text, int minutes_ago) {
    process::WriteAll(sessions + "/" + name, text);
    std::filesystem::last_write_time(sessions + "/" + name, now - std::chrono::minutes(minutes_ago));
  };
  write("2026-01-31-201502.txt", "# session\narg static\nseed 5\n", 0);
  write("2026-01-31-201400.txt", "# session\nat 5 key a\nat 4 key b\n", 1);
  process::Outcome none = resume();
  EXPECT_EQ(none.status, pc::EXIT_HOST_USAGE);
  EXPECT_EQ(none.err, "velkaran_probe: there is no session to resume in " + sessions + "\n");

  write("2026-01-31-201000.txt", "# session\narg static\nseed 5\nat 3 key x\n", 5);
  process::Outcome found = resume();
  EXPECT_EQ(found.status, pc::EXIT_NO_DISPLAY) << found.err;
  EXPECT_EQ(found.err.find("2026-01-31-2014"), std::string::npos) << found.err;
}

// Without a display the program ends with one line on standard error when it would open its
// window, after what it printed before.
TEST_F(HostE2eTest, NoDisplayEndsTheProgramWithStatus255) {
  process::Outcome run = process::Run({"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", kProbe}, work_);
#ifdef HAVE_WINDOW
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.err.rfind("velkaran_probe: cannot open a window (", 0), 0u) << run.err;
  EXPECT_NE(run.err.find("); without a display, run with --headless\n"), std::string::npos) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
#else
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.err, "velkaran_probe: this build has no window; run it with --headless\n");
#endif
  EXPECT_EQ(run.out, "");
}

}  // namespace
