// Where a program's data file is looked for: the folder the variable names and nothing else;
// otherwise the current folder, then the data folder of an installed program, found from the
// program's own path; and the line that names them when the file is nowhere.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/host/program_info.h"

namespace {

namespace fs = std::filesystem;

// The fourth value is the folder the program sits in below its install prefix and the fifth is the
// data folder below that same prefix. For example, /opt/game/games/game loses games/game, leaving
// the prefix /opt/game, and gives /opt/game/share/games/game.
const pc::ProgramInfo kGame = {"1.2.3", "game.dat", "GAME_DATA", "games", "share/games/game"};

// Each folder becomes "path (why)", joined by " | ", so the expected strings in the cases compare
// whole search lists in order. An empty list gives "".
std::string Describe(const std::vector<pc::DataFolder>& folders) {
  std::string text;
  for (const pc::DataFolder& f : folders) text += (text.empty() ? "" : " | ") + f.path + " (" + f.why + ")";
  return text;
}

TEST(DataFolders, AreLookedForInTheirOrder) {
  // The current folder passed in is always /home/ann. Paths are normalized before matching, so
  // /usr/./lib/../games/game ends in games/game under /usr.
  struct Case {
    const char* what;
    // An empty string behaves as unset, as the "variable set but empty" case shows.
    const char* variable;  // null: unset
    const char* program;
    std::string folders;
  };
  // A program folder must match whole path steps: mygames does not end in the step games. A build
  // folder yields only the current folder.
  const Case cases[] = {
      {"installed under /usr", nullptr, "/usr/games/game",
       "/home/ann (the current folder) | /usr/share/games/game (the installed data folder)"},
      {"installed under /opt/game", nullptr, "/opt/game/games/game",
       "/home/ann (the current folder) | /opt/game/share/games/game (the installed data folder)"},
      {"staged install", nullptr, "/tmp/stage/usr/local/games/game",
       "/home/ann (the current folder) | /tmp/stage/usr/local/share/games/game (the installed data folder)"},
      {"prefix /", nullptr, "/games/game",
       "/home/ann (the current folder) | /share/games/game (the installed data folder)"},
      {"path with . and ..", nullptr, "/usr/./lib/../games/game",
       "/home/ann (the current folder) | /usr/share/games/game (the installed data folder)"},
      {"build folder", nullptr, "/home/ann/src/build/release/game", "/home/ann (the current folder)"},
      {"folder merely ending in games", nullptr, "/home/ann/mygames/game", "/home/ann (the current folder)"},
      {"program path unknown", nullptr, "", "/home/ann (the current folder)"},
      {"variable: absolute", "/srv/data", "/usr/games/game", "/srv/data (GAME_DATA)"},
      {"variable: relative to the current folder", "data/../assets/", "/usr/games/game",
       "/home/ann/assets (GAME_DATA)"},
      {"variable: the current folder", ".", "/usr/games/game", "/home/ann (GAME_DATA)"},
      {"variable set but empty", "", "/usr/games/game",
       "/home/ann (the current folder) | /usr/share/games/game (the installed data folder)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Describe(pc::data_folders(kGame, c.variable, "/home/ann", c.program)), c.folders) << c.what;
  }
}

// Here the program folder has three steps, lib/deep/bin. /usr/lib/other/bin/deep differs in the
// middle step, and /bin/deep has too few steps, so neither gives an installed folder.
TEST(DataFolders, FollowTheProgramsOwnLayout) {
  // A program folder of several steps must match each of them.
  const pc::ProgramInfo deep = {"1", "d.dat", "", "lib/deep/bin", "share/deep"};
  // The empty variable name means there is no variable, so "/ignored" is not consulted.
  EXPECT_EQ(Describe(pc::data_folders(deep, "/ignored", "/w", "/usr/lib/deep/bin/deep")),
            "/w (the current folder) | /usr/share/deep (the installed data folder)")
      << "a program without a variable ignores its value";
  EXPECT_EQ(Describe(pc::data_folders(deep, nullptr, "/w", "/usr/lib/other/bin/deep")), "/w (the current folder)");
  EXPECT_EQ(Describe(pc::data_folders(deep, nullptr, "/w", "/bin/deep")), "/w (the current folder)");

  const pc::ProgramInfo none = {"1", "", "NONE_DATA", "games", ""};
  // An empty data file name yields no folders at all, even with the variable set.
  EXPECT_TRUE(pc::data_folders(none, "/x", "/w", "/usr/games/none").empty()) << "a program with no data file";
}

// Real folders: the first that holds the file as a regular file is where the program starts;
// found nowhere, the program starts in the variable's folder if it named one, else stays.
class FindData : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps concurrent runs apart. remove_all clears what an earlier run left.
    root_ = fs::temp_directory_path() / ("program_info_test." + std::to_string(getpid()));
    fs::remove_all(root_);
    // "cwd-with-folder/game.dat" is created as a directory, so a name match alone must not count
    // as finding the file.
    for (const char* folder : {"cwd", "installed", "named", "empty", "cwd-with-folder/game.dat"}) {
      fs::create_directories(root_ / folder);
    }
    std::ofstream(root_ / "installed/game.dat") << "data";
    std::ofstream(root_ / "named/game.dat") << "data";
  }
  void TearDown() override { fs::remove_all(root_); }

  // The folder's why is its own name. The third value marks it as the variable's folder, which
  // changes where the program starts when nothing is found.
  pc::DataFolder Folder(const char* name, bool named = false) { return {(root_ / name).string(), name, named}; }
  std::string Path(const char* name) { return (root_ / name).string(); }

  fs::path root_;
};

TEST_F(FindData, StartsWhereTheFileIsFound) {
  pc::DataSearch search = pc::find_data(kGame, {Folder("cwd"), Folder("installed")});
  EXPECT_EQ(search.found, Path("installed"));
  EXPECT_EQ(search.start_in, Path("installed"));
  // Both folders are recorded as looked in.
  EXPECT_EQ(search.looked_in.size(), 2u);

  search = pc::find_data(kGame, {Folder("named", true)});
  EXPECT_EQ(search.found, Path("named"));
  EXPECT_EQ(search.start_in, Path("named"));
}

TEST_F(FindData, AFolderOfTheFilesNameIsNotTheFile) {
  pc::DataSearch search = pc::find_data(kGame, {Folder("cwd-with-folder"), Folder("empty")});
  EXPECT_FALSE(search.found);
  EXPECT_FALSE(search.start_in) << "found nowhere without the variable: the program stays where it is";
  // Every folder looked in is listed with its why, joined by " or ". The hint naming GAME_DATA
  // appears only because the variable named no folder; compare the message below.
  EXPECT_EQ(pc::data_not_found_message(kGame, search), "game.dat not found in " + Path("cwd-with-folder") +
                                                           " (cwd-with-folder) or " + Path("empty") +
                                                           " (empty); GAME_DATA can name its folder");
}

TEST_F(FindData, TheVariablesFolderIsTheOnlyPlace) {
  pc::DataSearch search = pc::find_data(kGame, {Folder("empty", true)});
  EXPECT_FALSE(search.found);
  EXPECT_EQ(search.start_in, Path("empty")) << "the program looks there, not in the folder it was started in";
  EXPECT_EQ(pc::data_not_found_message(kGame, search), "game.dat not found in " + Path("empty") + " (empty)");

  // start_in takes the variable's folder even when that folder does not exist.
  search = pc::find_data(kGame, {Folder("missing", true)});
  EXPECT_FALSE(search.found);
  EXPECT_EQ(search.start_in, Path("missing"));
}

}  // namespace
