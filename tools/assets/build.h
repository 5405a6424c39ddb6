// Draws every picture, makes the three palettes and puts everything into the archive's members.
#pragma once

#include <string>
#include <vector>

#include "tools/art/image.h"
#include "tools/assets/formats.h"

namespace assets {

// Everything the archive holds, in palette indices.
struct GameArt {
  art::Palette title_palette, flat_palette, palette3d;
  art::Indexed title_picture;               // 320 x 240, cut into tiles for the archive
  std::vector<art::Indexed> title_choices;  // 9 of 40 x 40
  std::vector<art::Indexed> flat_pieces;    // 8 of 40 x 40: men, kings, figures, shadow
  std::vector<art::Indexed> pieces3d;       // 4 of 40 x 40
  std::vector<art::Indexed> small_pieces;   // 4 of 20 x 20
  std::vector<art::Indexed> pointers;       // 3 of 20 x 20
  art::Indexed highlight;                   // 40 x 40
  art::Indexed flat_board, board3d;
};

GameArt make_game_art();

// The title picture as 48 tiles of 40 x 40, row by row.
std::vector<art::Indexed> title_tiles(const art::Indexed& picture);

// The archive's members, in the order they are stored.
std::vector<Member> members(const GameArt& game_art);

}  // namespace assets
