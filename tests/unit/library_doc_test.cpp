// The modes table of docs/library.md against the model: each row's size, pages, refresh, double
// scan and split screen as a program finds them when it sets that mode.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "modex/xmain.h"
#include "platform/machine.h"

namespace {

struct ModeRow {
  int mode;
  std::string name;
  int width, height, pages;
  double refresh;
  bool twice, adjustable;
  std::string text;
};

// The rows of the table under "## Modes".
std::vector<ModeRow> ReadModesTable() {
  std::ifstream in(LIBRARY_DOC);
  EXPECT_TRUE(in) << "cannot read " << LIBRARY_DOC;
  const std::regex row_pattern(
      R"(\| (\d+) \| `(\w+)` \| (\d+) × (\d+) \| (\d) \| (\d+\.\d\d) Hz \| (yes|no) \| (yes|no) \|)");
  std::vector<ModeRow> rows;
  bool in_section = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("## ", 0) == 0) in_section = line == "## Modes";
    std::smatch m;
    if (!in_section || !std::regex_match(line, m, row_pattern)) continue;
    rows.push_back({std::stoi(m[1]), m[2], std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[5]), std::stod(m[6]),
                    m[7] == "yes", m[8] == "yes", line});
  }
  return rows;
}

// Whole screens of the mode that a page scheme gives at a logical width equal to the screen's.
int PagesOfMode(int mode) {
  x_set_mode(mode, 0);
  int height = ScrnPhysicalHeight;
  x_set_tripplebuffer(height);
  if (ScrnLogicalHeight >= height) return 3;
  x_set_mode(mode, 0);
  x_set_doublebuffer(height);
  return ScrnLogicalHeight >= height ? 2 : 1;
}

// Retraces counted over model time.
double MeasuredRefresh(pc::Machine& machine) {
  x_wait_vsync();
  pc::Nanos start = machine.now();
  const int frames = 200;
  for (int i = 0; i < frames; ++i) x_wait_vsync();
  return frames / ((machine.now() - start) * 1e-9);
}

TEST(LibraryDoc, ModesTableIsWhatTheModelShows) {
  const char* names[14] = {"X320Y200", "X320Y240", "X360Y200", "X360Y240", "X376Y282", "X320Y400", "X320Y480",
                           "X360Y400", "X360Y480", "X360Y360", "X376Y308", "X376Y564", "X256Y200", "X256Y240"};
  std::vector<ModeRow> rows = ReadModesTable();
  ASSERT_EQ(rows.size(), 14u) << "the table should list the fourteen modes";
  for (size_t i = 0; i < rows.size(); ++i) {
    const ModeRow& row = rows[i];
    SCOPED_TRACE(row.text);
    pc::Machine machine;
    pc::MachineScope scope(machine);
    ASSERT_EQ(row.mode, int(i)) << "rows in mode order";
    EXPECT_EQ(row.name, names[i]);

    ASSERT_EQ(x_set_mode(row.mode, 0), 0);
    pc::IndexedFrame frame = machine.vga().scan_out();
    EXPECT_EQ(frame.width, row.width);
    EXPECT_EQ(frame.height, row.height);
    EXPECT_EQ(machine.vga().timing().v_display_lines == 2 * frame.height, row.twice);
    EXPECT_NEAR(MeasuredRefresh(machine), row.refresh, 0.005);

    // Moving the split line down after setting it is taken or refused.
    x_set_splitscreen(row.height / 2);
    x_adjust_splitscreen(row.height / 2 + 10);
    EXPECT_EQ(ErrorValue == 0, row.adjustable);

    EXPECT_EQ(PagesOfMode(row.mode), row.pages);
  }
}

}  // namespace
