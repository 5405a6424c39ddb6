// Bitmap text in planar video memory.
#include "modex/XTEXT.h"

#include <cstdarg>
#include <cstdio>

#include "modex/XRECT.h"
#include "modex/vgafonts.h"

const unsigned char* _pbFont;
unsigned char CharHeight;
unsigned char CharWidth;
unsigned char FirstChar;
const unsigned char* _pcUserFont;
unsigned char UserCharHeight, UserCharWidth, UserFirstChar;
unsigned char FontDriverActive;

namespace {

// Formatted text is built in a buffer of this size: at most 99 characters and the final zero.
constexpr int TEXT_BUFFER_SIZE = 100;

// The glyph record of a code in the current font, or null when there is no font or the code
// lies below its first code. (Codes past a font's last glyph cannot be told: a font records
// no count.)
const unsigned char* GlyphRecord(unsigned char code) {
  if (!_pbFont || code < FirstChar) return nullptr;
  int recordSize = CharWidth ? CharHeight : CharHeight + 1;
  return _pbFont + (code - FirstChar) * recordSize;
}

unsigned int AdvanceWidth(const unsigned char* glyph) { return CharWidth ? CharWidth : glyph[CharHeight]; }

template <typename DrawOne>
void DrawFormatted(const char* format, va_list args, DrawOne drawOne) {
  char text[TEXT_BUFFER_SIZE];
  // vsnprintf stops at the buffer's end: longer text is cut after 99 characters.
  if (std::vsnprintf(text, sizeof text, format, args) <= 0) return;
  for (const char* c = text; *c; ++c) drawOne(*c);
}

}  // namespace

unsigned short x_text_init() {
  FontDriverActive = 1;
  _pbFont = _pbVGA8x8Font;
  CharWidth = 8;
  CharHeight = 8;
  return 0;
}

void x_set_font(int font) {
  switch (font) {
    case 0:
      _pbFont = _pbVGA8x8Font;
      CharHeight = 8;
      CharWidth = 8;
      FirstChar = 0;
      break;
    case 1:
      _pbFont = _pbVGA8x14Font;
      CharHeight = 14;
      CharWidth = 8;
      FirstChar = 0;
      break;
    case 2:
      _pbFont = _pcUserFont;
      CharHeight = UserCharHeight;
      CharWidth = UserCharWidth;
      FirstChar = UserFirstChar;
      break;
    default: break;
  }
}

void x_register_userfont(unsigned char* font) {
  _pcUserFont = font + 4;
  UserFirstChar = font[0];
  UserCharHeight = font[2];
  UserCharWidth = font[3];
}

unsigned int x_get_char_width(char c) {
  const unsigned char* glyph = GlyphRecord(static_cast<unsigned char>(c));
  return glyph ? AdvanceWidth(glyph) : 0;
}

unsigned int x_char_put(char c, xScreenCoord_t x, xScreenCoord_t y, xPageHandle_t pageOffset, xColor_t color) {
  const unsigned char* glyph = GlyphRecord(static_cast<unsigned char>(c));
  if (!glyph) return 0;
  // The built-in fonts keep the leftmost pixel in bit 7; video memory has it in plane 0.
  bool mirror = _pbFont != _pcUserFont;
  int shift = x & 3;
  unsigned char value = static_cast<unsigned char>(color);
  VgaPtr row = pbVGABuffer + pageOffset + y * ScrnLogicalByteWidth + (x >> 2);
  for (int r = 0; r < CharHeight; ++r, row += ScrnLogicalByteWidth) {
    unsigned char bits = mirror ? abMirrorTable[glyph[r]] : glyph[r];
    // Up to 11 pixel positions: three groups of four, each written under its own Map Mask so
    // that the pixels outside the glyph keep their colour.
    unsigned int pixels = static_cast<unsigned int>(bits) << shift;
    for (int k = 0; k < 3; ++k) {
      outpw(SC_INDEX, awTextMask[pixels >> (4 * k) & 0x0F]);
      row[k] = value;
    }
  }
  return AdvanceWidth(glyph);
}

void x_printf(xScreenCoord_t x, xScreenCoord_t y, xPageHandle_t pageOffset, xColor_t color, const char* format, ...) {
  va_list args;
  va_start(args, format);
  DrawFormatted(format, args, [&](char c) { x += x_char_put(c, x, y, pageOffset, color); });
  va_end(args);
}

void x_bgprintf(xScreenCoord_t x, xScreenCoord_t y, xPageHandle_t pageOffset, xColor_t fgcolor, xColor_t bgcolor,
                const char* format, ...) {
  va_list args;
  va_start(args, format);
  DrawFormatted(format, args, [&](char c) {
    // Without a glyph there is no cell to paint either.
    if (!GlyphRecord(static_cast<unsigned char>(c))) return;
    int width = static_cast<int>(x_get_char_width(c));
    x_rect_fill(x, y, x + width, y + CharHeight, pageOffset, bgcolor);
    x_char_put(c, x, y, pageOffset, fgcolor);
    x += width;
  });
  va_end(args);
}
