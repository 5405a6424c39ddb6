// docs/library.md against what it describes: its modes table against the model (each row's
// size, pages, refresh, double scan and split screen as a program finds them when it sets that
// mode), and its text against the headers a program may include (every name they declare).
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "modex/xmain.h"
#include "platform/pc/machine.h"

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

// The names a header declares at namespace scope: functions, variables, constants, types.
// Comments, preprocessor lines, and everything inside braces (class members, function bodies,
// helper namespaces) are left out.
std::vector<std::string> DeclaredNames(const std::string& path) {
  std::ifstream in(path);
  EXPECT_TRUE(in) << "cannot read " << path;
  std::string text;
  for (std::string line; std::getline(in, line);) {
    line = line.substr(0, line.find("//"));
    if (line.rfind("#", 0) == 0) continue;
    text += line + " ";
  }
  const std::regex identifier(R"([A-Za-z_]\w*)");
  auto last_identifier = [&](const std::string& part) {
    std::string name;
    for (std::sregex_iterator it(part.begin(), part.end(), identifier), end; it != end; ++it) name = it->str();
    return name;
  };
  std::vector<std::string> names;
  std::string statement;
  int depth = 0;
  for (char c : text) {
    if (depth > 0) {
      depth += c == '{' ? 1 : c == '}' ? -1 : 0;
      continue;
    }
    if (c != ';' && c != '{') {
      statement += c;
      continue;
    }
    if (c == '{') depth = 1;
    std::smatch m;
    std::string head = std::regex_replace(statement, std::regex(R"(\[[^\]]*\])"), "");  // array bounds
    statement.clear();
    if (std::regex_search(head, m, std::regex(R"(^\s*namespace\b)"))) continue;
    if (std::regex_search(head, m, std::regex(R"(^\s*(?:struct|class|union)\s+(\w+))"))) {
      names.push_back(m[1]);
    } else if (std::regex_search(head, m, std::regex(R"(^\s*using\s+(\w+)\s*=)"))) {
      names.push_back(m[1]);
    } else if (std::regex_search(head, m, std::regex(R"(^\s*typedef\b)"))) {
      names.push_back(last_identifier(head));
    } else if (std::regex_search(head, m, std::regex(R"(^\s*extern\b)"))) {
      std::istringstream parts(head);
      for (std::string part; std::getline(parts, part, ',');) names.push_back(last_identifier(part));
    } else if (size_t bracket = head.find('('), equals = head.find('='); equals < bracket) {
      names.push_back(last_identifier(head.substr(0, equals)));
    } else if (bracket != std::string::npos) {
      names.push_back(last_identifier(head.substr(0, bracket)));
    }
  }
  return names;
}

TEST(LibraryDoc, NamesEveryDeclarationOfTheHeadersAProgramIncludes) {
  std::ifstream in(LIBRARY_DOC);
  std::stringstream doc;
  doc << in.rdbuf();
  const std::string text = doc.str();
  std::istringstream headers(KIT_HEADERS);
  int count = 0;
  for (std::string header; std::getline(headers, header, ',');) {
    for (const std::string& name : DeclaredNames(SOURCE_DIR "/" + header)) {
      ++count;
      EXPECT_TRUE(std::regex_search(text, std::regex("(^|[^\\w])" + name + "([^\\w]|$)")))
          << header << " declares " << name << ", which the reference does not name";
    }
  }
  // The headers of the graphics library alone declare well over a hundred names.
  EXPECT_GT(count, 150);
}

}  // namespace
