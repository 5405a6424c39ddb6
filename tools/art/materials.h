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
enum SharedColour {
  kOutline = 1,
  kDarkGrey,
  kGrey,
  kLightGrey,
  kPaleGrey,
  kWhite,
  kDarkGoldShade,
  kGoldShade,
  kLightGoldShade,
  kPaleGoldShade,
  kDarkRedShade,
  kRedShade,
  kLightRedShade,
  kDarkWoodShade,
  kWoodShade,
};
constexpr int kSharedFirst = kOutline, kSharedLast = kWoodShade;
constexpr Rgb kSharedColours[kSharedLast - kSharedFirst + 1] = {
    rgb8(6, 6, 8),       rgb8(52, 52, 60),  rgb8(104, 104, 114), rgb8(164, 164, 172), rgb8(214, 214, 220),
    rgb8(255, 255, 255), rgb8(110, 62, 12), rgb8(200, 140, 36),  rgb8(248, 204, 84),  rgb8(255, 244, 180),
    rgb8(120, 14, 12),   rgb8(212, 36, 30), rgb8(255, 120, 100), rgb8(82, 48, 24),    rgb8(150, 96, 52),
};
constexpr Rgb shared(SharedColour c) { return kSharedColours[c - kSharedFirst]; }

}  // namespace art::materials
