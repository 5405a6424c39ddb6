// The picture the adapter sends to the monitor, checked on whole frames. Each expected image
// is built here from the pixel-addressing rule of the mode (which plane and offset a pixel
// comes from) and the pattern the test wrote, never from the scan-out code.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "platform/dos.h"
#include "platform/pc/machine.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/picture_difference.h"

namespace {

// A pattern that tells planes, byte columns and lines apart: no two neighbouring bytes of a
// plane, and no two planes at one offset, hold the same value.
uint8_t card(int plane, uint32_t offset) {
  return static_cast<uint8_t>(plane * 64 + (offset * 7 + offset / 80 * 3) % 61 + 1);
}

using Expected = std::function<uint8_t(int x, int y)>;

// Compares a whole frame with the picture `expected` describes.
::testing::AssertionResult frame_matches(const pc::IndexedFrame& frame, int width, int height,
                                         const Expected& expected) {
  if (frame.width != width || frame.height != height) {
    return ::testing::AssertionFailure() << "frame is " << frame.width << " x " << frame.height << ", expected "
                                         << width << " x " << height;
  }
  std::string difference = picture::DescribePixels(
      frame.pixels.size(), [&](size_t i) { return frame.pixels[i]; },
      [&](size_t i) { return expected(int(i % size_t(width)), int(i / size_t(width))); },
      [&](size_t i) { return std::pair<int, int>(int(i % size_t(width)), int(i / size_t(width))); });
  if (!difference.empty()) return ::testing::AssertionFailure() << difference;
  return ::testing::AssertionSuccess();
}

class ScanOutTest : public testsupport::MachineTest {
 protected:
  // The unchained 320 x 240 mode written register by register: mode 0x13, chain-4 off, the
  // 480-line timing with each line shown twice, byte addressing, 80 bytes a line.
  void unchained_320x240() {
    unchained();
    outp(0x3C2, 0xE3);
    outp(0x3D4, 0x11);
    outp(0x3D5, inp(0x3D5) & 0x7F);
    for (uint16_t w : {0x0D06, 0x3E07, 0x4109, 0xEA10, 0xAC11, 0xDF12, 0x0014, 0xE715, 0x0616, 0xE317, 0x2813}) {
      outpw(0x3D4, w);
    }
    fill_card();
  }

  void fill_card() {
    for (int p = 0; p < 4; ++p) {
      for (uint32_t o = 0; o < pc::PLANE_SIZE; ++o) vga_.planes[p][o] = card(p, o);
    }
  }

  void set_start(uint16_t offset) {
    outpw(0x3D4, static_cast<uint16_t>(0x0D | (offset & 0xFF) << 8));
    outpw(0x3D4, static_cast<uint16_t>(0x0C | (offset >> 8) << 8));
    machine_.advance_to_next_retrace();
  }

  void attribute(uint8_t index, uint8_t value) {
    inp(0x3DA);
    outp(0x3C0, index | 0x20);
    outp(0x3C0, value);
  }

  void line_compare(int line) {
    outpw(0x3D4, static_cast<uint16_t>(0x18 | (line & 0xFF) << 8));
    outp(0x3D4, 0x07);
    outp(0x3D5, static_cast<uint8_t>((inp(0x3D5) & ~0x10) | (line >> 8 & 1) << 4));
    outp(0x3D4, 0x09);
    outp(0x3D5, static_cast<uint8_t>((inp(0x3D5) & ~0x40) | (line >> 9 & 1) << 6));
  }
};

TEST_F(ScanOutTest, UnchainedTestCardShowsPlanesInOrderByteColumnsAndPitch) {
  unchained_320x240();
  set_start(0);
  pc::IndexedFrame frame = vga_.scan_out();
  EXPECT_TRUE(frame_matches(frame, 320, 240, [](int x, int y) { return card(x % 4, y * 80 + x / 4); }));
  EXPECT_DOUBLE_EQ(frame.pixel_aspect(), 1.0);

  // A wider logical line (Offset 45: 180 bytes) changes only the pitch.
  outpw(0x3D4, 0x2D13);
  EXPECT_TRUE(frame_matches(vga_.scan_out(), 320, 240, [](int x, int y) { return card(x % 4, y * 90 + x / 4); }));
}

TEST_F(ScanOutTest, PageShownFromColumnFiveLineFiveWithPelPanning) {
  unchained_320x240();
  const uint32_t page = 22400;
  set_start(static_cast<uint16_t>(page + 5 * 80 + 5 / 4));
  attribute(0x13, 2);  // one pixel
  EXPECT_TRUE(frame_matches(vga_.scan_out(), 320, 240, [&](int x, int y) {
    int px = x + 5, py = y + 5;
    return card(px % 4, page + py * 80 + px / 4);
  }));
  // Panning values 0, 2, 4, 6 move the picture by 0 to 3 pixels.
  for (int shift = 0; shift < 4; ++shift) {
    attribute(0x13, static_cast<uint8_t>(shift * 2));
    EXPECT_TRUE(frame_matches(vga_.scan_out(), 320, 240,
                              [&](int x, int y) {
                                int px = 4 + x + shift, py = y + 5;
                                return card(px % 4, page + py * 80 + px / 4);
                              }))
        << "pel panning " << shift * 2;
  }
}

TEST_F(ScanOutTest, SplitScreenRestartsAtZeroAndIgnoresPanningWhenAsked) {
  unchained_320x240();
  const uint32_t page = 3200;
  set_start(static_cast<uint16_t>(page + 401));
  attribute(0x13, 2);
  line_compare(399);  // the split begins at scan line 400, pixel line 200
  auto upper = [&](int x, int y) { return card((x + 5) % 4, page + (y + 5) * 80 + (x + 5) / 4); };

  attribute(0x10, 0x41 | 0x20);
  EXPECT_TRUE(frame_matches(vga_.scan_out(), 320, 240,
                            [&](int x, int y) { return y < 200 ? upper(x, y) : card(x % 4, (y - 200) * 80 + x / 4); }));

  attribute(0x10, 0x41);  // without Mode Control bit 5 the split area pans too
  EXPECT_TRUE(frame_matches(vga_.scan_out(), 320, 240, [&](int x, int y) {
    return y < 200 ? upper(x, y) : card((x + 1) % 4, (y - 200) * 80 + (x + 1) / 4);
  }));

  // Bits 8 and 9 of the line compare live in 0x07 and 0x09: 1023 is below the screen.
  line_compare(1023);
  EXPECT_TRUE(frame_matches(vga_.scan_out(), 320, 240, upper));
}

TEST_F(ScanOutTest, Mode13hIsChainedWithDoublewordAddressing) {
  bios_mode(0x13);
  auto pattern = [](int x, int y) { return static_cast<uint8_t>((x * 3 + y * 5) ^ (x >> 3)); };
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) pbVGABuffer[y * 320 + x] = pattern(x, y);
  }
  machine_.advance_to_next_retrace();
  pc::IndexedFrame frame = vga_.scan_out();
  EXPECT_TRUE(frame_matches(frame, 320, 200, pattern));
  EXPECT_NEAR(frame.pixel_aspect(), 5.0 / 6.0, 1e-12);

  // Chain-4 put byte a in plane a mod 4 at plane offset a rounded down to a multiple of 4.
  EXPECT_EQ(vga_.planes[2][4 * 10], pattern(42, 0));
  EXPECT_EQ(vga_.planes[1][4 * 80], pattern(1, 1));
}

TEST_F(ScanOutTest, Mode13hCarriesTheDacColoursThroughThePelMask) {
  bios_mode(0x13);
  pc::IndexedFrame frame = vga_.scan_out();
  // A few entries of the BIOS's default palette, by hand.
  EXPECT_EQ(frame.palette[0], (pc::Rgb6{0, 0, 0}));
  EXPECT_EQ(frame.palette[6], (pc::Rgb6{42, 21, 0}));
  EXPECT_EQ(frame.palette[9], (pc::Rgb6{21, 21, 63}));
  EXPECT_EQ(frame.palette[31], (pc::Rgb6{63, 63, 63}));
  EXPECT_EQ(frame.palette[44], (pc::Rgb6{63, 63, 0}));
  EXPECT_EQ(frame.palette[90], (pc::Rgb6{63, 54, 45}));
  EXPECT_EQ(frame.palette[128], (pc::Rgb6{14, 14, 28}));
  EXPECT_EQ(frame.palette[247], (pc::Rgb6{11, 12, 16}));
  EXPECT_EQ(frame.palette[255], (pc::Rgb6{0, 0, 0}));

  outp(0x3C8, 0x13);
  for (int v : {1, 2, 3}) outp(0x3C9, static_cast<uint8_t>(v));
  outp(0x3C6, 0x1F);  // index 0xF3 now shows colour 0x13
  frame = vga_.scan_out();
  EXPECT_EQ(frame.palette[0x13], (pc::Rgb6{1, 2, 3}));
  EXPECT_EQ(frame.palette[0xF3], (pc::Rgb6{1, 2, 3}));
}

TEST_F(ScanOutTest, DisplayStartChangesOnlyAtTheNextRetrace) {
  unchained_320x240();
  set_start(0);
  outpw(0x3D4, 0x0D | 80 << 8);  // one line further down, written but not yet taken
  EXPECT_TRUE(frame_matches(vga_.scan_out(), 320, 240, [](int x, int y) { return card(x % 4, y * 80 + x / 4); }));
  machine_.advance_to_next_retrace();
  EXPECT_TRUE(frame_matches(vga_.scan_out(), 320, 240, [](int x, int y) { return card(x % 4, (y + 1) * 80 + x / 4); }));
}

// A line may start anywhere before the end of the planes and run on from their start: at a
// multiple of 16 bytes before the end, or a few bytes past one.
TEST_F(ScanOutTest, AddressesWrapWithinThePlanes) {
  unchained_320x240();
  for (uint16_t start : {0xFFF0, 0xFFF7, 0xFFFF}) {
    set_start(start);
    EXPECT_TRUE(frame_matches(vga_.scan_out(), 320, 240,
                              [start](int x, int y) { return card(x % 4, (start + y * 80u + x / 4) & 0xFFFF); }))
        << "start " << start;
  }
}

// Rows of scan lines: Maximum Scan Line repeats each pixel line, double scan doubles again.
struct RowCase {
  uint8_t max_scan_line;  // CRTC 0x09 bits 0-4 and 7 (bit 6 kept clear of the line compare)
  int height;
};

TEST_F(ScanOutTest, MaximumScanLineAndDoubleScanSetTheNumberOfPixelLines) {
  const RowCase cases[] = {{0x00, 480}, {0x01, 240}, {0x03, 120}, {0x80, 240}, {0x81, 120}};
  unchained_320x240();
  set_start(0);
  for (const RowCase& c : cases) {
    outpw(0x3D4, static_cast<uint16_t>(0x09 | c.max_scan_line << 8));
    EXPECT_TRUE(frame_matches(vga_.scan_out(), 320, c.height, [](int x, int y) { return card(x % 4, y * 80 + x / 4); }))
        << "CRTC 0x09 = " << int(c.max_scan_line);
    // Hosts take the screen's size without a scan-out.
    EXPECT_EQ(vga_.screen_size().width, 320);
    EXPECT_EQ(vga_.screen_size().height, c.height) << "CRTC 0x09 = " << int(c.max_scan_line);
  }
}

TEST_F(ScanOutTest, WordModeFetchesEveryOtherByte) {
  unchained_320x240();
  set_start(0);
  outpw(0x3D4, 0xA317);  // byte mode off: address 2n (with MA13 in bit 0, here 0)
  EXPECT_TRUE(frame_matches(vga_.scan_out(), 320, 240, [](int x, int y) { return card(x % 4, 2 * (y * 80 + x / 4)); }));
}

TEST_F(ScanOutTest, SixteenColourPlanarModeGoesThroughTheAttributePalette) {
  unchained_320x240();
  set_start(0);
  attribute(0x10, 0x01);  // graphics, four bits a pixel: 640 pixels across
  for (int i = 0; i < 16; ++i) attribute(static_cast<uint8_t>(i), static_cast<uint8_t>(0x30 | (15 - i)));
  attribute(0x12, 0x0F);
  attribute(0x14, 0x04);  // colour select bits 2-3 give index bits 6-7
  EXPECT_TRUE(frame_matches(vga_.scan_out(), 640, 240, [](int x, int y) {
    uint32_t offset = y * 80 + x / 8;
    int bit = 7 - x % 8;
    int colour = 0;
    for (int p = 0; p < 4; ++p) colour |= (card(p, offset) >> bit & 1) << p;
    return static_cast<uint8_t>(0x40 | 0x30 | (15 - colour));
  }));
  EXPECT_EQ(vga_.screen_size().width, 640);
  EXPECT_EQ(vga_.screen_size().height, 240);
}

TEST_F(ScanOutTest, TextModeAndBlankedScreensAreBlack) {
  pc::IndexedFrame frame = vga_.scan_out();  // power-on text mode
  EXPECT_FALSE(vga_.in_graphics_mode());
  EXPECT_EQ(frame.width, 720);
  EXPECT_EQ(frame.height, 400);
  EXPECT_EQ(frame.pixels, std::vector<uint8_t>(720 * 400, 0));
  EXPECT_EQ(frame.palette[0], (pc::Rgb6{0, 0, 0}));
  EXPECT_EQ(vga_.screen_size().width, 720);
  EXPECT_EQ(vga_.screen_size().height, 400);

  unchained_320x240();
  set_start(0);
  outpw(0x3C4, 0x2101);  // Clocking Mode bit 5: screen off
  frame = vga_.scan_out();
  EXPECT_EQ(frame.width, 320);
  EXPECT_EQ(frame.height, 240);
  EXPECT_EQ(frame.pixels, std::vector<uint8_t>(320 * 240, 0));
  EXPECT_EQ(frame.palette[0x3F], (pc::Rgb6{0, 0, 0}));
  outpw(0x3C4, 0x0101);

  // An attribute index written without bit 5 opens the palette to the CPU and the card shows
  // the overscan colour.
  attribute(0x11, 0x2A);
  inp(0x3DA);
  outp(0x3C0, 0x13);
  frame = vga_.scan_out();
  EXPECT_EQ(frame.pixels, std::vector<uint8_t>(320 * 240, 0x2A));
}

// Hosts compare each frame with the one shown last: one differing pixel anywhere, a colour, or
// a size makes two frames differ.
TEST(IndexedFrameTest, OneDifferenceAnywhereMakesFramesDiffer) {
  pc::IndexedFrame frame;
  frame.width = 13;
  frame.height = 11;  // 143 pixels: two blocks of 64 and a tail
  frame.pixels.assign(143, 7);
  pc::IndexedFrame same = frame;
  EXPECT_TRUE(frame == same);
  for (size_t at :
       {size_t(0), size_t(7), size_t(8), size_t(63), size_t(64), size_t(100), size_t(127), size_t(128), size_t(142)}) {
    pc::IndexedFrame other = frame;
    other.pixels[at] = 8;
    EXPECT_FALSE(frame == other) << "pixel " << at;
  }
  pc::IndexedFrame recoloured = frame;
  recoloured.palette[255].b = 1;
  EXPECT_FALSE(frame == recoloured);
  pc::IndexedFrame resized = frame;
  resized.width = 11;
  resized.height = 13;
  EXPECT_FALSE(frame == resized);
}

}  // namespace

// A screen takes the picture as 32-bit pixels: each 6-bit component becomes v * 255 / 63,
// rounded, in the order the screen wants, row by row at the screen's pitch.
TEST(IndexedFrameTest, PixelsCarryTheExpandedColoursInTheScreensOrder) {
  pc::IndexedFrame frame;
  frame.width = 2;
  frame.height = 2;
  frame.pixels = {0, 1, 2, 1};
  frame.palette[0] = {0, 0, 0};
  frame.palette[1] = {63, 32, 1};   // 255, 130 (32 * 255 / 63 = 129.5), 4
  frame.palette[2] = {10, 20, 30};  // 40, 81, 121
  const size_t pitch = 3;           // pixels a row, one more than the picture's width
  std::vector<uint32_t> argb(pitch * 2, 0xDEADBEEF), rgba(pitch * 2, 0xDEADBEEF);
  pc::to_pixels(frame, pc::PixelOrder::Argb, argb.data(), pitch * 4);
  pc::to_pixels(frame, pc::PixelOrder::RgbaBytes, rgba.data(), pitch * 4);
  EXPECT_EQ(argb, (std::vector<uint32_t>{0xFF000000, 0xFFFF8204, 0xDEADBEEF, 0xFF285179, 0xFFFF8204, 0xDEADBEEF}));
  EXPECT_EQ(rgba, (std::vector<uint32_t>{0xFF000000, 0xFF0482FF, 0xDEADBEEF, 0xFF795128, 0xFF0482FF, 0xDEADBEEF}));
}
