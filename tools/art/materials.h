// The colours of the game's things, shared by the pictures that show them.
#pragma once

#include "tools/art/image.h"

namespace art::materials {

// Colour 0 of every palette: the screen around the board and the see-through colour of sprites.
// A deep blue-black that frames the warm wood.
constexpr Rgb kBackground = rgb8(10, 12, 26);

constexpr Rgb kRedPiece = rgb8(206, 30, 26);
constexpr Rgb kBlackPiece = rgb8(34, 34, 42);
constexpr Rgb kGold = rgb8(236, 178, 52);
constexpr Rgb kGoldDark = rgb8(120, 70, 12);
constexpr Rgb kGoldLight = rgb8(255, 238, 150);

// Board wood: pale maple for the light squares, walnut for the playable ones.
constexpr Rgb kLightWood = rgb8(222, 186, 132);
constexpr Rgb kDarkWood = rgb8(122, 70, 38);
constexpr Rgb kFrameWood = rgb8(92, 48, 24);

// Colours that every palette holds at the same index, so the pointer drawn over the title
// screen and over the board looks the same.
constexpr int kSharedFirst = 1, kSharedLast = 15;
constexpr Rgb kShared[kSharedLast - kSharedFirst + 1] = {
    rgb8(6, 6, 8),       // 1 outline
    rgb8(52, 52, 60),    // 2 dark grey
    rgb8(104, 104, 114), // 3 grey
    rgb8(164, 164, 172), // 4 light grey
    rgb8(214, 214, 220), // 5 pale grey
    rgb8(255, 255, 255), // 6 white
    rgb8(110, 62, 12),   // 7 dark gold
    rgb8(200, 140, 36),  // 8 gold
    rgb8(248, 204, 84),  // 9 light gold
    rgb8(255, 244, 180), // 10 pale gold
    rgb8(120, 14, 12),   // 11 dark red
    rgb8(212, 36, 30),   // 12 red
    rgb8(255, 120, 100), // 13 light red
    rgb8(82, 48, 24),    // 14 dark wood
    rgb8(150, 96, 52),   // 15 wood
};

}  // namespace art::materials
