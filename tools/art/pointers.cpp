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

void paint_arrow(Canvas &canvas, double scale) {
  Region arrow = arrow_shape(scale);
  Box all{0, 0, 20, 20};
  canvas.fill(all, grow(arrow, 1.0), kShared[0]);
  // White body with a grey edge on the shaded side.
  canvas.fill(all, arrow, kShared[5]);
  canvas.fill(all, subtract(arrow, translate(arrow, -1.0, -1.0)), kShared[3]);
  canvas.fill(all, rect(0, 0, 1, 1), kShared[5]);
}

}  // namespace

RgbaImage pointer(Pointer which) {
  Canvas canvas(20, 20, kCrisp);
  Box all{0, 0, 20, 20};
  switch (which) {
    case Pointer::Arrow:
      paint_arrow(canvas, 1.0);
      break;
    case Pointer::Holding: {
      // A piece hangs from the arrow: a gold-rimmed disc at its lower right.
      double cx = 13.5, cy = 13.5;
      canvas.fill(all, circle(cx, cy, 6.3), kShared[0]);
      canvas.fill(all, circle(cx, cy, 5.4), kShared[7]);
      canvas.fill(all, circle(cx - 0.4, cy - 0.4, 4.6), kShared[8]);
      canvas.fill(all, circle(cx - 0.5, cy - 0.5, 3.1), kShared[7]);
      canvas.fill(all, circle(cx - 0.6, cy - 0.6, 2.3), kShared[9]);
      canvas.fill(all, circle(cx - 2.2, cy - 2.2, 1.0), kShared[10]);
      paint_arrow(canvas, 0.82);
      break;
    }
    case Pointer::Busy: {
      // An hourglass: wooden ends, glass, sand running from the top into the bottom.
      Region glass = unite(polygon({{4, 3}, {15, 3}, {10.4, 9.6}, {10.4, 10.4}, {15, 17}, {4, 17}, {8.6, 10.4}, {8.6, 9.6}}),
                           rect(8.6, 9, 10.4, 11));
      canvas.fill(all, grow(glass, 1.0), kShared[0]);
      canvas.fill(all, glass, kShared[4]);
      canvas.fill(all, polygon({{6.5, 6}, {12.5, 6}, {9.8, 9.6}, {9.2, 9.6}}), kShared[8]);
      canvas.fill(all, rect(9.2, 9.6, 9.8, 15), kShared[8]);
      canvas.fill(all, polygon({{9.5, 12.5}, {13.8, 16.2}, {5.2, 16.2}}), kShared[8]);
      canvas.fill(all, rect(5, 4, 6, 6), kShared[5]);
      Region ends = unite(rect(1, 0, 18, 3), rect(1, 17, 18, 20));
      canvas.fill(all, ends, kShared[0]);
      canvas.fill(all, unite(rect(2, 1, 17, 2), rect(2, 18, 17, 19)), kShared[14]);
      canvas.fill(all, unite(rect(2, 1, 17, 1.5), rect(2, 18, 17, 18.5)), kShared[13]);
      break;
    }
  }
  return canvas.resolve();
}

RgbaImage highlight() {
  // The sprite lies 6 right of and 5 below the square's corner, so only its pixels x 0..22,
  // y 0..23 are on the square. The frame is centred on the square, which leaves it 17 x 17:
  // corner brackets in bright gold with a dark edge, readable on wood and on pieces.
  using namespace geometry;
  Canvas canvas(40, 40, kCrisp);
  const double half = 8.5;
  const double x0 = kHighlightCx - half, y0 = kHighlightCy - half;  // 0, 1
  const double x1 = kHighlightCx + half, y1 = kHighlightCy + half;  // 17, 18
  const double arm = 6, thick = 2;
  Region brackets;
  for (int corner = 0; corner < 4; ++corner) {
    double cx = corner % 2 ? x1 : x0, cy = corner / 2 ? y1 : y0;
    double sx = corner % 2 ? -1 : 1, sy = corner / 2 ? -1 : 1;
    Region h = rect(std::min(cx, cx + sx * arm), std::min(cy, cy + sy * thick), std::max(cx, cx + sx * arm),
                    std::max(cy, cy + sy * thick));
    Region v = rect(std::min(cx, cx + sx * thick), std::min(cy, cy + sy * arm), std::max(cx, cx + sx * thick),
                    std::max(cy, cy + sy * arm));
    Region l = unite(h, v);
    brackets = brackets ? unite(brackets, l) : l;
  }
  Box all{0, 0, 40, 40};
  Region inner = intersect(brackets, rect(x0 + 0.01, y0 + 0.01, x1, y1));
  canvas.fill(all, brackets, kShared[0]);
  canvas.fill(all, intersect(inner, rect(x0 + 1, y0 + 1, x1 - 1, y1 - 1)), kShared[9]);
  canvas.fill(all, intersect(inner, unite(rect(x0 + 1, y0 + 1, x1 - 1, y0 + 2), rect(x0 + 1, y0 + 1, x0 + 2, y1 - 1))),
              kShared[10]);
  return canvas.resolve();
}

Conversion pointer_conversion() { return {Conversion::Sprite, materials::kShared[0], 0.5}; }
Conversion highlight_conversion() { return {Conversion::Sprite, materials::kShared[0], 0.5}; }

}  // namespace art
