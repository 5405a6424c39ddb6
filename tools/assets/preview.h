// Pictures for people to look at: every member as PNG, and game screens composed in software
// with the game's own geometry.
#pragma once

#include <string>

#include "tools/assets/build.h"

namespace assets {

// Writes the previews into `dir`; false if a file cannot be written.
bool write_previews(const GameArt& game_art, const std::string& dir);

}  // namespace assets
