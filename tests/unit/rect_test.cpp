// Rectangles and pixels: fills with their edge masks, clipping, patterned fills, the latched
// copies between and within pages, single pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "modex/XPOINT.h"
#include "modex/XRECT.h"
#include "tests/unit/modex_fixture.h"

namespace {

using modex_test::DescribeDifference;
using modex_test::ModeXTest;
using modex_test::Planes;

// Pixel (x, y) of a page with lines `pitch` bytes long: plane x mod 4, linear addresses (a
// column past the line's end is on the next line), wrapping within the 64 KB window.
uint8_t& At(Planes& p, int x, int y, int page, int pitch = 80) {
  return p[x & 3][static_cast<uint16_t>(page + y * pitch + (x >> 2))];
}

// Every pixel of the rectangle, corners in any order and both included.
void PaintRect(Planes& p, int x0, int y0, int x1, int y1, int page, uint8_t color) {
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) At(p, x, y, page) = color;
  }
}

class RectTest : public ModeXTest {
 protected:
  RectTest() { fill_noise(); }
};

struct FillCase {
  int x0, y0, x1, y1, page;
  uint8_t lastMask;  // the Map Mask of the last column group written
};

const FillCase kFills[] = {
    {1, 0, 2, 0, 0, 0x06},                                     // one byte: pixels 1 and 2
    {2, 0, 9, 3, 0, 0x03},                                     // 0x0C, whole, 0x03
    {7, 9, 4, 1, 0, 0x0F},                                     // corners swapped: byte column 1, lines 1-9
    {4, 1, 7, 9, 0, 0x0F},         {3, 3, 3, 3, 22400, 0x08},  // a single pixel
    {5, 0, 12, 0, 0, 0x01},                                    // left edge, one whole column, one pixel
    {1, 2, 7, 2, 0, 0x0F},                                     // left edge and one whole column
    {4, 0, 5, 7, 0, 0x03},                                     // inside one byte column
    {0, 0, 319, 239, 22400, 0x0F},                             // a whole page
    {0, 5, 325, 245, 22400, 0x03},                             // the board clear: wraps into the next line
    {318, 10, 321, 10, 0, 0x03},                               // across the end of a line
};

TEST_F(RectTest, FillPaintsExactlyTheRectangle) {
  for (const FillCase& c : kFills) {
    fill_noise(c.x0 * 7 + c.y1);
    Planes expected = planes();
    PaintRect(expected, c.x0, c.y0, c.x1, c.y1, c.page, 0x5B);
    x_rect_fill(c.x0, c.y0, c.x1, c.y1, c.page, 0x35B);
    EXPECT_EQ(DescribeDifference(planes(), expected), "")
        << "x_rect_fill(" << c.x0 << ", " << c.y0 << ", " << c.x1 << ", " << c.y1 << ")";
    EXPECT_TRUE(registers_left_ready());
    EXPECT_EQ(map_mask(), c.lastMask) << "x_rect_fill(" << c.x0 << ", " << c.y0 << ", " << c.x1 << ", " << c.y1 << ")";
  }
}

// The game's board clear at logical width 320: columns 320-325 of line 245 are columns 0-5 of
// line 246.
TEST_F(RectTest, BoardClearReachesTheStartOfLine246) {
  x_rect_fill(0, 5, 325, 245, 22400, 0);
  for (int x = 0; x < 6; ++x) EXPECT_EQ(pixel(x, 246, 22400), 0) << x;
  EXPECT_NE(pixel(6, 246, 22400) | pixel(7, 246, 22400), 0) << "column 6 of line 246 should be left alone";
  for (int x = 0; x < 320; ++x) ASSERT_EQ(pixel(x, 245, 22400), 0) << x;
}

TEST_F(RectTest, ClippedFillStaysInsideTheClipRectangle) {
  LeftClip = 10;
  RightClip = 100;
  TopClip = 0;
  BottomClip = 50;
  struct Case {
    int x0, y0, x1, y1;
    bool drawn;
    int cx0, cy0, cx1, cy1;  // what is filled
  };
  const Case cases[] = {
      {0, 0, 5, 5, false, 0, 0, 0, 0},      // left of the rectangle
      {101, 0, 200, 5, false, 0, 0, 0, 0},  // right of it
      {20, 60, 30, 51, false, 0, 0, 0, 0},  // below it, corners swapped
      {0, 0, 50, 60, true, 10, 0, 50, 50},
      {120, 0, 100, 10, true, 100, 0, 100, 10},  // column 100 only
      {95, -5, 105, 55, true, 95, 0, 100, 50},
      {10, 50, 10, 50, true, 10, 50, 10, 50},  // the clip bounds themselves are inside
  };
  for (const Case& c : cases) {
    fill_noise(c.x0 + c.y1);
    Planes expected = planes();
    if (c.drawn) PaintRect(expected, c.cx0, c.cy0, c.cx1, c.cy1, 0, 77);
    x_rect_fill_clipped(c.x0, c.y0, c.x1, c.y1, 0, 77);
    EXPECT_EQ(DescribeDifference(planes(), expected), "")
        << "x_rect_fill_clipped(" << c.x0 << ", " << c.y0 << ", " << c.x1 << ", " << c.y1 << ")";
  }
}

// ---- Patterned fills ---------------------------------------------------------------------------

class PatternTest : public RectTest {
 protected:
  unsigned char pattern_[16];
  PatternTest() {
    for (int i = 0; i < 16; ++i) pattern_[i] = static_cast<unsigned char>(0xC0 + i);
  }
  // Pixel (x, y) takes pattern pixel x mod 4 of row y mod 4; the pattern itself is kept in the
  // last four bytes of video memory, row r at 0xFFFC + r, pixel k in plane k.
  void paint_pattern(Planes& p, int x0, int y0, int x1, int y1, int page) {
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) At(p, x, y, page) = pattern_[4 * (y & 3) + (x & 3)];
    }
    for (int r = 0; r < 4; ++r) {
      for (int k = 0; k < 4; ++k) p[k][0xFFFC + r] = pattern_[4 * r + k];
    }
  }
};

TEST_F(PatternTest, PatternFillRepeatsTheFourByFourTile) {
  const FillCase cases[] = {
      {1, 1, 10, 6, 0, 0}, {0, 0, 3, 3, 0, 0}, {2, 9, 2, 5, 0, 0}, {13, 40, 6, 31, 22400, 0}, {0, 0, 319, 239, 0, 0},
  };
  for (const FillCase& c : cases) {
    fill_noise(c.x1);
    Planes expected = planes();
    paint_pattern(expected, c.x0, c.y0, c.x1, c.y1, c.page);
    x_rect_pattern(c.x0, c.y0, c.x1, c.y1, c.page, pattern_);
    EXPECT_EQ(DescribeDifference(planes(), expected), "")
        << "x_rect_pattern(" << c.x0 << ", " << c.y0 << ", " << c.x1 << ", " << c.y1 << ")";
    EXPECT_TRUE(registers_left_ready());
  }
}

TEST_F(PatternTest, ClippedPatternFillCutsOrDrawsNothing) {
  LeftClip = 10;
  RightClip = 100;
  TopClip = 0;
  BottomClip = 50;
  Planes before = planes();
  x_rect_pattern_clipped(0, 0, 5, 5, 0, pattern_);
  EXPECT_EQ(DescribeDifference(planes(), before), "") << "a rectangle outside the clip draws nothing at all";

  Planes expected = planes();
  paint_pattern(expected, 10, 0, 50, 50, 0);
  x_rect_pattern_clipped(0, 0, 50, 60, 0, pattern_);
  EXPECT_EQ(DescribeDifference(planes(), expected), "");
  EXPECT_TRUE(registers_left_ready());
}

// ---- Copies ---------------------------------------------------------------------------------------

struct CopyCase {
  int x0, y0, x1, y1, destX, destY, srcPage, dstPage, srcWidth, dstWidth;
  uint8_t lastMask;
};

TEST_F(RectTest, VideoCopyMovesThePixelsOfTheRectangle) {
  const CopyCase cases[] = {
      {0, 0, 16, 2, 4, 10, 0, 22400, 320, 320, 0x0F},  // four whole bytes a line
      {16, 2, 0, 0, 4, 10, 0, 22400, 320, 320, 0x0F},  // corners swapped
      {5, 0, 9, 1, 5, 3, 0, 22400, 320, 320, 0x01},    // masks 0x0E and 0x01: pixels 5-8
      {6, 4, 7, 9, 10, 50, 0, 0, 320, 320, 0x04},      // one byte: pixel 6 only
      {3, 0, 13, 2, 3, 100, 0, 0, 320, 320, 0x01},     // pixels 3-12 within one page
      {8, 0, 40, 3, 8, 0, 0, 30000, 320, 640, 0x0F},   // different line widths
      {1, 7, 300, 20, 41, 30, 40000, 100, 1280, 320, 0x0F},
  };
  for (const CopyCase& c : cases) {
    fill_noise(c.x1 + c.destY);
    Planes before = planes();
    Planes expected = planes();
    int x0 = std::min(c.x0, c.x1), x1 = std::max(c.x0, c.x1);
    int y0 = std::min(c.y0, c.y1), y1 = std::max(c.y0, c.y1);
    // Whole byte columns move: pixel x goes to the same plane, shifted by whole bytes.
    int byteShift = (c.destX >> 2) - (x0 >> 2);
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        At(expected, x + 4 * byteShift, c.destY + y - y0, c.dstPage, c.dstWidth / 4) =
            At(before, x, y, c.srcPage, c.srcWidth / 4);
      }
    }
    x_cp_vid_rect(c.x0, c.y0, c.x1, c.y1, c.destX, c.destY, c.srcPage, c.dstPage, c.srcWidth, c.dstWidth);
    EXPECT_EQ(DescribeDifference(planes(), expected), "") << "x_cp_vid_rect(" << c.x0 << ", " << c.y0 << ", " << c.x1
                                                          << ", " << c.y1 << ", " << c.destX << ", " << c.destY << ")";
    EXPECT_TRUE(registers_left_ready());
    EXPECT_EQ(vga_.graphics_index, 0x08);
    EXPECT_EQ(map_mask(), c.lastMask);
  }
}

// A rectangle without columns (x0 = x1 on a byte boundary) copies nothing.
TEST_F(RectTest, VideoCopyOfAnEmptyRectangleCopiesNothing) {
  Planes before = planes();
  x_cp_vid_rect(8, 0, 8, 5, 40, 0, 0, 0, 320, 320);
  x_cp_vid_rect(9, 0, 9, 5, 41, 0, 0, 0, 320, 320);
  x_cp_vid_rect(8, 5, 20, 5, 40, 0, 0, 0, 320, 320);
  EXPECT_EQ(DescribeDifference(planes(), before), "");
  EXPECT_TRUE(registers_left_ready());
}

// The copy writes its masks to the Sequencer data port alone: whatever index was selected
// last receives them.
TEST_F(RectTest, VideoCopyWritesMasksThroughTheDataPortOnly) {
  outp(0x3C4, 0x03);
  vga_.sequencer[0x02] = 0x0F;
  x_cp_vid_rect(5, 0, 9, 1, 5, 3, 0, 22400, 320, 320);
  EXPECT_EQ(vga_.sequencer[0x03], 0x01);
  EXPECT_EQ(vga_.sequencer[0x02], 0x0F);
}

TEST_F(RectTest, ShiftRectEqualsACopyThroughASeparateBuffer) {
  struct Case {
    int x0, y0, x1, y1, destX, destY;
  };
  const Case cases[] = {
      {0, 0, 16, 4, 8, 1},     // down and right, overlapping: copied backwards
      {8, 1, 24, 5, 0, 0},     // up and left, overlapping: copied forwards
      {0, 10, 40, 12, 4, 10},  // one byte right on the same lines
      {4, 10, 40, 12, 0, 10},  // one byte left
      {0, 20, 20, 30, 0, 15},  // up
      {0, 20, 20, 30, 0, 25},  // down
      {12, 40, 5, 30, 9, 35},  // corners swapped: byte columns 1-2
      {8, 50, 16, 52, 9, 50},  // same byte column, destX > x0: bytes onto themselves
  };
  for (const Case& c : cases) {
    fill_noise(c.x0 + 3 * c.destY);
    Planes before = planes();
    Planes expected = planes();
    int x0 = std::min(c.x0, c.x1), x1 = std::max(c.x0, c.x1);
    int y0 = std::min(c.y0, c.y1), y1 = std::max(c.y0, c.y1);
    for (int y = y0; y < y1; ++y) {
      for (int column = x0 >> 2; column < (x1 + 3) >> 2; ++column) {
        for (int plane = 0; plane < 4; ++plane) {
          expected[plane][(c.destY + y - y0) * 80 + (c.destX >> 2) + column - (x0 >> 2)] =
              before[plane][y * 80 + column];
        }
      }
    }
    x_shift_rect(c.x0, c.y0, c.x1, c.y1, c.destX, c.destY, 0);
    EXPECT_EQ(DescribeDifference(planes(), expected), "") << "x_shift_rect(" << c.x0 << ", " << c.y0 << ", " << c.x1
                                                          << ", " << c.y1 << ", " << c.destX << ", " << c.destY << ")";
    EXPECT_TRUE(registers_left_ready());
    EXPECT_EQ(map_mask(), 0x0F);
  }
}

TEST_F(RectTest, ShiftRectOntoItselfTouchesNeitherMemoryNorRegisters) {
  outp(0x3C4, 0x00);
  outp(0x3CE, 0x05);
  static_cast<void>(static_cast<unsigned char>(pbVGABuffer[1234]));
  Planes before = planes();
  auto sequencer = vga_.sequencer;
  auto graphics = vga_.graphics;
  auto latches = vga_.latches;
  x_shift_rect(4, 4, 40, 40, 4, 4, 0);
  EXPECT_EQ(DescribeDifference(planes(), before), "");
  EXPECT_EQ(vga_.sequencer_index, 0x00);
  EXPECT_EQ(vga_.graphics_index, 0x05);
  EXPECT_TRUE(vga_.sequencer == sequencer);
  EXPECT_TRUE(vga_.graphics == graphics);
  EXPECT_TRUE(vga_.latches == latches);
}

// ---- Pixels ---------------------------------------------------------------------------------------

TEST_F(RectTest, PutPixSetsOnePixelAndGetPixReadsItBack) {
  struct Case {
    int x, y, page, color;
    uint8_t mask;
  };
  const Case cases[] = {
      {5, 3, 0, 200, 0x02},
      {0, 0, 22400, 1, 0x01},
      {319, 239, 0, 0x1FE, 0x08},
      {322, 7, 0, 3, 0x04},
  };
  for (const Case& c : cases) {
    Planes expected = planes();
    At(expected, c.x, c.y, c.page) = static_cast<uint8_t>(c.color);
    x_put_pix(c.x, c.y, c.page, c.color);
    EXPECT_EQ(DescribeDifference(planes(), expected), "") << c.x << "," << c.y;
    EXPECT_EQ(map_mask(), c.mask);
    EXPECT_TRUE(registers_left_ready());
    EXPECT_EQ(x_get_pix(c.x, c.y, c.page), c.color & 0xFF);
    EXPECT_EQ(vga_.graphics[0x04], c.x & 3) << "Read Map Select";
  }
}

TEST_F(RectTest, GetPixReadsEachPlane) {
  for (int x = 40; x < 48; ++x) EXPECT_EQ(x_get_pix(x, 17, 22400), pixel(x, 17, 22400)) << x;
}

}  // namespace
