// Sessions kept as scripts: the digest of check lines, taking a script over at a frame, writing
// it on, the hand-over between two runs, where the files go.
#include <gtest/gtest.h>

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

TEST(Takeover, ReadsBackWhatIsWrittenAndRefusesTheRest) {
  pc::Takeover t;
  t.until = 1234;
  t.speed = 0.25;
  t.x = -20;
  t.y = 30;
  t.w = 960;
  t.h = 720;
  t.fullscreen = true;
  std::string text = pc::format_takeover(t);
  EXPECT_EQ(text, "until=1234 speed=0.25 x=-20 y=30 w=960 h=720 full=1");
  auto back = pc::parse_takeover(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(pc::format_takeover(*back), text);

  const char* bad[] = {
      "",
      "until=5",
      "until=5 speed=1 x=0 y=0 w=640 h=480 full=0 more",
      "until=5 speed=9 x=0 y=0 w=640 h=480 full=0",
      "until=5 speed=1 x=0 y=0 w=-640 h=480 full=0",
      "until=5 speed=1 x=0 y=0 w=640 h=99999999 full=0",
      "until=5 speed=1 x=0 y=0 w=640 h=480 full=2",
      "until=99999999999 speed=1 x=0 y=0 w=640 h=480 full=0",
  };
  for (const char* b : bad) EXPECT_FALSE(pc::parse_takeover(b)) << b;
}

// Going back starts the program again with the options that are not the session's own.
TEST(Takeover, StartsTheProgramAgainWithTheSessionsScript) {
  pc::HostOptions options;
  options.frames_dir = "/home/ann/frames";  // "--frames=frames", resolved before the folder changed
  const std::vector<std::string> command_line = {"./velkaran",
                                                 "/bC",
                                                 "--record=s.txt",
                                                 "--seed=5",
                                                 "--speed=2",
                                                 "--frames=frames",
                                                 "--resume",
                                                 "--resume=x.txt",
                                                 "--frame-select=1",
                                                 "--system-pointer",
                                                 "/d4"};
  std::vector<std::string> want = {"./velkaran",       "/bC", "--frames=/home/ann/frames", "--frame-select=1",
                                   "--system-pointer", "/d4", "--resume=/state/s.txt"};
  EXPECT_EQ(pc::takeover_command(command_line, options, "/state/s.txt"), want);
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
