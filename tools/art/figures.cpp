// The figure that bounces over the flat board when a game is over, and its shadow.
//
// The shadow sprite and the figure are drawn at the same x, the figure up to FIGURE_MAX_HOP
// lines higher (screens/LAYOUT.h), so the figure stands on the sprite's ground line, which is
// the middle of the shadow.
#include <algorithm>
#include <cmath>

#include "tools/art/art.h"
#include "tools/art/materials.h"

namespace art {

namespace {

using namespace materials;

constexpr double kCx = 20;      // the figures' axis
constexpr double kGround = 36;  // where they stand

// Light on a vertical cylinder seen from the front, across its width (u from -1 at the left to
// 1 at the right), with the light from the upper left.
Rgb cylinder_shade(Rgb base, double u, Rgb specular, double shine = 18) {
  u = std::clamp(u, -1.0, 1.0);
  double nz = std::sqrt(1 - u * u);
  double diffuse = std::max(0.0, -0.6 * u + 0.8 * nz);
  double gloss = std::pow(std::max(0.0, -0.35 * u + 0.94 * nz), shine);
  return base * (0.3 + 0.8 * diffuse) + specular * gloss;
}

Shader metal(Rgb base, double cx, double half_width) {
  return [=](double x, double) { return cylinder_shade(base, (x - cx) / half_width, rgb8(255, 245, 200) * 0.7); };
}

// A cup: bowl, handles, stem and foot in gold, the bowl enamelled in the winner's colour with a
// crown on its face.
RgbaImage trophy(Rgb enamel, Rgb enamel_shine) {
  Canvas canvas(40, 40);
  Region bowl =
      unite(polygon({{kCx - 10.5, 5}, {kCx + 10.5, 5}, {kCx + 9.5, 13}, {kCx - 9.5, 13}}), ellipse(kCx, 13, 9.5, 8));
  bowl = intersect(bowl, rect(0, 5, 40, 21.5));
  Region handles = unite(subtract(ellipse(kCx - 10.5, 11, 4.2, 5), ellipse(kCx - 10.5, 11, 2.2, 3)),
                         subtract(ellipse(kCx + 10.5, 11, 4.2, 5), ellipse(kCx + 10.5, 11, 2.2, 3)));
  Region stem =
      unite(polygon({{kCx - 2, 20}, {kCx + 2, 20}, {kCx + 1.6, 28}, {kCx - 1.6, 28}}), ellipse(kCx, 24, 3, 1.6));
  Region foot = unite(polygon({{kCx - 5, 28}, {kCx + 5, 28}, {kCx + 8.5, 33}, {kCx - 8.5, 33}}),
                      rect(kCx - 9.5, 33, kCx + 9.5, kGround + 0.5));
  Region rim = rect(kCx - 11.5, 3.5, kCx + 11.5, 6.5);
  Region all = unite(unite(bowl, handles), unite(unite(stem, foot), rim));
  Box everything{0, 0, 40, 40};
  canvas.fill(everything, grow(all, 1.0), shared(kOutline));
  canvas.fill(everything, handles, metal(kGold, kCx, 15));
  canvas.fill(everything, bowl,
              [=](double x, double) { return cylinder_shade(enamel, (x - kCx) / 10.5, enamel_shine, 22); });
  canvas.fill(everything, rim, metal(kGold, kCx, 11.5));
  canvas.fill(everything, stem, metal(kGold, kCx, 3));
  canvas.fill(everything, foot, metal(kGold, kCx, 9.5));
  canvas.fill(everything, rect(kCx - 9.5, 32.6, kCx + 9.5, 33.4), kGoldDark, 0.8);
  paint_crown(canvas, kCx, 16.5, 11, 8);
  return canvas.resolve();
}

// A balance with a red man on one pan and a black man on the other, its beam level: neither
// side outweighs the other.
RgbaImage balance() {
  Canvas canvas(40, 40);
  Region post = rect(kCx - 1.3, 4, kCx + 1.3, 32);
  Region foot = unite(polygon({{kCx - 4, 31}, {kCx + 4, 31}, {kCx + 8, 34}, {kCx - 8, 34}}),
                      rect(kCx - 9, 34, kCx + 9, kGround + 0.5));
  Region knob = circle(kCx, 4, 2.4);
  Region beam = rect(2.5, 6, 37.5, 8.2);
  const double left = 7, right = 33, pan_y = 24;
  auto strings_of = [&](double cx) {
    return unite(segment(cx, 8, cx - 6, pan_y, 0.45), segment(cx, 8, cx + 6, pan_y, 0.45));
  };
  auto pan_of = [&](double cx) {
    return unite(intersect(ellipse(cx, pan_y, 6.5, 3.4), rect(0, pan_y, 40, pan_y + 4)),
                 rect(cx - 6.5, pan_y - 0.6, cx + 6.5, pan_y + 0.6));
  };
  // A man on each pan: a short cylinder seen from the side, its top face showing.
  auto man_of = [&](double cx) {
    return unite(unite(ellipse(cx, pan_y - 2, 5.2, 1.8), rect(cx - 5.2, pan_y - 5.5, cx + 5.2, pan_y - 2)),
                 ellipse(cx, pan_y - 5.5, 5.2, 1.8));
  };
  Region all = unite(unite(unite(post, foot), unite(knob, beam)),
                     unite(unite(unite(strings_of(left), strings_of(right)), unite(pan_of(left), pan_of(right))),
                           unite(man_of(left), man_of(right))));
  Box everything{0, 0, 40, 40};
  canvas.fill(everything, grow(all, 1.0), shared(kOutline));
  canvas.fill(everything, unite(strings_of(left), strings_of(right)), kGold);
  canvas.fill(everything, post, metal(kGold, kCx, 1.3));
  canvas.fill(everything, foot, metal(kGold, kCx, 9));
  canvas.fill(everything, beam, vertical_gradient(6, kGoldLight, 8.2, kGoldDark));
  canvas.fill(everything, knob, metal(kGold, kCx - 0.5, 2.4));
  canvas.fill(everything, unite(pan_of(left), pan_of(right)),
              vertical_gradient(pan_y - 0.6, kGoldLight, pan_y + 3.4, kGoldDark));
  auto man = [&](double cx, Rgb body, Rgb shine) {
    canvas.fill(everything, man_of(cx), [=](double x, double y) {
      Rgb side = cylinder_shade(body, (x - cx) / 5.2, shine, 16);
      // The top face, lit from above, is lighter than the side.
      double u = (x - cx) / 5.2, v = (y - (pan_y - 5.5)) / 1.8;
      return u * u + v * v <= 1 ? mix(body, shine, 0.35) : side;
    });
  };
  man(left, kRedPiece, rgb8(255, 170, 150));
  man(right, kBlackPiece, rgb8(170, 180, 215));
  return canvas.resolve();
}

}  // namespace

RgbaImage result_figure(Result result) {
  switch (result) {
    case Result::RedWon: return trophy(kRedPiece, rgb8(255, 180, 160));
    case Result::BlackWon: return trophy(kBlackPiece, rgb8(170, 180, 215));
    case Result::NoWinner: return balance();
  }
  return {};
}

RgbaImage figure_shadow() {
  // A masked sprite cannot be half transparent, so the soft edge is an ordered dither: more of
  // the dark pixels are left out the further they lie from the middle.
  static const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  RgbaImage image(40, 40);
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 40; ++x) {
      double u = (x + 0.5 - kCx) / 12.5, v = (y + 0.5 - kGround) / 3.6;
      double density = std::clamp(1.25 - std::sqrt(u * u + v * v), 0.0, 1.0) * 0.85;
      if (density > (kBayer[y % 4][x % 4] + 0.5) / 16)
        image.at(x, y) = {shared(kOutline).r, shared(kOutline).g, shared(kOutline).b, 1};
    }
  }
  return image;
}

Conversion figure_conversion() { return {Conversion::Sprite, materials::shared(materials::kOutline), 0.5}; }
Conversion shadow_conversion() { return {Conversion::Sprite, materials::shared(materials::kOutline), 0.5}; }

}  // namespace art
