// The asset builder: draws the game's art and writes the archive the game loads, and the
// program's icons.
//
//   velkaran_assets [OUTPUT] [--preview=DIR] [--icon=SIZE:FILE]...
//
// The archive comes out byte for byte the same on every run. --preview also writes every
// member as PNG, and game screens composed from them, into DIR. --icon writes the icon drawn
// at SIZE x SIZE pixels into FILE.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tools/art/art.h"
#include "tools/assets/build.h"
#include "tools/assets/png_file.h"
#include "tools/assets/preview.h"

namespace {

constexpr int kLargestIcon = 1024;

int usage(const char* program) {
  std::fprintf(stderr, "usage: %s [OUTPUT] [--preview=DIR] [--icon=SIZE:FILE]...\n", program);
  return 2;
}

// "SIZE:FILE", SIZE from 16 to kLargestIcon.
bool parse_icon(const char* text, std::pair<int, std::string>& icon) {
  char* end = nullptr;
  long size = std::strtol(text, &end, 10);
  if (end == text || *end != ':' || end[1] == '\0' || size < 16 || size > kLargestIcon) return false;
  icon = {static_cast<int>(size), end + 1};
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string output, preview;
  std::vector<std::pair<int, std::string>> icons;
  for (int k = 1; k < argc; ++k) {
    if (std::strncmp(argv[k], "--preview=", 10) == 0) {
      preview = argv[k] + 10;
    } else if (std::strncmp(argv[k], "--icon=", 7) == 0) {
      std::pair<int, std::string> icon;
      if (!parse_icon(argv[k] + 7, icon)) return usage(argv[0]);
      icons.push_back(icon);
    } else if (argv[k][0] != '-' && output.empty()) {
      output = argv[k];
    } else {
      return usage(argv[0]);
    }
  }
  if (output.empty() && (icons.empty() || !preview.empty())) return usage(argv[0]);

  for (const auto& [size, file] : icons) {
    if (!assets::write_png(file, art::icon(size))) {
      std::fprintf(stderr, "velkaran_assets: cannot write %s\n", file.c_str());
      return 1;
    }
  }
  if (output.empty()) return 0;

  assets::GameArt game_art = assets::make_game_art();
  assets::Bytes data = assets::archive(assets::members(game_art));

  // Written beside the target and renamed, so a build never leaves half an archive behind.
  std::string temporary = output + ".part";
  FILE* f = std::fopen(temporary.c_str(), "wb");
  if (f == nullptr || std::fwrite(data.data(), 1, data.size(), f) != data.size() || std::fclose(f) != 0 ||
      std::rename(temporary.c_str(), output.c_str()) != 0) {
    std::fprintf(stderr, "velkaran_assets: cannot write %s\n", output.c_str());
    return 1;
  }
  if (!preview.empty() && !assets::write_previews(game_art, preview)) {
    std::fprintf(stderr, "velkaran_assets: cannot write the previews into %s\n", preview.c_str());
    return 1;
  }
  return 0;
}
