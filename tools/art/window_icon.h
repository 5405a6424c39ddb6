// The picture a desktop shows for the game's window: a red king of the three-dimensional board,
// on a transparent ground.
#pragma once

#include "tools/art/image.h"

namespace art {

constexpr int kWindowIconSize = 64;
RgbaImage window_icon();  // kWindowIconSize x kWindowIconSize

}  // namespace art
