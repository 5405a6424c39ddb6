// The layers of the source tree: what each folder may include, as its README states it.
//
// The DOS-side folders form a chain - graphics library (modex/), mouse/, screens/, game/ - in
// which each includes only what lies below it, reaches platform/ only through platform/dos.h,
// and uses nothing but the standard library besides; rules/ stands alone. Each folder's README
// carries its rule as the sentence this test builds, so the two cannot drift apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kSource = SOURCE_DIR;

struct FolderRule {
  std::string folder;                    // "screens/"
  std::vector<std::string> may_include;  // quoted includes: a folder ("modex/") or one header
  bool system_headers;                   // angle includes beyond the standard library allowed
};

// clang-format off
const FolderRule kRules[] = {
    {"rules/",    {"rules/"},                                                          false},
    {"modex/",    {"modex/", "platform/dos.h"},                                        false},
    {"mouse/",    {"mouse/", "modex/", "platform/dos.h"},                              false},
    {"screens/",  {"screens/", "mouse/", "modex/", "rules/", "platform/dos.h"},        false},
    {"game/",     {"game/", "screens/", "mouse/", "modex/", "rules/", "platform/dos.h"}, false},
    {"examples/", {"examples/", "mouse/", "modex/", "platform/dos.h"},                 false},
    // The model of the PC knows nothing of the hosts; the hosts' shared parts know no host.
    {"platform/pc/",      {"platform/pc/", "platform/dos.h"},                                          true},
    {"platform/host/",    {"platform/host/", "platform/pc/", "platform/dos.h"},                        true},
    {"platform/window/",  {"platform/window/", "platform/host/", "platform/pc/", "platform/dos.h"},    true},
    {"platform/browser/", {"platform/browser/", "platform/host/", "platform/pc/", "platform/dos.h"},   true},
};

// System libraries that one folder alone may include, anywhere in the tree: the window's
// display libraries and the browser's compiler runtime.
struct ConfinedLibrary {
  std::string name;                     // as the README names it
  std::vector<std::string> prefixes;    // of the header names
  std::string folder;
  // Tests and benchmarks that talk to the X server as other clients do may include X11 too.
  bool tests_may_include;
};
const ConfinedLibrary kConfined[] = {
    {"SDL",        {"SDL"},        "platform/window/",  false},
    {"X11",        {"X11/"},       "platform/window/",  true},
    {"Emscripten", {"emscripten"}, "platform/browser/", false},
};
// clang-format on

const char* const kWholeTree[] = {"rules/",    "modex/",    "mouse/", "screens/", "game/",
                                  "examples/", "platform/", "tools/", "tests/",   "bench/"};

std::string rule_sentence(const FolderRule& rule) {
  std::string list;
  for (size_t i = 0; i < rule.may_include.size(); ++i) list += (i ? ", " : "") + rule.may_include[i];
  return "Include rule: " + rule.folder + " includes only " + list +
         (rule.system_headers ? " and system headers." : " and the standard library.");
}

std::string confined_sentence(const ConfinedLibrary& library) {
  return "Include rule: only " + library.folder + " includes " + library.name + ".";
}

struct Include {
  std::string file;  // relative to the source folder
  int line;
  std::string header;
  bool angle;
};

std::vector<Include> includes_in(const std::string& folder) {
  static const std::regex directive(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  std::vector<Include> found;
  for (const auto& entry : fs::recursive_directory_iterator(kSource / folder)) {
    std::string extension = entry.path().extension().string();
    if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h" && extension != ".c")) continue;
    std::ifstream in(entry.path());
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
      ++number;
      std::smatch m;
      if (std::regex_search(text, m, directive)) {
        found.push_back({fs::relative(entry.path(), kSource).generic_string(), number, m[2], m[1] == "<"});
      }
    }
  }
  return found;
}

bool allowed(const FolderRule& rule, const Include& include) {
  if (include.angle) {
    // The standard library's headers have a bare name: <cstdint>, <string_view>.
    if (rule.system_headers) return true;
    return std::all_of(include.header.begin(), include.header.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || c == '_'; });
  }
  for (const std::string& may : rule.may_include) {
    bool is_folder = may.back() == '/';
    if (is_folder ? include.header.rfind(may, 0) == 0 : include.header == may) return true;
  }
  return false;
}

// Line breaks and runs of spaces in the README count as one space.
std::string readme_text(const std::string& folder) {
  std::ifstream in(kSource / folder / "README.md");
  std::stringstream buffer;
  buffer << in.rdbuf();
  return std::regex_replace(buffer.str(), std::regex(R"(\s+)"), " ");
}

std::string listing(const std::vector<Include>& includes) {
  std::string out;
  for (const Include& i : includes) {
    out += "  " + i.file + ":" + std::to_string(i.line) + " includes " + (i.angle ? "<" : "\"") + i.header +
           (i.angle ? ">" : "\"") + "\n";
  }
  return out;
}

TEST(IncludeRules, EachFolderIncludesOnlyWhatItsReadmeAllows) {
  for (const FolderRule& rule : kRules) {
    SCOPED_TRACE(rule.folder);
    std::vector<Include> includes = includes_in(rule.folder);
    ASSERT_FALSE(includes.empty()) << "no source files with includes found in " << (kSource / rule.folder);
    std::vector<Include> broken;
    for (const Include& include : includes) {
      if (!allowed(rule, include)) broken.push_back(include);
    }
    EXPECT_TRUE(broken.empty()) << rule_sentence(rule) << " But:\n" << listing(broken);
  }
}

TEST(IncludeRules, DisplayAndBrowserLibrariesStayInTheirHosts) {
  for (const ConfinedLibrary& library : kConfined) {
    SCOPED_TRACE(library.name);
    std::vector<Include> broken;
    int files_inside = 0;
    for (const char* folder : kWholeTree) {
      if (library.tests_may_include && (std::string(folder) == "tests/" || std::string(folder) == "bench/")) continue;
      for (const Include& include : includes_in(folder)) {
        bool names_it = std::any_of(library.prefixes.begin(), library.prefixes.end(),
                                    [&](const std::string& p) { return include.header.rfind(p, 0) == 0; });
        if (!names_it) continue;
        if (include.file.rfind(library.folder, 0) == 0) {
          ++files_inside;
        } else {
          broken.push_back(include);
        }
      }
    }
    EXPECT_TRUE(broken.empty()) << confined_sentence(library) << " But:\n" << listing(broken);
    EXPECT_GT(files_inside, 0) << library.folder << " was not found including " << library.name
                               << ": is the source folder right?";
  }
}

TEST(IncludeRules, EachReadmeStatesItsRuleInTheseWords) {
  for (const FolderRule& rule : kRules) {
    EXPECT_TRUE(readme_text(rule.folder).find(rule_sentence(rule)) != std::string::npos)
        << rule.folder << "README.md does not say: " << rule_sentence(rule);
  }
  for (const ConfinedLibrary& library : kConfined) {
    EXPECT_TRUE(readme_text("platform/").find(confined_sentence(library)) != std::string::npos)
        << "platform/README.md does not say: " << confined_sentence(library);
  }
}

}  // namespace
