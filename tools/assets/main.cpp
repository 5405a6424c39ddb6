// The asset builder: draws the game's art and writes the archive the game loads.
//
//   velkaran_assets OUTPUT [--preview=DIR] [--icon=FILE]
//
// The archive comes out byte for byte the same on every run. --preview also writes every
// member as PNG, and game screens composed from them, into DIR; --icon the window's icon.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/art/window_icon.h"
#include "tools/assets/build.h"
#include "tools/assets/png_file.h"
#include "tools/assets/preview.h"

int main(int argc, char** argv) {
  std::string output, preview, icon;
  for (int k = 1; k < argc; ++k) {
    if (std::strncmp(argv[k], "--preview=", 10) == 0) {
      preview = argv[k] + 10;
    } else if (std::strncmp(argv[k], "--icon=", 7) == 0) {
      icon = argv[k] + 7;
    } else if (argv[k][0] != '-' && output.empty()) {
      output = argv[k];
    } else {
      std::fprintf(stderr, "usage: %s OUTPUT [--preview=DIR] [--icon=FILE]\n", argv[0]);
      return 2;
    }
  }
  if (output.empty()) {
    std::fprintf(stderr, "usage: %s OUTPUT [--preview=DIR] [--icon=FILE]\n", argv[0]);
    return 2;
  }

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
  if (!icon.empty() && !assets::write_rgba_png(icon, art::window_icon())) {
    std::fprintf(stderr, "velkaran_assets: cannot write the icon %s\n", icon.c_str());
    return 1;
  }
  if (!preview.empty() && !assets::write_previews(game_art, preview)) {
    std::fprintf(stderr, "velkaran_assets: cannot write the previews into %s\n", preview.c_str());
    return 1;
  }
  return 0;
}
