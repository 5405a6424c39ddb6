// Text: glyph placement in both built-in fonts and a user font, advances, the formatted prints.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modex/XTEXT.h"
#include "modex/vgafonts.h"
#include "tests/unit/modex_fixture.h"

namespace {

using modex_test::DescribeDifference;
using modex_test::ModeXTest;
using modex_test::Planes;

class TextTest : public ModeXTest {
 protected:
  TextTest() {
    // The module's state is static: start every test as a program starts.
    _pbFont = nullptr;
    _pcUserFont = nullptr;
    CharHeight = CharWidth = FirstChar = 0;
    UserCharHeight = UserCharWidth = UserFirstChar = 0;
    FontDriverActive = 0;
    fill_noise();
  }

  // Paints the glyph rows of a font whose bit 7 is the leftmost pixel (the built-in fonts) or
  // whose bit 0 is (user fonts) at (x, y) into `expected`.
  static void paint_glyph(Planes& expected, const unsigned char* rows, int height, bool leftmostIsBit7, int x, int y,
                          uint8_t color) {
    for (int r = 0; r < height; ++r) {
      for (int c = 0; c < 8; ++c) {
        int bit = leftmostIsBit7 ? 7 - c : c;
        if (rows[r] >> bit & 1) pixel_in(expected, x + c, y + r) = color;
      }
    }
  }
};

const unsigned char* Glyph8x8(int code) { return _pbVGA8x8Font + 8 * code; }
const unsigned char* Glyph8x14(int code) { return _pbVGA8x14Font + 14 * code; }

TEST_F(TextTest, InitSelectsThe8x8FontAndKeepsTheFirstCode) {
  FirstChar = 32;
  EXPECT_EQ(x_text_init(), 0);
  EXPECT_EQ(FontDriverActive, 1);
  EXPECT_EQ(_pbFont, _pbVGA8x8Font);
  EXPECT_EQ(CharWidth, 8);
  EXPECT_EQ(CharHeight, 8);
  EXPECT_EQ(FirstChar, 32);
}

TEST_F(TextTest, LetterAFirstRowSetsColumnsTenAndEleven) {
  x_text_init();
  Planes before = planes();
  EXPECT_EQ(x_char_put('A', 8, 10, 0, 15), 8u);
  for (int x = 0; x < 320; ++x) {
    uint8_t want = (x == 10 || x == 11) ? 15 : pixel_in(before, x, 10);
    EXPECT_EQ(pixel(x, 10), want) << "row 10, column " << x;
  }
  EXPECT_EQ(vga_.sequencer_index, 0x02);
}

// Every glyph pixel set, every other pixel kept, for both built-in fonts at each plane offset.
TEST_F(TextTest, BuiltInGlyphsLandAtTheirPositionInEveryPlaneOffset) {
  struct Case {
    int font;
    unsigned char code;
    int x, y;
  };
  const Case cases[] = {
      {0, 'A', 8, 10},  {0, 'A', 9, 10}, {0, 'A', 11, 3}, {0, 10, 9, 0},  {0, 219, 10, 50},
      {0, 'g', 313, 7}, {1, 'A', 8, 10}, {1, 'W', 9, 20}, {1, 10, 11, 0}, {1, 0, 4, 4},
  };
  for (const Case& c : cases) {
    fill_noise(c.x + c.code);
    x_text_init();
    x_set_font(c.font);
    Planes expected = planes();
    const unsigned char* rows = c.font == 0 ? Glyph8x8(c.code) : Glyph8x14(c.code);
    paint_glyph(expected, rows, c.font == 0 ? 8 : 14, true, c.x, c.y, 0x9C);
    EXPECT_EQ(x_char_put(static_cast<char>(c.code), c.x, c.y, 0, 0x19C), 8u);
    EXPECT_EQ(DescribeDifference(planes(), expected), "")
        << "font " << c.font << " code " << int(c.code) << " at " << c.x << "," << c.y;
  }
}

// At x = 9 a row reaching glyph column 7 covers pixels 9-16: three 4-pixel groups.
TEST_F(TextTest, RowsReachingColumnSevenTouchThreeGroupsWhenShifted) {
  x_text_init();
  ASSERT_EQ(Glyph8x8(219)[0], 0xFF);
  x_char_put(static_cast<char>(219), 9, 0, 0, 7);
  for (int x = 9; x <= 16; ++x) EXPECT_EQ(pixel(x, 0), 7) << x;
  EXPECT_EQ(map_mask(), 0x01) << "the third group holds one pixel, in plane 0";
}

TEST_F(TextTest, SetFontIgnoresUnknownNumbers) {
  x_text_init();
  x_set_font(1);
  for (int font : {7, -1, 3}) {
    x_set_font(font);
    EXPECT_EQ(_pbFont, _pbVGA8x14Font);
    EXPECT_EQ(CharHeight, 14);
  }
  Planes expected = planes();
  paint_glyph(expected, Glyph8x14('H'), 14, true, 40, 40, 3);
  x_char_put('H', 40, 40, 0, 3);
  EXPECT_EQ(DescribeDifference(planes(), expected), "");
  x_set_font(0);
  EXPECT_EQ(_pbFont, _pbVGA8x8Font);
  EXPECT_EQ(CharHeight, 8);
}

// A proportional user font: codes 'A'..'C', three rows, bit 0 the leftmost pixel, then the
// width byte.
std::vector<unsigned char> ProportionalFont() {
  return {'A',  0,    3,    0, 0x01, 0x03, 0x07, 3,  // A: width 3
          0x0F, 0x00, 0x0F, 5,                       // B: width 5
          0x3F, 0x21, 0x3F, 7};                      // C: width 7
}

TEST_F(TextTest, ProportionalUserFontAdvancesByEachGlyphsWidth) {
  x_text_init();
  std::vector<unsigned char> font = ProportionalFont();
  x_register_userfont(font.data());
  EXPECT_EQ(_pbFont, _pbVGA8x8Font) << "registering must not select the font";
  x_set_font(2);
  EXPECT_EQ(x_get_char_width('A'), 3u);
  EXPECT_EQ(x_get_char_width('B'), 5u);
  EXPECT_EQ(x_get_char_width('C'), 7u);

  Planes expected = planes();
  paint_glyph(expected, &font[4], 3, false, 30, 5, 44);
  paint_glyph(expected, &font[8], 3, false, 33, 5, 44);
  paint_glyph(expected, &font[12], 3, false, 38, 5, 44);
  paint_glyph(expected, &font[4], 3, false, 45, 5, 44);
  x_printf(30, 5, 0, 44, "%s", "ABCA");
  EXPECT_EQ(DescribeDifference(planes(), expected), "");
}

TEST_F(TextTest, FixedWidthUserFontIsNotMirrored) {
  x_text_init();
  std::vector<unsigned char> font = {'0', 0, 2, 6, 0x01, 0x30, 0x02, 0x20};  // '0' and '1'
  x_register_userfont(font.data());
  x_set_font(2);
  Planes expected = planes();
  paint_glyph(expected, &font[4], 2, false, 7, 1, 5);
  paint_glyph(expected, &font[6], 2, false, 13, 1, 5);
  x_printf(7, 1, 0, 5, "%d%d", 0, 1);
  EXPECT_EQ(DescribeDifference(planes(), expected), "");
  EXPECT_EQ(x_get_char_width('1'), 6u);
}

TEST_F(TextTest, SelectedUserFontKeepsItsValuesWhenAnotherIsRegistered) {
  std::vector<unsigned char> first = ProportionalFont();
  std::vector<unsigned char> second = {'a', 0, 9, 4};
  x_register_userfont(first.data());
  x_set_font(2);
  x_register_userfont(second.data());
  EXPECT_EQ(CharHeight, 3);
  EXPECT_EQ(FirstChar, 'A');
  EXPECT_EQ(x_get_char_width('B'), 5u);
}

TEST_F(TextTest, PrintfDrawsControlCodesAsGlyphs) {
  x_text_init();
  Planes expected = planes();
  paint_glyph(expected, Glyph8x8('O'), 8, true, 100, 60, 12);
  paint_glyph(expected, Glyph8x8('K'), 8, true, 108, 60, 12);
  paint_glyph(expected, Glyph8x8(10), 8, true, 116, 60, 12);
  x_printf(100, 60, 0, 12, "OK\n");
  EXPECT_EQ(DescribeDifference(planes(), expected), "");
  EXPECT_EQ(vga_.sequencer_index, 0x02);
}

TEST_F(TextTest, PrintfOfEmptyTextDrawsNothing) {
  x_text_init();
  Planes before = planes();
  x_printf(0, 0, 0, 1, "%s", "");
  EXPECT_EQ(DescribeDifference(planes(), before), "");
}

TEST_F(TextTest, BgPrintfFillsANineByNineBoxUnderAnEightByEightCharacter) {
  x_text_init();
  Planes expected = planes();
  for (int y = 0; y <= 8; ++y) {
    for (int x = 0; x <= 8; ++x) pixel_in(expected, x, y) = 4;
  }
  paint_glyph(expected, Glyph8x8('A'), 8, true, 0, 0, 15);
  x_bgprintf(0, 0, 0, 15, 4, "A");
  EXPECT_EQ(DescribeDifference(planes(), expected), "");
  EXPECT_TRUE(registers_left_ready());
}

TEST_F(TextTest, BgPrintfBoxesOverlapByOneColumn) {
  x_text_init();
  Planes expected = planes();
  // The second box starts on the first box's last column and paints over its glyph column 8.
  for (int y = 20; y <= 28; ++y) {
    for (int x = 40; x <= 56; ++x) pixel_in(expected, x, y) = 2;
  }
  paint_glyph(expected, Glyph8x8('X'), 8, true, 40, 20, 9);
  paint_glyph(expected, Glyph8x8('Y'), 8, true, 48, 20, 9);
  x_bgprintf(40, 20, 0, 9, 2, "XY");
  EXPECT_EQ(DescribeDifference(planes(), expected), "");
}

// 120 characters of a one-pixel-wide font: the first 99 are drawn, the rest cut off.
TEST_F(TextTest, TextLongerThan99CharactersIsCut) {
  std::vector<unsigned char> font = {'|', 0, 1, 0, 0x01, 1};
  x_register_userfont(font.data());
  x_set_font(2);
  for (int x = 0; x < 320; ++x) pixel(x, 100) = 0;
  x_printf(0, 100, 0, 8, "%s", std::string(120, '|').c_str());
  for (int x = 0; x < 99; ++x) EXPECT_EQ(pixel(x, 100), 8) << x;
  for (int x = 99; x < 130; ++x) EXPECT_EQ(pixel(x, 100), 0) << x;
  for (int x = 0; x < 320; ++x) pixel(x, 101) = 0;
  x_bgprintf(0, 101, 0, 8, 6, "%s", std::string(150, '|').c_str());
  for (int x = 0; x <= 99; ++x) EXPECT_NE(pixel(x, 101), 0) << x;
  for (int x = 100; x < 160; ++x) EXPECT_EQ(pixel(x, 101), 0) << x;
}

// Without a font there is nothing to draw: before x_text_init, with the user font selected
// before any was registered, and for codes below a user font's first code.
TEST_F(TextTest, NoGlyphDrawsNothing) {
  Planes before = planes();
  EXPECT_EQ(x_char_put('A', 10, 10, 0, 1), 0u);
  EXPECT_EQ(x_get_char_width('A'), 0u);
  x_printf(10, 10, 0, 1, "hello");
  x_bgprintf(10, 10, 0, 1, 2, "hello");
  EXPECT_EQ(DescribeDifference(planes(), before), "");

  x_text_init();
  x_set_font(2);
  EXPECT_EQ(x_char_put('A', 10, 10, 0, 1), 0u);
  x_bgprintf(10, 10, 0, 1, 2, "hello");
  EXPECT_EQ(DescribeDifference(planes(), before), "");

  std::vector<unsigned char> font = ProportionalFont();
  x_register_userfont(font.data());
  x_set_font(2);
  EXPECT_EQ(x_char_put('0', 10, 10, 0, 1), 0u);
  EXPECT_EQ(x_get_char_width('0'), 0u);
  EXPECT_EQ(DescribeDifference(planes(), before), "");
}

}  // namespace
