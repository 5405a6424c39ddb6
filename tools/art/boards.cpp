// The two board pictures: the flat board seen from above, and the three-dimensional board
// whose squares are laid out under the slanted piece positions of the game.
#include <algorithm>
#include <cmath>

#include "tools/art/art.h"
#include "tools/art/geometry.h"
#include "tools/art/materials.h"
#include "tools/art/noise.h"
#include "tools/art/text.h"

namespace art {

using namespace materials;

Rgb square_wood(bool dark, int row, int column, double u, double v, double size) {
  bool along_x = (row + column) % 4 < 2;
  double along = (along_x ? u : v) * size, across = (along_x ? v : u) * size;
  uint32_t seed = 17u + static_cast<uint32_t>(row * 8 + column) * 31u;
  double grain = wood_grain(along + row * 13.0, across + column * 7.0, seed);
  Rgb base = dark ? kDarkWood : kLightWood;
  Rgb c = base * (1.0 + (dark ? 0.16 : 0.07) * grain);
  // Each square is a slightly raised tile: its upper and left edges catch the light.
  double edge = std::min({u, v, 1 - u, 1 - v}) * size;
  if (edge < 1.2) {
    double lift = (u < 0.5 && u <= v && u <= 1 - v) || (v < 0.5 && v < u && v <= 1 - u) ? 0.14 : -0.2;
    c = c * (1.0 + lift * (1.2 - edge) / 1.2);
  }
  return c;
}

RgbaImage flat_board() {
  using namespace geometry;
  Canvas canvas(kFlatBoardSize, kFlatBoardSize);
  canvas.fill({0, 0, double(kFlatBoardSize), double(kFlatBoardSize)}, rect(0, 0, kFlatBoardSize, kFlatBoardSize),
              [](double x, double y) {
                int column = std::min(7, static_cast<int>(x / SQUARE_SIZE)),
                    row = std::min(7, static_cast<int>(y / SQUARE_SIZE));
                double u = x / SQUARE_SIZE - column, v = y / SQUARE_SIZE - row;
                return square_wood(playable(row, column), row, column, u, v, SQUARE_SIZE);
              });
  return canvas.resolve();
}

namespace {

// The three-dimensional board, in picture coordinates (page minus (5, 5)).
//
// A piece on row i, playable square j stands at the centre of its square, (square3d_cx(i, j),
// square3d_cy(i)). Rows are ROW3D_DEPTH deep and square3dwidth(i) wide, so across a row the
// column lines lie at a fixed spacing that grows with depth like a perspective view; even rows
// sit EVEN_ROW3D_SHIFT pixels right of their odd neighbours rather than one square width, so each
// row has its own family of column lines. The frame's sides are the straight lines that the outer edges of the odd
// rows' first and the even rows' last squares follow; the end squares that these leave are 18 wide.
struct Board3d {
  static constexpr double kOx = BOARD3D_X, kOy = BOARD3D_Y;
  // Square width at height y (continuous across rows, square3dwidth(i) at row i's middle).
  static double width_at(double y) { return SQUARE3D_WIDTH + (y - row_mid(0)) / ROW3D_DEPTH; }
  static double row_mid(int i) { return geometry::square3d_cy(i) - kOy; }
  static double top() { return row_mid(0) - ROW3D_DEPTH / 2; }
  static double bottom() { return row_mid(7) + ROW3D_DEPTH / 2; }
  // Left edge of column k (0..8) in a row of the given parity, at height y.
  static double column_line(bool even_row, int k, double y) {
    double w = width_at(y);
    return even_row ? PIECE3D_X + EVEN_ROW3D_SHIFT + geometry::kPiece3dCx - kOx + w * (k - 5.5)
                    : PIECE3D_X + geometry::kPiece3dCx - kOx + w * (k - 4.5);
  }
  static double left_edge(double y) { return column_line(false, 0, y); }
  static double right_edge(double y) { return column_line(true, 8, y); }
};

}  // namespace

RgbaImage board3d() {
  using namespace geometry;
  const int w = 252, h = 240;
  Canvas canvas(w, h);
  const double top = Board3d::top(), bottom = Board3d::bottom();
  const double frame = 7;      // border width at the board's top, growing towards the viewer
  const double thickness = 9;  // front edge of the board

  // Backdrop: the background colour at the edges, a dim pool of light round the board.
  canvas.fill({0, 0, double(w), double(h)}, rect(0, 0, w, h), [&](double x, double y) {
    double dx = (x - 118) / 150, dy = (y - 140) / 110;
    double glow = std::clamp(1.0 - std::sqrt(dx * dx + dy * dy), 0.0, 1.0);
    double fade = std::min({x / 24.0, (w - x) / 24.0, 1.0});
    return mix(kBackground, rgb8(40, 34, 46), glow * glow * std::clamp(fade, 0.0, 1.0));
  });

  // The game's name over the board, where the view is empty.
  TextStyle name_style{font8x14(), 2.0, 1.8, true, 1.0};
  const std::string name = "VELKARAN";
  double name_x = (Board3d::left_edge(top) + Board3d::right_edge(top)) / 2 - text_width(name, name_style) / 2;
  paint_text(canvas, name, name_style, name_x, 22, gold_letters(22, 14 * name_style.scale_y), 1.0, 2.0);

  // Board slab with its frame: a trapezoid a little larger than the squares.
  auto frame_left = [&](double y) { return Board3d::left_edge(y) - frame * Board3d::width_at(y) / 18; };
  auto frame_right = [&](double y) { return Board3d::right_edge(y) + frame * Board3d::width_at(y) / 18; };
  const double ftop = top - frame * 0.75, fbottom = bottom + frame * 0.9;
  Region slab = [&](double x, double y) {
    return y >= ftop && y < fbottom && x >= frame_left(y) && x < frame_right(y);
  };
  Region front = [&](double x, double y) {
    return y >= fbottom && y < fbottom + thickness && x >= frame_left(fbottom) && x < frame_right(fbottom);
  };
  // Shadow of the board on the table.
  canvas.fill_soft(
      {0, 0, double(w), double(h)},
      [&](double x, double y) {
        double cy = std::clamp(y, ftop + 6, fbottom + thickness + 2);
        double l = frame_left(cy) + 3, r = frame_right(cy) + 6;
        double d = std::max({l - x, x - r, y - (fbottom + thickness + 3), ftop + 6 - y, 0.0});
        return 0.6 * std::clamp(1.0 - d / 7, 0.0, 1.0);
      },
      rgb8(0, 0, 0));
  canvas.fill({0, 0, double(w), double(h)}, front, [&](double x, double y) {
    double g = wood_grain(x * 1.0, (y - fbottom) * 2.0, 501);
    return kFrameWood * (0.62 + 0.06 * g) * (1.0 - 0.25 * (y - fbottom) / thickness);
  });
  canvas.fill({0, 0, double(w), double(h)}, slab, [&](double x, double y) {
    double g = wood_grain(x * 0.8, y * 1.4, 502);
    Rgb c = kFrameWood * (1.0 + 0.16 * g);
    // Bevel: the outer rim catches the light along the far edge and the left side.
    if (y < ftop + 1.2) c = c * 1.35;
    if (x < frame_left(y) + 1.2) c = c * 1.2;
    if (x > frame_right(y) - 1.2) c = c * 0.75;
    if (y > fbottom - 1.2) c = c * 1.15;
    return c;
  });
  // The squares.
  Region squares = [&](double x, double y) {
    return y >= top && y < bottom && x >= Board3d::left_edge(y) && x < Board3d::right_edge(y);
  };
  canvas.fill({0, 0, double(w), double(h)}, squares, [&](double x, double y) {
    int row = std::clamp(static_cast<int>((y - top) / ROW3D_DEPTH), 0, 7);
    bool even = row % 2 == 0;
    int column = 0;
    while (column < 7 && x >= Board3d::column_line(even, column + 1, y)) ++column;
    double left = std::max(Board3d::column_line(even, column, y), Board3d::left_edge(y));
    double right = std::min(Board3d::column_line(even, column + 1, y), Board3d::right_edge(y));
    double u = (x - left) / (right - left);
    double v = (y - (top + row * ROW3D_DEPTH)) / ROW3D_DEPTH;
    Rgb c = square_wood(playable(row, column), row, column, u, v, 24);
    // Farther rows are a little dimmer.
    return c * (0.86 + 0.14 * (y - top) / (bottom - top));
  });
  return canvas.resolve();
}

}  // namespace art
