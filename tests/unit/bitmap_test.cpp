// Planar bitmaps: the two conversions and the transfers between a PBM and a page.
#include <gtest/gtest.h>

#include <vector>

#include "modex/XPBITMAP.h"
#include "modex/xbmtools.h"
#include "tests/unit/modex_fixture.h"

namespace {

using modex_test::DescribeDifference;
using modex_test::ModeXTest;
using modex_test::Planes;

// A PBM of the given size whose pixel (j, r) is distinct and never 0, laid out by the format:
// pixel column j, row r at data byte (j mod 4) x planeWidth x height + r x planeWidth + j / 4.
std::vector<unsigned char> MakePbm(int planeWidth, int height, int seed = 0) {
  // The buffer holds 2 header bytes plus four plane blocks of planeWidth x height bytes. For
  // example, planeWidth 3 and height 5 give 62 bytes. The header stores the plane width, so a
  // pixel row is 4 x planeWidth pixels wide.
  std::vector<unsigned char> pbm(2 + 4 * planeWidth * height);
  pbm[0] = static_cast<unsigned char>(planeWidth);
  pbm[1] = static_cast<unsigned char>(height);
  for (int r = 0; r < height; ++r) {
    for (int j = 0; j < 4 * planeWidth; ++j) {
      // Values are 1 + (...) % 255, so they lie in 1..255 and are never 0, which the
      // masked-drawing expectations depend on.
      pbm[2 + (j % 4) * planeWidth * height + r * planeWidth + j / 4] =
          static_cast<unsigned char>(1 + (seed + 7 * j + 31 * r) % 255);
    }
  }
  return pbm;
}

// Sizes are read back from the header, so this works on any buffer whose first two bytes describe
// its layout, including a copied prefix.
unsigned char PbmPixel(const std::vector<unsigned char>& pbm, int j, int r) {
  int planeWidth = pbm[0], height = pbm[1];
  return pbm[2 + (j % 4) * planeWidth * height + r * planeWidth + j / 4];
}

// ---- Conversions ------------------------------------------------------------------------------

// The mapping as stated for the conversion: PBM data byte i takes BM data byte
// (4i mod N) + (4i div N), N = width x height.
TEST(BitmapConversion, BmToPbmFollowsTheIndexMapping) {
  // 252 x 255 gives a header width of 63, the largest plane width that still converts back (see
  // the next test). 4 x 1 is a single four-pixel row.
  for (auto [width, height] : {std::pair{40, 40}, std::pair{8, 3}, std::pair{252, 255}, std::pair{4, 1}}) {
    int n = width * height;
    // The PBM gets 8 extra bytes preset to 0x5A, so a write beyond 2 + n shows up.
    std::vector<char> bm(2 + n), pbm(2 + n + 8, char(0x5A));
    bm[0] = char(width);
    bm[1] = char(height);
    for (int i = 0; i < n; ++i) bm[2 + i] = char(i * 13 + i / 251);
    EXPECT_EQ(x_bm_to_pbm(bm.data(), pbm.data()), 0);
    EXPECT_EQ((unsigned char)pbm[0], width / 4);
    EXPECT_EQ((unsigned char)pbm[1], height);
    int mismatches = 0;
    for (int i = 0; i < n; ++i) {
      // Worked case, 8 x 3 so n = 24, i = 7: 28 % 24 + 28 / 24 = 5. PBM byte 7 is block 1, offset
      // 1, which is pixel (5, 0), BM byte 5.
      int from = (4 * i) % n + (4 * i) / n;
      // Every mismatch is counted, but only the first five per size are reported.
      if (pbm[2 + i] != bm[2 + from] && mismatches++ < 5) {
        ADD_FAILURE() << width << "x" << height << ": PBM byte " << i << " should come from BM byte " << from;
      }
    }
    for (int i = 2 + n; i < 2 + n + 8; ++i) EXPECT_EQ(pbm[i], char(0x5A)) << "written past the PBM";
  }
}

TEST(BitmapConversion, RoundTripGivesTheSameBytes) {
  std::vector<char> bm(2 + 40 * 40), pbm(2 + 40 * 40), back(2 + 40 * 40);
  bm[0] = 40;
  bm[1] = 40;
  for (int i = 0; i < 1600; ++i) bm[2 + i] = char((i * 37) ^ (i >> 3));
  ASSERT_EQ(x_bm_to_pbm(bm.data(), pbm.data()), 0);
  // 40 / 4 = 10, the plane width.
  EXPECT_EQ(pbm[0], 10);
  EXPECT_EQ(pbm[1], 40);
  ASSERT_EQ(x_pbm_to_bm(pbm.data(), back.data()), 0);
  EXPECT_EQ(back, bm);
}

TEST(BitmapConversion, PbmToBmRefusesWidthsBeyondOneByte) {
  struct Case {
    int planeWidth;
    int result;
  };
  // A plane width of 63 means 252 pixels, which fits the one-byte BM width. Widths 64 and 255
  // would need 256 or more and must return 1.
  for (Case c : {Case{63, 0}, Case{64, 1}, Case{255, 1}}) {
    std::vector<unsigned char> pbm = MakePbm(c.planeWidth, 2);
    // The destination is filled with 0x77 and copied, so a refused call can be checked for leaving
    // it untouched.
    std::vector<char> bm(2 + 4 * c.planeWidth * 2, char(0x77));
    std::vector<char> before = bm;
    EXPECT_EQ(x_pbm_to_bm(reinterpret_cast<char*>(pbm.data()), bm.data()), c.result) << c.planeWidth;
    if (c.result != 0) {
      EXPECT_EQ(bm, before) << "a refused conversion wrote into the destination";
      continue;
    }
    EXPECT_EQ((unsigned char)bm[0], 4 * c.planeWidth);
    EXPECT_EQ(bm[1], 2);
    for (int r = 0; r < 2; ++r) {
      for (int j = 0; j < 4 * c.planeWidth; ++j) {
        ASSERT_EQ((unsigned char)bm[2 + r * 4 * c.planeWidth + j], PbmPixel(pbm, j, r)) << "pixel " << j << "," << r;
      }
    }
  }
}

// A width that is not a multiple of 4: the header records width / 4 and the PBM gets exactly
// the columns of the whole groups, nothing more (so it never outgrows its declared size).
TEST(BitmapConversion, BmWidthNotMultipleOfFourKeepsTheWholeGroups) {
  const int width = 10, height = 3;
  std::vector<char> bm(2 + width * height);
  bm[0] = width;
  bm[1] = height;
  for (int i = 0; i < width * height; ++i) bm[2 + i] = char(100 + i);
  // Width 10 keeps 10 / 4 = 2 plane columns, 8 pixels per row. The buffer is 2 + 24 bytes plus 4
  // guard bytes of 0x11.
  std::vector<char> pbm(2 + 4 * 2 * height + 4, char(0x11));
  EXPECT_EQ(x_bm_to_pbm(bm.data(), pbm.data()), 0);
  EXPECT_EQ(pbm[0], 2);
  EXPECT_EQ(pbm[1], 3);
  std::vector<unsigned char> got(pbm.begin(), pbm.begin() + 2 + 24);
  for (int r = 0; r < height; ++r) {
    // BM pixel (j, r) holds 100 + r x width + j; for example, (5, 2) holds 125. Columns 8 and 9
    // are dropped.
    for (int j = 0; j < 8; ++j) EXPECT_EQ(PbmPixel(got, j, r), 100 + r * width + j) << j << "," << r;
  }
  for (int i = 2 + 24; i < int(pbm.size()); ++i) EXPECT_EQ(pbm[i], char(0x11)) << "written past the PBM";
}

// ---- Drawing ----------------------------------------------------------------------------------

class BitmapTest : public ModeXTest {};

// Pixel (j, r) of the bitmap lands on pixel (x + j, y + r) of the page; nothing else changes.
TEST_F(BitmapTest, PutPlacesEveryPixelAtItsPagePosition) {
  // x covers all four values of x mod 4, as well as 0 and 317.
  for (int x : {8, 9, 10, 11, 0, 317}) {
    fill_noise(x);
    std::vector<unsigned char> pbm = MakePbm(3, 5, x);
    Planes expected = planes();
    for (int r = 0; r < 5; ++r) {
      for (int j = 0; j < 12; ++j) pixel_in(expected, x + j, 7 + r, 22400) = PbmPixel(pbm, j, r);
    }
    x_put_pbm(x, 7, 22400, pbm.data());
    EXPECT_EQ(DescribeDifference(planes(), expected), "") << "x = " << x;
    EXPECT_EQ(vga_.sequencer_index, 0x02);
    // Block k goes to plane (x + k) & 3, so the last block, 3, sets the mask. For example, x = 9
    // gives plane 0 and mask 1.
    EXPECT_EQ(map_mask(), 1 << ((x + 3) & 3)) << "Map Mask should enable the last plane written";
  }
}

// Where each plane block goes: VGA plane and byte column of its first pixel.
TEST_F(BitmapTest, PlaneBlocksGoToTheirPlaneAndByteColumn) {
  struct Case {
    int x, block, plane, byteColumn;
  };
  // With x = 11, block 0 lands in plane 3, column 11 / 4 = 2. Block 1 wraps to plane 0 at pixel
  // 12, which is column 3.
  const Case cases[] = {
      {8, 0, 0, 2},  {8, 1, 1, 2},  {8, 2, 2, 2},  {8, 3, 3, 2},
      {11, 0, 3, 2}, {11, 1, 0, 3}, {11, 2, 1, 3}, {11, 3, 2, 3},
  };
  for (const Case& c : cases) {
    fill_noise();
    std::vector<unsigned char> pbm(2 + 4 * 1 * 1);
    pbm[0] = 1;
    pbm[1] = 1;
    // A one-row PBM of four pixels, each block a distinct byte, so the byte found identifies the
    // block.
    for (int k = 0; k < 4; ++k) pbm[2 + k] = static_cast<unsigned char>(0xA0 + k);
    x_put_pbm(c.x, 0, 0, pbm.data());
    EXPECT_EQ(planes()[c.plane][c.byteColumn], 0xA0 + c.block) << "x " << c.x << " block " << c.block;
  }
}

TEST_F(BitmapTest, EmptyBitmapDrawsNothingButSelectsThePlanes) {
  // Either the plane width or the height is 0, so the data is empty.
  for (auto [planeWidth, height] : {std::pair{0, 5}, std::pair{4, 0}}) {
    fill_noise();
    // The index is moved off Map Mask first, so the check below shows the put still selects it.
    vga_.sequencer_index = 0x03;
    Planes before = planes();
    std::vector<unsigned char> pbm(2 + 4 * planeWidth * height, 9);
    pbm[0] = static_cast<unsigned char>(planeWidth);
    pbm[1] = static_cast<unsigned char>(height);
    x_put_pbm(10, 10, 0, pbm.data());
    EXPECT_EQ(DescribeDifference(planes(), before), "");
    EXPECT_EQ(vga_.sequencer_index, 0x02);
    // (10 + 3) & 3 = 1, so the mask is 2.
    EXPECT_EQ(map_mask(), 1 << ((10 + 3) & 3));
    x_put_masked_pbm(10, 10, 0, pbm.data());
    EXPECT_EQ(DescribeDifference(planes(), before), "");
  }
}

TEST_F(BitmapTest, MaskedPutLeavesColourZeroPixelsAlone) {
  const int planeWidth = 13, height = 6, width = 4 * planeWidth;
  fill_noise();
  std::vector<unsigned char> pbm = MakePbm(planeWidth, height);
  // Clear a diagonal band, every pixel of one plane block and a run of whole rows to 0.
  for (int r = 0; r < height; ++r) {
    for (int j = 0; j < width; ++j) {
      // Zeros go in a diagonal band, all of plane block 2, and columns 21..39 of row 4.
      if ((j + r) % 3 == 0 || j % 4 == 2 || (j > 20 && j < 40 && r == 4)) {
        pbm[2 + (j % 4) * planeWidth * height + r * planeWidth + j / 4] = 0;
      }
    }
  }
  Planes expected = planes();
  for (int r = 0; r < height; ++r) {
    for (int j = 0; j < width; ++j) {
      // Only nonzero pixels overwrite the noise; zero pixels keep it.
      if (PbmPixel(pbm, j, r) != 0) pixel_in(expected, 21 + j, 30 + r) = PbmPixel(pbm, j, r);
    }
  }
  x_put_masked_pbm(21, 30, 0, pbm.data());
  EXPECT_EQ(DescribeDifference(planes(), expected), "");
  EXPECT_EQ(vga_.sequencer_index, 0x02);
}

TEST_F(BitmapTest, AllZeroBitmapIsInvisibleMaskedAndBlackOpaque) {
  fill_noise();
  std::vector<unsigned char> pbm(2 + 4 * 2 * 3, 0);
  pbm[0] = 2;
  pbm[1] = 3;
  Planes before = planes();
  // The masked put skips every 0, so nothing changes.
  x_put_masked_pbm(5, 5, 0, pbm.data());
  EXPECT_EQ(DescribeDifference(planes(), before), "");

  Planes expected = planes();
  for (int r = 0; r < 3; ++r) {
    for (int j = 0; j < 8; ++j) pixel_in(expected, 5 + j, 5 + r) = 0;
  }
  // The opaque put writes the zeros, blacking the 8 x 3 area.
  x_put_pbm(5, 5, 0, pbm.data());
  EXPECT_EQ(DescribeDifference(planes(), expected), "");
}

TEST_F(BitmapTest, GetReadsThePixelsInPlanarLayout) {
  fill_noise(3);
  for (int x : {12, 13, 15}) {
    // 5 x 7 plane layout, 20 pixels wide, with 4 guard bytes of 0xEE after it.
    std::vector<unsigned char> got(2 + 4 * 5 * 7 + 4, 0xEE);
    x_get_pbm(x, 20, 5, 7, 22400, got.data());
    EXPECT_EQ(got[0], 5);
    EXPECT_EQ(got[1], 7);
    for (int r = 0; r < 7; ++r) {
      for (int j = 0; j < 20; ++j) {
        ASSERT_EQ(PbmPixel(got, j, r), pixel(x + j, 20 + r, 22400)) << "x " << x << " pixel " << j << "," << r;
      }
    }
    for (size_t i = got.size() - 4; i < got.size(); ++i) EXPECT_EQ(got[i], 0xEE) << "written past the PBM";
    EXPECT_EQ(vga_.graphics_index, 0x04) << "Graphics index should stay at Read Map Select";
    // The last block read is block 3, plane (x + 3) & 3. For example, x = 13 gives 0.
    EXPECT_EQ(vga_.graphics[0x04], (x + 3) & 3) << "Read Map Select should hold the last plane read";
  }
}

TEST_F(BitmapTest, GetThenPutLeavesVideoMemoryUnchanged) {
  fill_noise(4);
  for (int x : {0, 6, 41, 303}) {
    Planes before = planes();
    std::vector<unsigned char> pbm(2 + 4 * 4 * 9);
    // Reading and writing back at the same place must restore the page exactly, so any
    // disagreement between the get and put layouts shows as a difference.
    x_get_pbm(x, 100, 4, 9, 0, pbm.data());
    x_put_pbm(x, 100, 0, pbm.data());
    EXPECT_EQ(DescribeDifference(planes(), before), "") << "x = " << x;
  }
}

}  // namespace
