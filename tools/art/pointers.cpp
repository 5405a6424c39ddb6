// The game's pointer (arrow, holding a piece, busy) and the highlight of the square under it.
// Pointers are crisp pixel art in the colours every palette shares; their hot spot is the
// top-left pixel, where the arrow's tip is.
#include <algorithm>
#include <cmath>

#include "tools/art/art.h"
#include "tools/art/geometry.h"
#include "tools/art/materials.h"

namespace art {

namespace {

using namespace materials;

// One sample a pixel, in the middle: every pixel is either in a shape or not.
constexpr int kCrisp = 1;

Region arrow_shape(double scale) {
  auto p = [&](double x, double y) { return std::pair<double, double>{x * scale, y * scale}; };
  return polygon({p(0, 0), p(0, 15.5), p(3.8, 11.8), p(6.6, 17.6), p(9.2, 16.5), p(6.6, 10.8), p(11.6, 10.8)});
}

void paint_arrow(Canvas& canvas, double scale) {
  Region arrow = arrow_shape(scale);
  Box all{0, 0, 20, 20};
  canvas.fill(all, grow(arrow, 1.0), shared(kOutline));
  // White body with a grey edge on the shaded side.
  canvas.fill(all, arrow, shared(kWhite));
  canvas.fill(all, subtract(arrow, translate(arrow, -1.0, -1.0)), shared(kLightGrey));
  canvas.fill(all, rect(0, 0, 1, 1), shared(kWhite));
}

}  // namespace

RgbaImage pointer(Pointer which) {
  Canvas canvas(20, 20, kCrisp);
  Box all{0, 0, 20, 20};
  switch (which) {
    case Pointer::Arrow: paint_arrow(canvas, 1.0); break;
    case Pointer::Holding: {
      // A piece hangs from the arrow: a gold-rimmed disc at its lower right.
      double cx = 13.5, cy = 13.5;
      canvas.fill(all, circle(cx, cy, 6.3), shared(kOutline));
      canvas.fill(all, circle(cx, cy, 5.4), shared(kGoldShade));
      canvas.fill(all, circle(cx - 0.4, cy - 0.4, 4.6), shared(kLightGoldShade));
      canvas.fill(all, circle(cx - 0.5, cy - 0.5, 3.1), shared(kGoldShade));
      canvas.fill(all, circle(cx - 0.6, cy - 0.6, 2.3), shared(kPaleGoldShade));
      canvas.fill(all, circle(cx - 2.2, cy - 2.2, 1.0), shared(kPaleGoldShade));
      paint_arrow(canvas, 0.82);
      break;
    }
    case Pointer::Busy: {
      // An hourglass: wooden ends, glass, sand running from the top into the bottom.
      Region glass =
          unite(polygon({{4, 3}, {15, 3}, {10.4, 9.6}, {10.4, 10.4}, {15, 17}, {4, 17}, {8.6, 10.4}, {8.6, 9.6}}),
                rect(8.6, 9, 10.4, 11));
      canvas.fill(all, grow(glass, 1.0), shared(kOutline));
      canvas.fill(all, glass, shared(kPaleGrey));
      canvas.fill(all, polygon({{6.5, 6}, {12.5, 6}, {9.8, 9.6}, {9.2, 9.6}}), shared(kLightGoldShade));
      canvas.fill(all, rect(9.2, 9.6, 9.8, 15), shared(kLightGoldShade));
      canvas.fill(all, polygon({{9.5, 12.5}, {13.8, 16.2}, {5.2, 16.2}}), shared(kLightGoldShade));
      canvas.fill(all, rect(5, 4, 6, 6), shared(kWhite));
      Region ends = unite(rect(1, 0, 18, 3), rect(1, 17, 18, 20));
      canvas.fill(all, ends, shared(kOutline));
      canvas.fill(all, unite(rect(2, 1, 17, 2), rect(2, 18, 17, 19)), shared(kDarkWoodShade));
      canvas.fill(all, unite(rect(2, 1, 17, 1.5), rect(2, 18, 17, 18.5)), shared(kWoodShade));
      break;
    }
  }
  return canvas.resolve();
}

RgbaImage highlight() {
  // Only the sprite's pixels up to (kHighlightRight, kHighlightBottom) are on the square, so a
  // frame centred on the square (kHighlightCx, kHighlightCy) has room for 17 x 17 pixels: four
  // gold corner brackets, two pixels thick and edged in black, readable on the wood and on a
  // piece.
  using namespace geometry;
  const int size = 17;
  const int left = static_cast<int>(kHighlightCx - size / 2.0), top = static_cast<int>(kHighlightCy - size / 2.0);
  const int arm = 6;
  auto bracket = [&](int x, int y) {
    if (x < 1 || y < 1 || x > size - 2 || y > size - 2) return false;
    int dx = std::min(x - 1, size - 2 - x), dy = std::min(y - 1, size - 2 - y);  // from the gold's outer edge
    return (dx < 2 && dy < arm) || (dy < 2 && dx < arm);
  };
  RgbaImage image(40, 40);
  auto paint = [&](int x, int y, Rgb c) { image.at(left + x, top + y) = {c.r, c.g, c.b, 1}; };
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      if (bracket(x, y)) {
        // The lit upper-left edge of each bracket arm is pale, the rest gold.
        bool lit = (x > 0 && !bracket(x - 1, y)) || (y > 0 && !bracket(x, y - 1));
        paint(x, y, lit ? shared(kPaleGoldShade) : shared(kLightGoldShade));
        continue;
      }
      for (int k = 0; k < 9; ++k)
        if (bracket(x + k % 3 - 1, y + k / 3 - 1)) {
          paint(x, y, shared(kOutline));
          break;
        }
    }
  }
  return image;
}

Conversion pointer_conversion() { return {Conversion::Sprite, materials::shared(materials::kOutline), 0.5}; }
Conversion highlight_conversion() { return {Conversion::Sprite, materials::shared(materials::kOutline), 0.5}; }

}  // namespace art
