// Lettering from the VGA character sets of the graphics layer, at any scale, set tight
// (each glyph as wide as its ink plus one column) and optionally with the stair steps of
// diagonal strokes filled in, which makes large lettering look drawn rather than enlarged.
#pragma once

#include <string>

#include "tools/art/canvas.h"

namespace art {

struct Font {
  const unsigned char* bits;  // one byte a row, bit 7 the leftmost pixel
  int height;
};
Font font8x8();
Font font8x14();

struct TextStyle {
  Font font;
  double scale_x = 1, scale_y = 1;
  bool smooth = false;  // fill the corners of diagonal steps
  double spacing = 1;   // font pixels between glyphs
};

// Width of the text in pixels.
double text_width(const std::string& text, const TextStyle& style);
// The region covered by the text with its top-left corner at (x, y).
Region text_region(const std::string& text, const TextStyle& style, double x, double y);
// Bounds of that region, for Canvas::fill.
Box text_box(const std::string& text, const TextStyle& style, double x, double y);

// Lettering with a dark outline `outline` pixels wide and a drop shadow `shadow` pixels to the
// lower right, filled by `shader`.
void paint_text(Canvas& canvas, const std::string& text, const TextStyle& style, double x, double y,
                const Shader& shader, double outline = 1.0, double shadow = 1.5);
// Gold lettering, bright above a dark line across the middle as polished metal reflects.
Shader gold_letters(double top, double height);

}  // namespace art
