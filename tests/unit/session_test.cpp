// Sessions kept as scripts: the digest of check lines, taking a script over at a frame, writing
// it on, going back in it without losing play, the hand-over between two runs, where the files
// go and which one --resume takes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host/host_options.h"
#include "platform/host/session.h"
#include "platform/host/xdg_paths.h"

namespace {

namespace fs = std::filesystem;

// A folder of the test's own, removed afterwards.
class TempDir {
 public:
  TempDir() {
    path_ = fs::temp_directory_path() / ("session_test." + std::to_string(getpid()) + "." + std::to_string(count_++));
    fs::create_directories(path_);
  }
  ~TempDir() { fs::remove_all(path_); }
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  std::string path() const { return path_.string(); }

 private:
  static inline int count_ = 0;
  fs::path path_;
};

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

pc::IndexedFrame TwoPixels() {
  pc::IndexedFrame frame;
  frame.width = 2;
  frame.height = 1;
  frame.pixels = {1, 2};
  frame.palette[1] = {63, 0, 0};
  frame.palette[2] = {0, 32, 5};
  return frame;
}

// The expected value was computed outside this code, by a few lines of Python over the bytes
// the README lists: 02 00 01 00, the pixels 01 02, then the 768 palette bytes.
TEST(FrameDigest, IsFnv1aOverSizePixelsAndPalette) {
  EXPECT_EQ(pc::frame_digest(TwoPixels()), 0x277e7d09b1f22715ull);

  // Any change the eye could see changes it.
  const pc::IndexedFrame base = TwoPixels();
  std::vector<pc::IndexedFrame> changed(4, base);
  changed[0].pixels[1] = 3;
  changed[1].palette[255].b = 1;
  changed[2].width = 1;
  changed[2].height = 2;
  changed[3].palette[2].g = 33;
  for (const pc::IndexedFrame& c : changed) EXPECT_NE(pc::frame_digest(c), pc::frame_digest(base));
}

// A session of three seconds: arguments, seed, input, checks and the close that ended it.
const char* const kSession =
    "# recorded\n"                     // 1
    "arg /bC\n"                        // 2
    "seed 5\n"                         // 3
    "at 1 check 00000000000000a1\n"    // 4
    "at 10 move 5 5\n"                 // 5
    "at 61 check 00000000000000b2\n"   // 6
    "at 70 key a\n"                    // 7
    "at 121 check 00000000000000c3\n"  // 8
    "at 130 key b\n"                   // 9
    "at 150 close\n";                  // 10

struct ResumeCase {
  const char* what;
  std::optional<uint64_t> until;
  int kept_lines;  // the first lines of kSession that are kept
  uint64_t hand_over;
};

TEST(Resume, KeepsTheScriptUpToTheHandOver) {
  const ResumeCase cases[] = {
      {"where it stopped: the close is left out, the hand-over is at its frame", std::nullopt, 9, 150},
      {"back to a frame with input", 70, 7, 70},
      {"back to a frame between lines", 100, 7, 100},
      {"back to a check line", 61, 6, 61},
      {"back before any input", 5, 4, 5},
      {"back to the start", 0, 3, 0},
  };
  TempDir dir;
  std::string path = dir.file("s.txt");
  Write(path, kSession);
  std::vector<std::string> lines;
  std::istringstream in(kSession);
  for (std::string line; std::getline(in, line);) lines.push_back(line + "\n");
  for (const ResumeCase& c : cases) {
    std::string error;
    auto plan = pc::plan_resume(path, c.until, error);
    ASSERT_TRUE(plan) << c.what << ": " << error;
    std::string kept;
    for (int i = 0; i < c.kept_lines; ++i) kept += lines[i];
    EXPECT_EQ(plan->kept, kept) << c.what;
    EXPECT_EQ(plan->hand_over, c.hand_over) << c.what;
    EXPECT_EQ(plan->path, path);
    ASSERT_TRUE(plan->script.args) << c.what;
    EXPECT_EQ(*plan->script.args, std::vector<std::string>{"/bC"});
    EXPECT_EQ(plan->script.seed, 5);
    for (const pc::ScriptEvent& e : plan->script.events) {
      EXPECT_NE(e.action, pc::ScriptAction::Close) << c.what;
      EXPECT_LE(e.frame, c.hand_over) << c.what;
    }
  }
  // Reading it changed nothing: the file is rewritten only when the session is taken over.
  EXPECT_EQ(Read(path), kSession);
}

TEST(Resume, RefusesAMissingOrDamagedScriptNamingTheLine) {
  TempDir dir;
  std::string error;
  EXPECT_FALSE(pc::plan_resume(dir.file("none.txt"), std::nullopt, error));
  EXPECT_EQ(error, "cannot read the session script " + dir.file("none.txt"));

  struct Bad {
    std::string text;
    std::string error;  // after "PATH:"
  };
  const Bad cases[] = {
      {"seed 5\nat 4 check 00000000000000a1\nat 5 key a\nat 6 check 0000000000xyz0a1\n",
       "4: '0000000000xyz0a1' is not a digest (16 hexadecimal digits)"},
      {"\x89PNG\r\n\x1a\n", "1: byte 0x89 is not text"},
      {"<html>\n<body>\n", "1: unknown word '<html>' (expected at, seed, arg or #)"},
      {"at 5 key a\nat 4 key b\n", "2: frame 4 comes after frame 5"},
  };
  for (const Bad& c : cases) {
    std::string path = dir.file("bad.txt");
    Write(path, c.text);
    EXPECT_FALSE(pc::plan_resume(path, std::nullopt, error)) << c.text;
    EXPECT_EQ(error, path + ":" + c.error);
  }
}

// A recorder writes each line as it comes; taking a script over replaces the file with the
// kept lines and writes on after them.
TEST(SessionRecorder, WritesAsItGoesAndGoesOnAfterTheKeptLines) {
  TempDir dir;
  std::string path = dir.file("s.txt");
  std::string error;
  {
    auto recorder = pc::SessionRecorder::create(path, "heading", {"/rH", "a b"}, 7, error);
    ASSERT_TRUE(recorder) << error;
    EXPECT_TRUE(recorder->check_due(1));
    recorder->check(1, 0xa1);
    EXPECT_FALSE(recorder->check_due(60));
    EXPECT_TRUE(recorder->check_due(61));
    pc::ScriptEvent key;
    key.frame = 30;
    key.action = pc::ScriptAction::Key;
    key.key = {'x', 0};
    recorder->event(key);
    EXPECT_EQ(recorder->last_frame(), 30u);
    // Already in the file while the recorder is still open.
    EXPECT_EQ(Read(path), "# heading\narg /rH\narg a%20b\nseed 7\nat 1 check 00000000000000a1\nat 30 key x\n");
  }
  auto plan = pc::plan_resume(path, 20, error);
  ASSERT_TRUE(plan) << error;
  auto recorder = pc::SessionRecorder::resume(path, plan->kept, error);
  ASSERT_TRUE(recorder) << error;
  EXPECT_EQ(recorder->last_frame(), 1u);
  EXPECT_TRUE(recorder->checked(1));
  recorder->check(20, 0xb2);
  EXPECT_EQ(Read(path),
            "# heading\narg /rH\narg a%20b\nseed 7\nat 1 check 00000000000000a1\nat 20 check 00000000000000b2\n");
  EXPECT_FALSE(fs::exists(path + ".part"));

  EXPECT_FALSE(pc::SessionRecorder::create(dir.file("no/such/folder/s.txt"), "h", {}, std::nullopt, error));
  EXPECT_EQ(error, "cannot write the session script " + dir.file("no/such/folder/s.txt"));
}

// ---- Going back and taking over -------------------------------------------------------------------

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line + "\n");
  return lines;
}

// The first `count` lines of kSession.
std::string SessionLines(int count) {
  std::vector<std::string> lines = LinesOf(kSession);
  std::string text;
  for (int i = 0; i < count; ++i) text += lines[i];
  return text;
}

pc::ScriptEvent Key(uint64_t frame, char key) {
  pc::ScriptEvent event;
  event.frame = frame;
  event.action = pc::ScriptAction::Key;
  event.key = {static_cast<uint8_t>(key), 0};
  return event;
}

// Records kSession up to its close (its first nine lines) at `path`.
std::unique_ptr<pc::SessionRecorder> RecordSession(const std::string& path) {
  std::string error;
  auto recorder = pc::SessionRecorder::create(path, "recorded", {"/bC"}, 5, error);
  EXPECT_TRUE(recorder) << error;
  if (!recorder) return nullptr;
  recorder->check(1, 0xa1);
  pc::ScriptEvent move;
  move.frame = 10;
  move.x = move.y = 5;
  recorder->event(move);
  recorder->check(61, 0xb2);
  recorder->event(Key(70, 'a'));
  recorder->check(121, 0xc3);
  recorder->event(Key(130, 'b'));
  EXPECT_EQ(Read(path), SessionLines(9));
  return recorder;
}

// A session kept in memory (the browser's page hands it out) gets the lines a file would.
TEST(SessionRecorder, KeptInMemoryHoldsTheLinesAFileWould) {
  auto recorder = pc::SessionRecorder::in_memory("in a page", {"/rC", ""}, 12);
  EXPECT_FALSE(recorder->has_file());
  EXPECT_EQ(recorder->text(), "# in a page\narg /rC\narg %00\nseed 12\n");
  recorder->check(0, 0x1f);
  recorder->event(Key(3, 'q'));
  EXPECT_FALSE(recorder->check_due(59));
  EXPECT_TRUE(recorder->check_due(60));
  recorder->check(60, 0x2e);
  EXPECT_TRUE(recorder->checked(60));
  EXPECT_EQ(recorder->last_frame(), 60u);
  EXPECT_EQ(recorder->text(),
            "# in a page\narg /rC\narg %00\nseed 12\nat 0 check 000000000000001f\nat 3 key q\n"
            "at 60 check 000000000000002e\n");
  EXPECT_FALSE(recorder->has_file());
  EXPECT_EQ(recorder->path(), "");
}

struct stat Status(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return status;
}

int64_t Nanoseconds(const timespec& t) { return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

std::vector<std::string> FileNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The session is cut through a new file renamed over it: whoever holds the file as it stood
// (here a second name of it) keeps it whole, as a reader would that opened it before, and a run
// killed in the middle leaves one of the two whole files.
TEST(GoBack, ReplacesTheFileAndNeverCutsItInPlace) {
  const char* const ways[] = {"going back", "taking it over"};
  for (const char* way : ways) {
    TempDir dir;
    std::string path = dir.file("s.txt"), held = dir.file("held");
    auto recorder = RecordSession(path);
    ASSERT_TRUE(recorder);
    fs::create_hard_link(path, held);
    std::string error;
    if (way == ways[0]) {
      ASSERT_TRUE(recorder->go_back(65, error)) << error;
    } else {
      recorder.reset();
      auto plan = pc::plan_resume(path, 65, error);
      ASSERT_TRUE(plan) << error;
      recorder = pc::SessionRecorder::resume(path, plan->kept, error);
      ASSERT_TRUE(recorder) << error;
    }
    EXPECT_EQ(Read(path), SessionLines(6)) << way;
    EXPECT_EQ(Read(held), SessionLines(9)) << way << ": the file as it stood was cut in place";
    EXPECT_NE(Status(path).st_ino, Status(held).st_ino) << way;
    EXPECT_FALSE(fs::exists(path + ".part")) << way;

    // Recording goes on in the new file.
    recorder->event(Key(80, 'c'));
    EXPECT_EQ(Read(path), SessionLines(6) + "at 80 key c\n") << way;
    EXPECT_EQ(Read(held), SessionLines(9)) << way;
  }
}

TEST(GoBack, FailingToWriteLeavesTheFileAsItWas) {
  TempDir dir;
  std::string path = dir.file("s.txt");
  auto recorder = RecordSession(path);
  ASSERT_TRUE(recorder);
  fs::create_directory(path + ".part");  // where the new text would be written
  std::string error;
  EXPECT_FALSE(recorder->go_back(65, error));
  EXPECT_EQ(error, "cannot write the session script " + path);
  EXPECT_EQ(Read(path), SessionLines(9));
  EXPECT_EQ(FileNames(dir.path()), (std::vector<std::string>{"s.txt", "s.txt.part"})) << "no copy is left behind";
  EXPECT_EQ(recorder->abandoned_path(), "");
  recorder->event(Key(140, 'c'));
  EXPECT_EQ(Read(path), SessionLines(9) + "at 140 key c\n");
}

// What is cut from the file is kept in a copy of the whole session beside it, which --resume=FILE
// takes over where the session stood; the session that goes on stays the newest.
TEST(GoBack, KeepsTheAbandonedPlayInAFileOfItsOwn) {
  TempDir dir;
  std::string path = dir.file("2026-01-31-201502.txt");
  auto recorder = RecordSession(path);
  ASSERT_TRUE(recorder);
  // The session as it stood was last written an hour ago.
  auto past = fs::file_time_type::clock::now() - std::chrono::hours(1);
  fs::last_write_time(path, past);
  const int64_t written = Nanoseconds(Status(path).st_mtim);

  std::string error;
  auto kept = recorder->go_back(100, error);
  ASSERT_TRUE(kept) << error;
  ASSERT_EQ(kept->events.size(), 2u);
  EXPECT_EQ(kept->events.back().frame, 70u);
  EXPECT_EQ(Read(path), SessionLines(7));

  std::string copy = dir.file("2026-01-31-201502-abandoned-1.txt");
  EXPECT_EQ(recorder->abandoned_path(), copy);
  EXPECT_EQ(Read(copy), SessionLines(9));
  EXPECT_EQ(Nanoseconds(Status(copy).st_mtim), written);
  EXPECT_LE(Nanoseconds(Status(copy).st_mtim), Nanoseconds(Status(path).st_mtim));
  EXPECT_EQ(pc::latest_session_file(dir.path()), path);

  // Taken over, the copy replays the whole session and goes on where it stopped.
  auto original = pc::parse_script(SessionLines(9), "original", error);
  ASSERT_TRUE(original) << error;
  auto plan = pc::plan_resume(copy, std::nullopt, error);
  ASSERT_TRUE(plan) << error;
  EXPECT_EQ(plan->script.events, original->events);
  EXPECT_EQ(plan->script.args, original->args);
  EXPECT_EQ(plan->script.seed, original->seed);
  EXPECT_EQ(plan->hand_over, 130u);

  // Going back again with no new input: the first copy holds all that is cut.
  recorder->taken_over(100, 0xd1);
  ASSERT_TRUE(recorder->go_back(40, error)) << error;
  EXPECT_EQ(FileNames(dir.path()),
            (std::vector<std::string>{"2026-01-31-201502-abandoned-1.txt", "2026-01-31-201502.txt"}));
  EXPECT_EQ(recorder->abandoned_path(), copy);
  EXPECT_EQ(Read(copy), SessionLines(9));

  // New input, cut again: a second copy.
  recorder->taken_over(40, 0xd2);
  recorder->event(Key(50, 'z'));
  const std::string before = Read(path);
  ASSERT_TRUE(recorder->go_back(45, error)) << error;
  std::string second = dir.file("2026-01-31-201502-abandoned-2.txt");
  EXPECT_EQ(recorder->abandoned_path(), second);
  EXPECT_EQ(Read(second), before);
  EXPECT_NE(before.find("at 50 key z\n"), std::string::npos) << before;
  EXPECT_EQ(Read(copy), SessionLines(9));
}

// Whether going back keeps a copy: exactly when the part cut off holds input that no copy kept
// by the session holds yet.
TEST(GoBack, KeepsACopyWhenTheCutHoldsInputNoCopyHolds) {
  enum Do { kEvent, kMove, kCheck, kBack, kTakeOver, kResume };
  struct Step {
    Do what;
    uint64_t frame;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    int copies;
  };
  const Case cases[] = {
      {"nothing is cut", {{kEvent, 10}, {kEvent, 70}, {kBack, 70}}, 0},
      {"only check lines are cut", {{kEvent, 10}, {kCheck, 61}, {kEvent, 70}, {kCheck, 121}, {kBack, 100}}, 0},
      {"input is cut", {{kEvent, 10}, {kCheck, 61}, {kEvent, 70}, {kCheck, 121}, {kBack, 65}}, 1},
      {"nothing was played", {{kBack, 0}}, 0},
      {"back again without new input", {{kEvent, 10}, {kEvent, 70}, {kBack, 65}, {kTakeOver, 65}, {kBack, 5}}, 1},
      // After going back the host puts the program's pointer where the person's is: a move alone
      // is no play of its own to keep.
      {"back again over a pointer move alone",
       {{kEvent, 10}, {kEvent, 70}, {kBack, 65}, {kTakeOver, 65}, {kMove, 66}, {kBack, 5}},
       1},
      {"back again over new input",
       {{kEvent, 10}, {kEvent, 70}, {kBack, 65}, {kTakeOver, 65}, {kEvent, 80}, {kBack, 75}},
       2},
      {"back over input that a going back without a copy kept",
       {{kEvent, 10},
        {kEvent, 70},
        {kBack, 65},
        {kTakeOver, 65},
        {kEvent, 80},
        {kCheck, 150},
        {kBack, 100},
        {kTakeOver, 100},
        {kBack, 75}},
       2},
      {"back over the input of an earlier run, once resumed",
       {{kEvent, 10}, {kEvent, 70}, {kResume, 0}, {kBack, 65}},
       1},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::string path = dir.file("s.txt");
    std::string error;
    auto recorder = pc::SessionRecorder::create(path, "h", {}, 1, error);
    ASSERT_TRUE(recorder) << error;
    for (const Step& step : c.steps) {
      switch (step.what) {
        case kEvent: recorder->event(Key(step.frame, 'k')); break;
        case kMove: {
          pc::ScriptEvent move;
          move.frame = step.frame;
          move.x = 10;
          move.y = 230;
          recorder->event(move);
          break;
        }
        case kCheck: recorder->check(step.frame, 0xc0); break;
        case kBack: ASSERT_TRUE(recorder->go_back(step.frame, error)) << c.what << ": " << error; break;
        case kTakeOver: recorder->taken_over(step.frame, 0xd0); break;
        case kResume: {
          recorder.reset();
          auto plan = pc::plan_resume(path, std::nullopt, error);
          ASSERT_TRUE(plan) << c.what << ": " << error;
          recorder = pc::SessionRecorder::resume(path, plan->kept, error);
          ASSERT_TRUE(recorder) << c.what << ": " << error;
          break;
        }
      }
    }
    std::vector<std::string> want = {"s.txt"};
    for (int n = 1; n <= c.copies; ++n) want.push_back("s-abandoned-" + std::to_string(n) + ".txt");
    std::sort(want.begin(), want.end());
    EXPECT_EQ(FileNames(dir.path()), want) << c.what;
    // Every input event ever recorded is in the session or in a copy.
    std::string all;
    for (const std::string& name : want) all += Read(dir.file(name));
    for (const Step& step : c.steps) {
      if (step.what != kEvent) continue;
      std::string line = "at " + std::to_string(step.frame) + " key k\n";
      EXPECT_NE(all.find(line), std::string::npos) << c.what << ": lost " << line;
    }
  }
}

// Taking over writes where, and a check line of the picture shown there, which a replay then
// verifies (the end-to-end tests replay one); a check line already kept at that frame is enough.
TEST(TakenOver, WritesACommentAndTheCheckLineOfItsFrame) {
  struct Case {
    const char* what;
    std::optional<uint64_t> until;
    int kept_lines;  // of kSession
    std::string added;
  };
  const Case cases[] = {
      {"between check lines", 100, 7, "# taken over at frame 100\nat 100 check 00000000000000d1\n"},
      {"at a frame with input", 70, 7, "# taken over at frame 70\nat 70 check 00000000000000d1\n"},
      {"at a kept check line", 61, 6, "# taken over at frame 61\n"},
      {"where it stopped", std::nullopt, 9, "# taken over at frame 150\nat 150 check 00000000000000d1\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::string path = dir.file("s.txt");
    Write(path, kSession);
    std::string error;
    auto plan = pc::plan_resume(path, c.until, error);
    ASSERT_TRUE(plan) << error;
    auto recorder = pc::SessionRecorder::resume(path, plan->kept, error);
    ASSERT_TRUE(recorder) << error;
    EXPECT_EQ(Read(path), SessionLines(c.kept_lines)) << c.what << ": resuming writes nothing of its own";
    recorder->taken_over(plan->hand_over, 0xd1);
    EXPECT_EQ(Read(path), SessionLines(c.kept_lines) + c.added) << c.what;
    EXPECT_TRUE(pc::parse_script(Read(path), path, error)) << c.what << ": " << error;
  }
}

// ---- Where sessions are kept -----------------------------------------------------------------------

// A run that never plays (no display, a usage text) leaves no session for --resume to take.
TEST(NewSession, IsWrittenOnlyFromItsFirstLineOfPlay) {
  struct Case {
    const char* what;
    bool event;  // else a check line
    std::string line;
  };
  const Case cases[] = {
      {"an event", true, "at 3 key x\n"},
      {"a check line", false, "at 3 check 00000000000000e1\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::string folder = dir.file("state/prog/sessions");
    std::string error;
    auto recorder = pc::SessionRecorder::create_in_folder(folder, "heading", {"/rH"}, 7, error);
    ASSERT_TRUE(recorder) << error;
    EXPECT_TRUE(fs::is_directory(folder));
    recorder->comment("before play");
    auto script = recorder->go_back(0, error);
    ASSERT_TRUE(script) << error;
    EXPECT_EQ(script->args, (std::vector<std::string>{"/rH"}));
    EXPECT_EQ(script->seed, 7);
    EXPECT_FALSE(recorder->has_file());
    EXPECT_EQ(FileNames(folder), std::vector<std::string>{}) << c.what;

    if (c.event) {
      recorder->event(Key(3, 'x'));
    } else {
      recorder->check(3, 0xe1);
    }
    EXPECT_TRUE(recorder->has_file());
    EXPECT_EQ(FileNames(folder), std::vector<std::string>{fs::path(recorder->path()).filename().string()}) << c.what;
    EXPECT_EQ(fs::path(recorder->path()).parent_path(), fs::path(folder));
    EXPECT_EQ(Read(recorder->path()), "# heading\narg /rH\nseed 7\n# before play\n" + c.line) << c.what;
  }

  // Nothing played, nothing kept.
  TempDir dir;
  std::string error;
  {
    auto recorder = pc::SessionRecorder::create_in_folder(dir.path(), "heading", {}, 7, error);
    ASSERT_TRUE(recorder) << error;
    recorder->comment("no play");
  }
  EXPECT_EQ(FileNames(dir.path()), std::vector<std::string>{});

  // Two sessions started within the same second get a file each.
  auto first = pc::SessionRecorder::create_in_folder(dir.path(), "first", {}, 1, error);
  auto second = pc::SessionRecorder::create_in_folder(dir.path(), "second", {}, 2, error);
  ASSERT_TRUE(first && second) << error;
  second->event(Key(1, 'b'));
  first->event(Key(1, 'a'));
  EXPECT_NE(first->path(), second->path());
  EXPECT_EQ(Read(first->path()), "# first\nseed 1\nat 1 key a\n");
  EXPECT_EQ(Read(second->path()), "# second\nseed 2\nat 1 key b\n");

  // A folder that cannot be made is said at the start.
  std::string blocked = dir.file("blocked");
  Write(blocked, "a file where the folder would be\n");
  EXPECT_FALSE(pc::SessionRecorder::create_in_folder(blocked + "/sessions", "h", {}, 1, error));
  EXPECT_EQ(error.rfind("cannot make the sessions folder " + blocked + "/sessions", 0), 0u) << error;
}

TEST(SessionFiles, ResumeTakesTheNewestSessionThatHoldsPlay) {
  const std::string empty = "# session\narg /bC\nseed 5\n";
  const std::string checked = "# session\nseed 5\nat 1 check 00000000000000a1\n";
  const std::string damaged = "seed 5\nat 5 key a\nat 4 key b\n";
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // name and text, the newest first
    std::optional<std::string> latest;
  };
  const Case cases[] = {
      {"an empty newer session is passed over", {{"b.txt", empty}, {"a.txt", kSession}}, "a.txt"},
      {"a damaged newer session is passed over", {{"b.txt", damaged}, {"c.txt", ""}, {"a.txt", kSession}}, "a.txt"},
      {"a check line is play", {{"b.txt", checked}, {"a.txt", kSession}}, "b.txt"},
      {"the newest, whatever its name", {{"a.txt", kSession}, {"b.txt", kSession}}, "a.txt"},
      {"no session with play", {{"b.txt", empty}, {"a.txt", damaged}}, std::nullopt},
  };
  for (const Case& c : cases) {
    TempDir dir;
    auto now = fs::file_time_type::clock::now();
    for (size_t i = 0; i < c.files.size(); ++i) {
      Write(dir.file(c.files[i].first), c.files[i].second);
      fs::last_write_time(dir.file(c.files[i].first), now - std::chrono::minutes(i));
    }
    std::optional<std::string> want;
    if (c.latest) want = dir.file(*c.latest);
    EXPECT_EQ(pc::latest_session_file(dir.path()), want) << c.what;
  }
}

// The flags of the descriptor this process holds open on `path`; nothing when it holds none.
std::optional<int> DescriptorFlags(const std::string& path) {
  fs::path want = fs::canonical(path);
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (fs::read_symlink(entry.path(), ec) != want || ec) continue;
    return fcntl(std::stoi(entry.path().filename().string()), F_GETFD);
  }
  return std::nullopt;
}

// A program the host starts (the program itself again, to go back in its session) inherits no
// session file.
TEST(SessionRecorder, HoldsItsFileCloseOnExec) {
  const char* const ways[] = {"--record", "a new session in the folder", "taken over", "gone back"};
  for (const char* way : ways) {
    TempDir dir;
    std::string path = dir.file("s.txt");
    std::string error;
    std::unique_ptr<pc::SessionRecorder> recorder;
    if (way == ways[0]) {
      recorder = pc::SessionRecorder::create(path, "h", {}, 1, error);
    } else if (way == ways[1]) {
      recorder = pc::SessionRecorder::create_in_folder(dir.path(), "h", {}, 1, error);
    } else if (way == ways[2]) {
      Write(path, kSession);
      recorder = pc::SessionRecorder::resume(path, SessionLines(6), error);
    } else {
      recorder = RecordSession(path);
      ASSERT_TRUE(recorder && recorder->go_back(65, error)) << error;
    }
    ASSERT_TRUE(recorder) << way << ": " << error;
    recorder->event(Key(200, 'x'));
    auto flags = DescriptorFlags(recorder->path());
    ASSERT_TRUE(flags) << way << ": the file is not held open";
    EXPECT_TRUE(*flags & FD_CLOEXEC) << way;
  }
}

TEST(SessionFiles, NewFilesAreNamedByTimeAndTheNewestIsTheLast) {
  TempDir dir;
  std::string folder = dir.file("state/prog/sessions");
  EXPECT_FALSE(pc::latest_session_file(folder));
  std::string error;
  std::vector<std::string> made;
  for (int i = 0; i < 4; ++i) {
    auto path = pc::new_session_file(folder, error);
    ASSERT_TRUE(path) << error;
    made.push_back(*path);
    // 2026-01-31-201502.txt, and -2, -3 ... within one second
    std::string name = fs::path(*path).filename().string();
    EXPECT_TRUE(name.size() >= 21 && name[4] == '-' && name[7] == '-' && name[10] == '-') << name;
    Write(*path, kSession);
  }
  // The file written last is the last session, whatever its name.
  auto past = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (size_t i = 0; i < made.size(); ++i) fs::last_write_time(made[i], past + std::chrono::minutes(i));
  fs::last_write_time(made[1], past + std::chrono::minutes(10));
  EXPECT_EQ(pc::latest_session_file(folder), made[1]);

  // Pruning keeps the newest sessions and leaves other files alone.
  Write(folder + "/notes.md", "not a session\n");
  pc::prune_session_files(folder, 2);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(folder)) left.push_back(entry.path().string());
  std::sort(left.begin(), left.end());
  std::vector<std::string> want = {made[1], made[3], folder + "/notes.md"};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(left, want);
}

TEST(UserDirs, ReadsThePicturesFolderAsTheFileWritesIt) {
  struct Case {
    const char* text;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/home/u/Bilder"},
      {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n  XDG_PICTURES_DIR=\"/srv/pics/\"\n", "/srv/pics"},
      {"XDG_PICTURES_DIR=\"$HOME/\"\n", "/home/u"},
      {"XDG_PICTURES_DIR=\"relative/pics\"\n", std::nullopt},
      {"XDG_PICTURES_DIR=\"$HOMEWORK/x\"\n", std::nullopt},
      {"XDG_PICTURES_DIR=\"$HOME/unclosed\n", std::nullopt},
      {"XDG_VIDEOS_DIR=\"$HOME/Videos\"\n", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(pc::user_dir_from(c.text, "XDG_PICTURES_DIR", "/home/u"), c.want) << c.text;
}

}  // namespace
