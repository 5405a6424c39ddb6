// The program's icon, for desktop menus: a red king of the three-dimensional board standing on
// a corner of the board, two squares by two in a frame of the board's wood, drawn afresh at
// each size so that small icons stay sharp.
#include <algorithm>
#include <cmath>

#include "tools/art/art.h"
#include "tools/art/materials.h"
#include "tools/art/noise.h"

namespace art {

using namespace materials;

RgbaImage icon(int size) {
  const double s = size;
  Canvas canvas(size, size);
  const Box all{0, 0, s, s};

  // The board: a tile with rounded corners, a little in from the edges, its frame lit from the
  // upper left like the board's.
  const double edge = s * 0.04, frame = s * 0.07, corner = s * 0.12;
  const double inner0 = edge + frame, inner1 = s - edge - frame, square = (inner1 - inner0) / 2;
  canvas.fill_soft(
      all,
      [&](double x, double y) {
        double d = std::max(std::abs(x - s / 2 - s * 0.015), std::abs(y - s / 2 - s * 0.02)) - (s / 2 - edge);
        return 0.45 * std::clamp(1.0 - d / (s * 0.03), 0.0, 1.0);
      },
      rgb8(0, 0, 0));
  canvas.fill(all, rounded_rect(edge, edge, s - edge, s - edge, corner), [&](double x, double y) {
    double g = wood_grain(x * 24 / s, y * 44 / s, 503);
    Rgb c = kFrameWood * (1.0 + 0.16 * g);
    double lift = ((s - x) + (s - y)) / (2 * s);  // brighter towards the upper left
    return c * (0.8 + 0.45 * lift);
  });
  canvas.fill(all, rect(inner0, inner0, inner1, inner1), [&](double x, double y) {
    int column = std::min(1, static_cast<int>((x - inner0) / square));
    int row = std::min(1, static_cast<int>((y - inner0) / square));
    double u = (x - inner0) / square - column, v = (y - inner0) / square - row;
    // The board's own squares at the game's scale, so the grain reads the same.
    return square_wood((row + column) % 2 == 1, row, column, u, v, 29);
  });

  // The king in the middle, as large as the tile allows: the piece's picture spans about 26
  // of its units across and 22 from the crown's tips to its shadow.
  const double scale = s / 34;
  paint_piece3d(canvas, s / 2 - 0.5 * scale, s / 2 + 3.0 * scale, scale, Side::Red, true);
  return canvas.resolve();
}

}  // namespace art
