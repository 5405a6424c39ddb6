#include "tools/art/window_icon.h"

#include "tools/art/art.h"

namespace art {

RgbaImage window_icon() {
  // The piece of the board at twice its size: 52 pixels wide with its shadow, 58 high with its
  // crown, standing a little low so that the crown has room.
  Canvas canvas(kWindowIconSize, kWindowIconSize);
  paint_piece3d(canvas, 31, 43, 2.0, Side::Red, true);
  return canvas.resolve();
}

}  // namespace art
