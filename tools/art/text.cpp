/*
 * Sets text in the VGA bitmap fonts with proportional spacing and exposes it as a Region that
 * Canvas fills. Layout measures each glyph's inked columns and places glyphs so that blank columns
 * inside the 8-pixel cell take no room. text_region maps a pixel back to font coordinates and
 * tests the glyph bits, optionally filling the corners of diagonal steps. paint_text fills shadow,
 * then outline, then letters, so each later layer covers the earlier.
 */
#include "tools/art/text.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "modex/vgafonts.h"
#include "tools/art/materials.h"

namespace art {

Font font8x8() { return {_pbVGA8x8Font, 8}; }
Font font8x14() { return {_pbVGA8x14Font, 14}; }

namespace {

bool bit(const Font& f, unsigned char c, int col, int row) {
  // Pixels outside the cell read as blank, which lets the neighbour tests below look one column or
  // row past the edge.
  if (col < 0 || col > 7 || row < 0 || row >= f.height) return false;
  return f.bits[c * f.height + row] & (0x80 >> col);
}

// The ink columns of a glyph; a blank glyph (space) is given a third of the cell.
void ink(const Font& f, unsigned char c, int& first, int& last) {
  // Starting from an impossible range, so an unchanged last marks a glyph with no ink.
  first = 8;
  last = -1;
  for (int row = 0; row < f.height; ++row)
    for (int col = 0; col < 8; ++col)
      if (bit(f, c, col, row)) {
        first = std::min(first, col);
        last = std::max(last, col);
      }
  if (last < 0) {
    first = 0;
    last = 2;
  }
}

struct Placed {
  unsigned char c;
  double x;  // left edge of the glyph's first ink column, in font pixels from the text start
  int first;
};

std::vector<Placed> layout(const std::string& text, const TextStyle& style, double& width) {
  std::vector<Placed> out;
  double x = 0;
  for (unsigned char c : text) {
    int first, last;
    ink(style.font, c, first, last);
    out.push_back({c, x, first});
    // A glyph inked in columns 1 to 6 with spacing 1 advances x by 6 + 1 = 7.
    x += last - first + 1 + style.spacing;
  }
  // The spacing after the last glyph is dropped; empty text has width 0.
  width = x > 0 ? x - style.spacing : 0;
  return out;
}

}  // namespace

double text_width(const std::string& text, const TextStyle& style) {
  double width;
  layout(text, style, width);
  return width * style.scale_x;
}

Box text_box(const std::string& text, const TextStyle& style, double x, double y) {
  return {x - 1, y - 1, x + text_width(text, style) + 1, y + style.font.height * style.scale_y + 1};
}

Region text_region(const std::string& text, const TextStyle& style, double x, double y) {
  double width;
  std::vector<Placed> glyphs = layout(text, style, width);
  return [=](double px, double py) {
    double fy = (py - y) / style.scale_y;
    double fx_all = (px - x) / style.scale_x;
    if (fy < 0 || fy >= style.font.height) return false;
    for (const Placed& g : glyphs) {
      // Shifts into the glyph's own cell: with g.x 7, first 1 and fx_all 7.5, fx is 1.5, column 1.
      double fx = fx_all - g.x + g.first;
      // One column left of the ink is kept so a smoothing triangle there can still be found;
      // glyphs may overlap, so every glyph is tried.
      if (fx < g.first - 1 || fx >= 9) continue;
      int col = static_cast<int>(std::floor(fx)), row = static_cast<int>(std::floor(fy));
      if (bit(style.font, g.c, col, row)) return true;
      if (!style.smooth) continue;
      // A blank cell between two inked neighbours that meet at one of its corners gets the
      // triangle at that corner.
      double u = fx - col, v = fy - row;
      bool left = bit(style.font, g.c, col - 1, row), right = bit(style.font, g.c, col + 1, row);
      bool up = bit(style.font, g.c, col, row - 1), down = bit(style.font, g.c, col, row + 1);
      // Each test keeps the triangle with legs of half a pixel at the corner shared by the two
      // inked neighbours.
      if (left && up && u + v < 0.5) return true;
      if (right && up && (1 - u) + v < 0.5) return true;
      if (left && down && u + (1 - v) < 0.5) return true;
      if (right && down && (1 - u) + (1 - v) < 0.5) return true;
    }
    return false;
  };
}

void paint_text(Canvas& canvas, const std::string& text, const TextStyle& style, double x, double y,
                const Shader& shader, double outline, double shadow) {
  Region letters = text_region(text, style, x, y);
  Box box = text_box(text, style, x, y);
  // The fill box grows by the outline on every side and by the shadow offset to the lower right,
  // so neither is clipped.
  Box wide{box.x0 - outline - 1, box.y0 - outline - 1, box.x1 + outline + shadow + 1, box.y1 + outline + shadow + 1};
  if (shadow > 0) canvas.fill(wide, translate(grow(letters, outline), shadow, shadow), rgb8(0, 0, 0), 0.6);
  if (outline > 0) canvas.fill(wide, grow(letters, outline), materials::shared(materials::kOutline));
  canvas.fill(wide, letters, shader);
}

Shader gold_letters(double top, double height) {
  using namespace materials;
  return [=](double, double py) {
    double v = (py - top) / height;
    // Bright gold darkens to plain gold over the upper 52 percent; below it the colour restarts
    // from a dark line and climbs back to gold by 92 percent of the height.
    if (v < 0.52) return mix(kGoldLight, kGold, v / 0.52);
    return mix(kGoldDark * 1.3, kGold, std::min(1.0, (v - 0.52) / 0.4));
  };
}

}  // namespace art
