// Bitmap text drawn straight into planar video memory: the built-in 8 x 8 and 8 x 14 fonts, and
// one user font with fixed or per-character widths.
//
// A font's glyph data holds one record per character code from its first code on: one byte
// per pixel row (bit 7 the leftmost pixel in the built-in fonts, bit 0 in a user font) and, in
// a proportional font (width 0), one more byte with the glyph's advance width.
#pragma once

#include <array>

#include "modex/modex.h"

// The current font, selected by x_text_init and x_set_font.
extern const unsigned char* _pbFont;
extern unsigned char CharHeight;
extern unsigned char CharWidth;  // 0: proportional, each glyph carries its width
extern unsigned char FirstChar;
// The registered user font (glyph data behind its 4-byte header; null while none is).
extern const unsigned char* _pcUserFont;
extern unsigned char UserCharHeight, UserCharWidth, UserFirstChar;
extern unsigned char FontDriverActive;

namespace xtext_detail {
constexpr std::array<unsigned char, 256> MakeMirrorTable() {
  std::array<unsigned char, 256> table{};
  for (int i = 0; i < 256; ++i) {
    int mirrored = 0;
    for (int bit = 0; bit < 8; ++bit) mirrored |= (i >> bit & 1) << (7 - bit);
    table[i] = static_cast<unsigned char>(mirrored);
  }
  return table;
}
constexpr std::array<unsigned short, 16> MakeTextMask() {
  std::array<unsigned short, 16> table{};
  for (int m = 0; m < 16; ++m) table[m] = static_cast<unsigned short>(m * 256 + SC_MAP_MASK);
  return table;
}
}  // namespace xtext_detail

// Entry i is i with its bits in reverse order: turns a built-in font's row (bit 7 leftmost)
// into the order of video memory (bit 0 leftmost).
inline constexpr std::array<unsigned char, 256> abMirrorTable = xtext_detail::MakeMirrorTable();
// Entry m is the 16-bit Sequencer write that sets Map Mask to m.
inline constexpr std::array<unsigned short, 16> awTextMask = xtext_detail::MakeTextMask();

// Makes the 8 x 8 font current and the module ready; always returns 0.
unsigned short x_text_init();
// 0: the 8 x 8 font, 1: the 8 x 14 font, 2: the registered user font; any other value changes
// nothing. Selecting the user font before one is registered leaves no font current, and text
// draws nothing until another is selected.
void x_set_font(int font);
// Records a user font block: first code, an unused byte, height, width (0: proportional),
// then the glyph records. The block must stay valid while registered; x_set_font(2) selects it.
void x_register_userfont(unsigned char* font);
// The advance width of a character in the current font; 0 when no font is current or the code
// lies below the font's first code.
unsigned int x_get_char_width(char c);
// Draws one glyph in color with its top-left pixel at (x, y), leaving the pixels outside it as
// they were, and returns its advance width (0, drawing nothing, when x_get_char_width is 0
// for lack of a glyph).
unsigned int x_char_put(char c, xScreenCoord_t x, xScreenCoord_t y, xPageHandle_t pageOffset, xColor_t color);
// Formats the text (at most 99 characters; the rest is cut off) and draws it from (x, y) to
// the right. FAITHFUL: control codes are drawn as their glyphs; the line never breaks.
void x_printf(xScreenCoord_t x, xScreenCoord_t y, xPageHandle_t pageOffset, xColor_t color, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
// As x_printf, filling a box of bgcolor from (x, y) to (x + width, y + CharHeight), both
// included, under each character before drawing it.
void x_bgprintf(xScreenCoord_t x, xScreenCoord_t y, xPageHandle_t pageOffset, xColor_t fgcolor, xColor_t bgcolor,
                const char* format, ...) __attribute__((format(printf, 6, 7)));
