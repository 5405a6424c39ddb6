// Men and kings: a turned disc with a rounded rim and two grooves, red or black lacquer; a king
// is two men stacked with a gold crown on top.
#include <algorithm>
#include <cmath>

#include "tools/art/art.h"
#include "tools/art/geometry.h"
#include "tools/art/materials.h"
#include "tools/art/solid.h"

namespace art {

namespace {

using namespace materials;

enum Material { kBody = 0 };

struct DiscShape {
  double radius;
  double thickness;  // of one man
  int layers;        // 1 for a man, 2 for a king
};

// Height of the top face at distance r from the axis: flat in the middle, two shallow grooves,
// and a rim that rounds off into the side.
double top_height(const DiscShape& s, double r) {
  double h = s.thickness * s.layers;
  double bevel = std::min(1.8, s.radius * 0.2);
  auto groove = [&](double at, double width, double depth) {
    double t = (r - at) / width;
    return depth * std::exp(-t * t);
  };
  h -= groove(0.66 * s.radius, 0.07 * s.radius, 0.45);
  h -= groove(0.46 * s.radius, 0.05 * s.radius, 0.25);
  double inner = s.radius - bevel;
  if (r > inner) h -= bevel - std::sqrt(std::max(0.0, bevel * bevel - (r - inner) * (r - inner)));
  return h;
}

Scene disc_scene(const DiscShape& s) {
  return [s](Vec3 p) {
    double r = std::sqrt(p.x * p.x + p.y * p.y);
    double d = std::max({p.z - top_height(s, r), r - s.radius, -p.z});
    // A king's two men meet in a groove round the side.
    if (s.layers == 2) {
      double t = (p.z - s.thickness) / 0.45;
      d = std::max(d, r - s.radius + 0.5 * std::exp(-t * t));
    }
    return SceneSample{d, kBody};
  };
}

SolidShader body_shader(Side side) {
  return [side](const Hit& hit) {
    if (side == Side::Red) return lit(hit, kRedPiece, rgb8(255, 190, 170) * 0.85, 24);
    // Black lacquer needs a broad sheen to read against dark wood.
    return lit(hit, kBlackPiece, rgb8(190, 200, 230) * 0.75, 14, 0.38);
  };
}

}  // namespace

void paint_crown(Canvas& canvas, double cx, double bottom, double width, double height) {
  // The outline in a box one unit high and two wide, y growing downwards from the tips.
  auto at = [&](double u, double v) {
    return std::pair<double, double>{cx + u * width / 2, bottom - height + v * height};
  };
  Region body =
      polygon({at(-0.9, 1.0), at(-1.0, 0.22), at(-0.5, 0.56), at(0, 0.08), at(0.5, 0.56), at(1.0, 0.22), at(0.9, 1.0)});
  double ball = 0.11 * width;
  Region balls = unite(unite(circle(at(-1.0, 0.16).first, at(-1.0, 0.16).second, ball),
                             circle(at(0, 0.02).first, at(0, 0.02).second, ball)),
                       circle(at(1.0, 0.16).first, at(1.0, 0.16).second, ball));
  Region crown = unite(body, balls);
  Box box{cx - width / 2 - 2, bottom - height - 2, cx + width / 2 + 2, bottom + 2};
  double line = std::max(0.5, width / 20);
  canvas.fill(box, grow(crown, line), kGoldDark);
  canvas.fill(box, crown, [&](double x, double y) {
    double v = (y - (bottom - height)) / height;
    double u = (x - cx) / (width / 2);
    // Lit from the upper left: bright near the top and on the left, deep towards the band.
    Rgb c = mix(kGoldLight, kGold, std::clamp(v * 1.3 + u * 0.25, 0.0, 1.0));
    return mix(c, kGoldDark, std::clamp((v - 0.7) * 1.6, 0.0, 0.6));
  });
  // The band across the bottom, with three jewels.
  Region band = rect(cx - width * 0.45, bottom - height * 0.26, cx + width * 0.45, bottom - height * 0.2);
  canvas.fill(box, intersect(band, crown), kGoldDark, 0.7);
  for (int k = -1; k <= 1; ++k) {
    double jx = cx + k * width * 0.3, jy = bottom - height * 0.12;
    double jr = std::max(0.6, width * 0.07);
    canvas.fill(box_around(jx, jy, jr + 1), circle(jx, jy, jr), k == 0 ? rgb8(200, 20, 40) : rgb8(30, 110, 200));
  }
}

RgbaImage flat_piece(Side side, bool king) {
  using namespace geometry;
  Canvas canvas(40, 40);
  const double cx = kFlatPieceCx, cy = kFlatPieceCy;
  const double radius = 11.2;
  // The piece's shadow falls to the lower right and stays on the square.
  canvas.fill_soft(
      {0, 0, kFlatSquareRight + 1.0, kFlatSquareBottom + 1.0},
      [&](double x, double y) {
        double d = std::hypot(x - cx - 1.4, y - cy - 1.6) - radius;
        return 0.6 * std::clamp(1.0 - d / 1.6, 0.0, 1.0);
      },
      rgb8(0, 0, 0));
  DiscShape shape{radius, 3.0, 1};
  Camera top{90, cx, cy, 10, radius + 0.5};
  render_solid(canvas, box_around(cx, cy, radius + 1), top, disc_scene(shape), body_shader(side));
  if (king) paint_crown(canvas, cx, cy + 4.6, 13.5, 9.5);
  return canvas.resolve();
}

void paint_piece3d(Canvas& canvas, double cx, double cy, double scale, Side side, bool king) {
  const double radius = 8.4 * scale, elevation = 41;
  const double se = std::sin(elevation * M_PI / 180), ce = std::cos(elevation * M_PI / 180);
  // A soft shadow on the square, cast a little to the right and towards the viewer; it stays
  // within the 18 pixels of the narrowest square.
  canvas.fill_soft(
      {cx - 12 * scale, cy - 8 * scale, cx + 14 * scale, cy + 9 * scale},
      [&](double x, double y) {
        double u = (x - cx - 0.6 * scale) / (radius + 0.2 * scale);
        double v = (y - cy - 1.2 * scale) / ((radius + 0.2 * scale) * se);
        double d = std::sqrt(u * u + v * v);
        return 0.55 * std::clamp((1.12 - d) / 0.25, 0.0, 1.0);
      },
      rgb8(0, 0, 0));
  DiscShape shape{radius, 3.9 * scale, king ? 2 : 1};
  Camera view{elevation, cx, cy, 12 * scale, radius + 0.5};
  render_solid(canvas, {cx - radius - 1, cy - 20 * scale, cx + radius + 1, cy + radius}, view, disc_scene(shape),
               body_shader(side));
  if (king) {
    // The crown stands on the centre of the top face.
    double top = cy - shape.thickness * 2 * ce;
    paint_crown(canvas, cx, top + 2.0 * scale, 11.5 * scale, 9.5 * scale);
  }
}

RgbaImage piece3d(Side side, bool king) {
  Canvas canvas(40, 40);
  paint_piece3d(canvas, geometry::kPiece3dCx, geometry::kPiece3dCy, 1.0, side, king);
  return canvas.resolve();
}

RgbaImage small_piece(Side side, bool king) {
  Canvas canvas(20, 20);
  const double cx = 10, cy = 11.0, radius = 7.6, elevation = 62;
  DiscShape shape{radius, 2.6, king ? 2 : 1};
  Camera view{elevation, cx, cy, 8, radius + 0.5};
  render_solid(canvas, {0, 0, 20, 20}, view, disc_scene(shape), body_shader(side));
  if (king) {
    double top = cy - shape.thickness * 2 * std::cos(elevation * M_PI / 180);
    paint_crown(canvas, cx, top + 2.6, 9, 6.5);
  }
  return canvas.resolve();
}

Conversion flat_piece_conversion() {
  // The sprite never leaves its square, so even faint shadow pixels can be painted as the
  // darkened wood they stand for.
  return {Conversion::Sprite, materials::kDarkWood, 0.1};
}

Conversion piece3d_conversion() { return {Conversion::Sprite, materials::kDarkWood, 0.35}; }

}  // namespace art
