// Modes, pages, display start and split screen of the graphics layer, checked on its globals,
// on the adapter's registers and on the picture the adapter shows.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "modex/xmain.h"
#include "platform/pc/machine.h"
#include "tests/support/machine_fixture.h"

namespace {

// Runs each test against the fixture's emulated adapter vga_ and machine machine_, so the layer's
// register writes and the picture they produce can be inspected directly.
class XmainTest : public testsupport::MachineTest {
 protected:
  int line_compare() const {
    return vga_.crtc[0x18] | (vga_.crtc[0x07] >> 4 & 1) << 8 | (vga_.crtc[0x09] >> 6 & 1) << 9;
  }
  // Attribute register 0x13 holds the horizontal pel panning.
  uint8_t pel_panning() const { return vga_.attribute[0x13]; }
};

// ---- Modes ----------------------------------------------------------------------------------

TEST_F(XmainTest, Mode1WithWidth320SetsTheGeometryAndTheAdapter) {
  ASSERT_EQ(x_set_mode(1, 320), 0);
  EXPECT_EQ(InGraphics, 1);
  EXPECT_EQ(CurrXMode, 1);
  EXPECT_EQ(DoubleScanFlag, 1);
  EXPECT_EQ(ScrnPhysicalPixelWidth, 320);
  // Each of the four planes holds a quarter of the pixels, so 320 pixels take 80 bytes per line.
  EXPECT_EQ(ScrnPhysicalByteWidth, 80);
  EXPECT_EQ(ScrnPhysicalHeight, 240);
  EXPECT_EQ(ScrnLogicalPixelWidth, 320);
  EXPECT_EQ(ScrnLogicalByteWidth, 80);
  // The logical height is as many 80-byte lines as fit in 65535 bytes: 65535 / 80 = 819.
  EXPECT_EQ(ScrnLogicalHeight, 819);
  // Memory beyond the single visible page begins at 240 lines * 80 bytes = 19200.
  EXPECT_EQ(NonVisual_Offs, 19200);
  EXPECT_EQ(MaxScrollX, 0);
  EXPECT_EQ(MaxScrollY, 819 - 240);
  EXPECT_EQ(BottomClip, 819);
  EXPECT_EQ(VisiblePageOffs, 0);
  EXPECT_EQ(HiddenPageOffs, 0);

  // The offset register counts two-byte units: 80 / 2 = 40.
  EXPECT_EQ(vga_.crtc[0x13], 40);
  EXPECT_EQ(vga_.sequencer[0x04], 0x06) << "chain-4 off";
  EXPECT_EQ(vga_.misc_output, 0xE3);
  // Bit 7 of CRTC 0x11 write-protects CRTC 0x00 to 0x07.
  EXPECT_EQ(vga_.crtc[0x11], 0xAC) << "timing registers locked again";
  EXPECT_TRUE(vga_.in_graphics_mode());
  EXPECT_EQ(machine_.bios().mode(), 0x13);

  pc::IndexedFrame frame = vga_.scan_out();
  EXPECT_EQ(frame.width, 320);
  EXPECT_EQ(frame.height, 240);
  // The refresh rate follows from the 25.175 MHz dot clock over 800 dots by 527 lines, about 59.71
  // Hz.
  EXPECT_NEAR(vga_.timing().refresh_hz(), 25.175e6 / (800.0 * 527.0), 1e-9);
}

TEST_F(XmainTest, ModeSetClearsAllFourPlanes) {
  // Fills every plane with 0x5A so any byte the mode set misses shows up.
  for (auto& plane : vga_.planes) std::memset(plane.data(), 0x5A, plane.size());
  ASSERT_EQ(x_set_mode(1, 320), 0);
  for (int p = 0; p < 4; ++p) {
    for (size_t o = 0; o < pc::PLANE_SIZE; ++o) {
      ASSERT_EQ(vga_.planes[p][o], 0) << "plane " << p << " offset " << o;
    }
  }
}

struct WidthCase {
  int mode, requested, logical, offset_register;
};

TEST_F(XmainTest, LogicalWidthIsAMultipleOf16ButNeverBelowThePhysicalWidth) {
  // Requests are rounded down to a multiple of 16 and then raised to the physical width. So 340
  // gives 336, and 376 in the 360-wide mode 2 gives 368, but 376 in mode 4 rounds to 368 and is
  // raised back to its physical 376. Both 100 and -50 give 320, and the offset register is the
  // logical width / 8.
  const WidthCase cases[] = {
      {3, 360, 360, 45}, {0, 340, 336, 42}, {0, 100, 320, 40}, {4, 376, 376, 47},
      {2, 376, 368, 46}, {1, 640, 640, 80}, {1, -50, 320, 40},
  };
  for (const WidthCase& c : cases) {
    ASSERT_EQ(x_set_mode(c.mode, c.requested), 0);
    EXPECT_EQ(ScrnLogicalPixelWidth, c.logical) << "mode " << c.mode << " width " << c.requested;
    EXPECT_EQ(ScrnLogicalByteWidth, c.logical / 4);
    EXPECT_EQ(vga_.crtc[0x13], c.offset_register) << "mode " << c.mode << " width " << c.requested;
    // For example 640 pixels make 160-byte lines, and 65535 / 160 = 409 lines.
    EXPECT_EQ(ScrnLogicalHeight, 65535 / (c.logical / 4));
    EXPECT_EQ(MaxScrollX, c.logical - ScrnPhysicalPixelWidth);
  }
}

// The mode table as typed from the register list, one string per mode, and the picture each
// mode's timing must give.
struct ModeCase {
  // count is the table's number of CRTC entries, misc 0 marks a table giving no miscellaneous
  // output value, and refresh_hz 0 marks a mode whose refresh rate is not checked.
  int mode, width, height, misc, count;
  const char* crtc;
  double refresh_hz;
};

// Each item has the form "II=VV" in hex: characters 0-1 are the CRTC index and characters 3-4 the
// value.
std::vector<std::pair<int, int>> parse_pairs(const char* text) {
  std::vector<std::pair<int, int>> pairs;
  std::istringstream in(text);
  std::string item;
  while (in >> item)
    pairs.emplace_back(std::stoi(item.substr(0, 2), nullptr, 16), std::stoi(item.substr(3, 2), nullptr, 16));
  return pairs;
}

TEST_F(XmainTest, EveryModeOfTheTableProgramsItsRegistersAndShowsItsSize) {
  const ModeCase cases[] = {
      {0, 320, 200, 0, 2, "14=00 17=E3", 70.09},
      {1, 320, 240, 0xE3, 10, "06=0D 07=3E 09=41 10=EA 11=AC 12=DF 14=00 15=E7 16=06 17=E3", 59.71},
      {2, 360, 200, 0xE7, 8, "00=6B 01=59 02=5A 03=8E 04=5E 05=8A 14=00 17=E3", 70.40},
      {3, 360, 240, 0xE7, 17,
       "00=6B 01=59 02=5A 03=8E 04=5E 05=8A 06=0D 07=3E 09=41 10=EA 11=AC 12=DF 13=2D 14=00 15=E7 16=06 17=E3", 59.98},
      {4, 376, 282, 0xE7, 18,
       "00=6E 01=5D 02=5E 03=91 04=62 05=8F 06=62 07=F0 09=61 0F=31 10=37 11=89 12=33 13=2F 14=00 15=3C 16=5C 17=E3",
       0},
      {5, 320, 400, 0xE3, 3, "09=40 14=00 17=E3", 70.09},
      {6, 320, 480, 0xE3, 10, "06=0D 07=3E 09=40 10=EA 11=AC 12=DF 14=00 15=E7 16=06 17=E3", 59.71},
      {7, 360, 400, 0xE7, 9, "00=6B 01=59 02=5A 03=8E 04=5E 05=8A 09=40 14=00 17=E3", 70.40},
      {8, 360, 480, 0xE7, 17,
       "00=6B 01=59 02=5A 03=8E 04=5E 05=8A 06=0D 07=3E 09=40 10=EA 11=AC 12=DF 13=2D 14=00 15=E7 16=06 17=E3", 59.98},
      {9, 360, 360, 0xE7, 15,
       "00=6B 01=59 02=5A 03=8E 04=5E 05=8A 09=40 10=88 11=85 12=67 13=2D 14=00 15=6D 16=BA 17=E3", 0},
      {10, 376, 308, 0xE7, 18,
       "00=6E 01=5D 02=5E 03=91 04=62 05=8F 06=62 07=0F 09=40 0F=31 10=37 11=89 12=33 13=2F 14=00 15=3C 16=5C 17=E3",
       0},
      {11, 376, 564, 0xE7, 18,
       "00=6E 01=5D 02=5E 03=91 04=62 05=8F 06=62 07=F0 09=60 0F=31 10=37 11=89 12=33 13=2F 14=00 15=3C 16=5C 17=E3",
       0},
      {12, 256, 200, 0xE3, 8, "00=5F 01=3F 02=42 03=9F 04=4C 05=00 14=00 17=E3", 0},
      {13, 256, 240, 0xE3, 16,
       "00=5F 01=3F 02=42 03=9F 04=4C 05=00 06=0D 07=3E 09=41 10=EA 11=AC 12=DF 14=00 15=E7 16=06 17=E3", 0},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    // apSetupTable is indexed by mode number; each entry gives the size, the miscellaneous output
    // and the packed CRTC list.
    const XSetup_t& setup = *apSetupTable[c.mode];
    EXPECT_EQ(setup.PixelWidth, c.width);
    EXPECT_EQ(setup.PixelHeight, c.height);
    EXPECT_EQ(setup.MiscOutput, c.misc);
    ASSERT_EQ(setup.CRTCCount, c.count);
    auto pairs = parse_pairs(c.crtc);
    ASSERT_EQ(pairs.size(), size_t(c.count));
    for (int i = 0; i < c.count; ++i) {
      // An entry packs the index in its low byte and the value in the next byte, so "06=0D" is
      // 0x0D06.
      EXPECT_EQ(setup.CRTCParams[i], pairs[i].first | pairs[i].second << 8) << "entry " << i;
    }

    ASSERT_EQ(x_set_mode(c.mode, c.width), 0);
    // Every table entry reached its register (the Offset is set again from the logical width).
    for (auto [index, value] : pairs) {
      if (index == 0x13) continue;
      EXPECT_EQ(vga_.crtc[index], value) << "CRTC " << std::hex << index;
    }
    // Where the table gives no miscellaneous output value, the register is expected to read 0x63.
    EXPECT_EQ(vga_.misc_output, c.misc ? c.misc : 0x63);
    pc::IndexedFrame frame = vga_.scan_out();
    EXPECT_EQ(frame.width, c.width);
    EXPECT_EQ(frame.height, c.height);
    if (c.refresh_hz > 0) {
      EXPECT_NEAR(vga_.timing().refresh_hz(), c.refresh_hz, 0.01);
    }
  }
}

// A write to CRTC 0x11 can set the protect bit, after which writes to 0x00-0x07 would be dropped.
// So in every table the entries for those indexes must come before 0x11, and every entry must fit
// in 16 bits.
TEST_F(XmainTest, TablesSettingTheLockWriteTheTimingRegistersFirst) {
  for (int mode = 0; mode < 14; ++mode) {
    const XSetup_t& setup = *apSetupTable[mode];
    bool locked = false;
    for (int i = 0; i < setup.CRTCCount; ++i) {
      int index = setup.CRTCParams[i] & 0xFF;
      EXPECT_EQ(setup.CRTCParams[i] >> 16, 0);
      if (index == 0x11) locked = true;
      EXPECT_FALSE(locked && index <= 0x07) << "mode " << mode << " writes CRTC " << index << " after 0x11";
    }
  }
}

// Modes outside 0-13 return -1 and zero the globals, while the adapter's registers and memory and
// the machine clock stay exactly as the accepted mode 1 left them.
TEST_F(XmainTest, RefusedModesResetTheStateButLeaveTheAdapterAlone) {
  ASSERT_EQ(x_set_mode(1, 320), 0);
  pc::VgaAdapter before = vga_;
  pc::Nanos time_before = machine_.now();
  // 14 is one past the last table entry; the other values probe negative and far-off numbers.
  for (int mode : {14, -1, 255, INT_MIN}) {
    EXPECT_EQ(x_set_mode(mode, 320), -1) << mode;
    EXPECT_EQ(InGraphics, 0);
    EXPECT_EQ(ScrnLogicalByteWidth, 0);
    EXPECT_EQ(ScrnPhysicalHeight, 0);
    EXPECT_EQ(CurrXMode, 0);
    EXPECT_EQ(vga_.crtc, before.crtc);
    EXPECT_EQ(vga_.sequencer, before.sequencer);
    EXPECT_EQ(vga_.attribute, before.attribute);
    EXPECT_EQ(vga_.misc_output, before.misc_output);
    EXPECT_TRUE(vga_.planes == before.planes);
    EXPECT_EQ(machine_.now(), time_before);
  }
}

TEST_F(XmainTest, ZeroOutParametersKeepsOnlyTheDoubleScanFlagAndTheSplitScreenFlag) {
  ASSERT_EQ(x_set_mode(1, 320), 0);
  x_set_splitscreen(200);
  ZeroOutParameters();
  EXPECT_EQ(DoubleScanFlag, 1);
  EXPECT_EQ(SplitScrnActive, 1);
  EXPECT_EQ(SplitScrnScanLine, 0);
  EXPECT_EQ(InGraphics, 0);
  EXPECT_EQ(ScrnLogicalByteWidth, 0);
  EXPECT_EQ(Page0_Offs, 0);
  EXPECT_EQ(BottomClip, 0);
}

TEST_F(XmainTest, SelectDefaultPlaneUsesOnlyTheLowTwoBits) {
  ASSERT_EQ(x_set_mode(1, 320), 0);
  // 6 & 3 = 2, so map mask 0x04 selects plane 2 for writes and read map select 2 selects it for
  // reads.
  x_select_default_plane(6);
  EXPECT_EQ(vga_.sequencer[0x02], 0x04);
  EXPECT_EQ(vga_.graphics[0x04], 2);
  pbVGABuffer[100] = 0x77;
  EXPECT_EQ(vga_.planes[2][100], 0x77);
  EXPECT_EQ(vga_.planes[0][100], 0);
  vga_.planes[2][200] = 0x31;
  vga_.planes[1][200] = 0x99;
  // Plane 1 holds a different byte at 200, so reading 0x31 shows reads come only from the selected
  // plane.
  EXPECT_EQ(static_cast<unsigned char>(pbVGABuffer[200]), 0x31);
}

TEST_F(XmainTest, TextModeClearsMemoryAndKeepsTheLayerState) {
  ASSERT_EQ(x_set_mode(1, 320), 0);
  ASSERT_EQ(x_set_doublebuffer(280), 0);
  vga_.planes[3][1234] = 9;
  // Going back to BIOS text mode 3 clears adapter memory but leaves the layer's page globals and
  // InGraphics as they were.
  x_text_mode();
  EXPECT_FALSE(vga_.in_graphics_mode());
  EXPECT_EQ(machine_.bios().mode(), 0x03);
  EXPECT_EQ(HiddenPageOffs, 22400);
  EXPECT_EQ(InGraphics, 1);
  EXPECT_EQ(vga_.planes[3][1234], 0);
}

// ---- Pages ------------------------------------------------------------------------------------

TEST_F(XmainTest, DoubleBufferingWith280LinePages) {
  ASSERT_EQ(x_set_mode(1, 320), 0);
  // 280 lines * 80 bytes = 22400 per page, memory past both pages starts at 44800, and the scroll
  // range is 280 - 240 = 40.
  EXPECT_EQ(x_set_doublebuffer(280), 0);
  EXPECT_EQ(VisiblePageOffs, 0);
  EXPECT_EQ(HiddenPageOffs, 22400);
  EXPECT_EQ(Page1_Offs, 22400);
  EXPECT_EQ(NonVisual_Offs, 44800);
  EXPECT_EQ(ScrnLogicalHeight, 280);
  EXPECT_EQ(BottomClip, 280);
  EXPECT_EQ(MaxScrollY, 40);
  EXPECT_EQ(ErrorValue, 0);
  EXPECT_EQ(DoubleBufferActive, 1);

  // A second call, made while the double buffer is active, returns 1, sets ErrorValue and leaves
  // the pages as they were.
  EXPECT_EQ(x_set_doublebuffer(100), 1);
  EXPECT_EQ(ErrorValue, 1);
  EXPECT_EQ(HiddenPageOffs, 22400);
  EXPECT_EQ(ScrnLogicalHeight, 280);

  ASSERT_EQ(x_set_mode(1, 320), 0);
  EXPECT_EQ(DoubleBufferActive, 0) << "a mode set ends the page scheme";
  // 500 lines cannot fit twice, so the page height is cut to 819 / 2 = 409 and one page is 409 *
  // 80 = 32720 bytes.
  EXPECT_EQ(x_set_doublebuffer(500), 0);
  EXPECT_EQ(ScrnLogicalHeight, 409);
  EXPECT_EQ(HiddenPageOffs, 409 * 80);
  EXPECT_EQ(NonVisual_Offs, 2 * 409 * 80);
}

TEST_F(XmainTest, PageFlipSwapsPagesAndShowsThemFromColumn5Line5) {
  ASSERT_EQ(x_set_mode(1, 320), 0);
  ASSERT_EQ(x_set_doublebuffer(280), 0);
  const int visible_index[] = {1, 0, 1, 0};
  for (int flip = 0; flip < 4; ++flip) {
    int32_t hidden = HiddenPageOffs, visible = VisiblePageOffs;
    // Start (5, 5) gives address page + 5 * 80 + 5 / 4 = page + 401; the remaining 5 % 4 = 1 pixel
    // becomes pel panning 2.
    x_page_flip(5, 5);
    EXPECT_EQ(VisiblePageOffs, hidden);
    EXPECT_EQ(HiddenPageOffs, visible);
    EXPECT_EQ(VisiblePageIdx, visible_index[flip]);
    EXPECT_EQ(vga_.start_address(), VisiblePageOffs + 401);
    EXPECT_EQ(vga_.latched_start_address, VisiblePageOffs + 401) << "taken at the retrace the flip waited for";
    EXPECT_EQ(pel_panning(), 2);
    EXPECT_EQ(PhysicalStartPixelX, 5);
    EXPECT_EQ(PhysicalStartByteX, 1);
    EXPECT_EQ(PhysicalStartY, 5);
  }
}

TEST_F(XmainTest, FlippedPageAppearsOnScreenPixelForPixel) {
  ASSERT_EQ(x_set_mode(1, 320), 0);
  ASSERT_EQ(x_set_doublebuffer(280), 0);
  // Draw pixel (x, y) of the hidden page as (x + 2y) mod 251 through the planes' addressing.
  auto colour = [](int x, int y) { return static_cast<uint8_t>((x + 2 * y) % 251); };
  for (int y = 0; y < 280; ++y) {
    for (int x = 0; x < 320; ++x) {
      // Pixel x lives in plane x & 3, at byte x / 4 of its line.
      x_select_default_plane(static_cast<unsigned char>(x & 3));
      pbVGABuffer[HiddenPageOffs + y * 80 + x / 4] = colour(x, y);
    }
  }
  x_page_flip(5, 5);
  pc::IndexedFrame frame = vga_.scan_out();
  ASSERT_EQ(frame.width, 320);
  ASSERT_EQ(frame.height, 240);
  int wrong = 0;
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) {
      // Columns past the page's width wrap to the next line.
      int px = x + 5, py = y + 5;
      // For example screen column 316 reads page column 321, which is column 1 of the next line.
      if (px >= 320) px -= 320, ++py;
      // Only the first few mismatches are reported, but wrong still counts them all.
      if (frame.at(x, y) != colour(px, py) && ++wrong < 5) {
        ADD_FAILURE() << "(" << x << ", " << y << "): " << int(frame.at(x, y)) << " vs " << int(colour(px, py));
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST_F(XmainTest, TripleBufferingRotatesThreePages) {
  ASSERT_EQ(x_set_mode(1, 320), 0);
  // 200 lines * 80 = 16000 bytes per page, and the three pages end at 48000.
  x_set_tripplebuffer(200);
  EXPECT_EQ(ErrorValue, 0);
  EXPECT_EQ(Page0_Offs, 0);
  EXPECT_EQ(Page1_Offs, 16000);
  EXPECT_EQ(Page2_Offs, 32000);
  EXPECT_EQ(NonVisual_Offs, 48000);
  EXPECT_EQ(ScrnLogicalHeight, 200);
  // Five flips go once round the three pages and start the cycle again.
  const int shown[] = {32000, 16000, 0, 32000, 16000};
  const int index[] = {1, 2, 0, 1, 2};
  for (int flip = 0; flip < 5; ++flip) {
    x_page_flip(0, 0);
    EXPECT_EQ(VisiblePageOffs, shown[flip]) << "flip " << flip;
    EXPECT_EQ(vga_.latched_start_address, shown[flip]) << "flip " << flip;
    EXPECT_EQ(VisiblePageIdx, index[flip]) << "flip " << flip;
  }

  // With a triple buffer set, asking again with 100 lines fails and the height stays 200.
  x_set_tripplebuffer(100);
  EXPECT_EQ(ErrorValue, 1);
  EXPECT_EQ(ScrnLogicalHeight, 200);
  EXPECT_EQ(x_set_doublebuffer(100), 0) << "a triple buffer does not stop double buffering";
  // The triple buffer is still refused after the double buffer succeeds.
  x_set_tripplebuffer(100);
  EXPECT_EQ(ErrorValue, 1);
}

TEST_F(XmainTest, TripleBufferPagesAreLimitedToAThirdOfMemory) {
  ASSERT_EQ(x_set_mode(1, 320), 0);
  // Three 400-line pages do not fit, so each gets 819 / 3 = 273 lines and the third starts at 2 *
  // 273 * 80 = 43680.
  x_set_tripplebuffer(400);
  EXPECT_EQ(ScrnLogicalHeight, 819 / 3);
  EXPECT_EQ(Page2_Offs, 2 * 273 * 80);
}

// ---- Split screen -------------------------------------------------------------------------------

TEST_F(XmainTest, SplitScreenAtLine200InMode1) {
  ASSERT_EQ(x_set_mode(1, 320), 0);
  // Seeded with 7 so that a success which wrote ErrorValue would show.
  ErrorValue = 7;
  x_set_splitscreen(200);
  EXPECT_EQ(ErrorValue, 7) << "success leaves ErrorValue alone";
  EXPECT_EQ(line_compare(), 399);
  EXPECT_EQ(vga_.crtc[0x18], 0x8F);
  EXPECT_EQ(vga_.crtc[0x07] & 0x10, 0x10);
  EXPECT_EQ(vga_.crtc[0x09] & 0x40, 0);
  // 0x3E and 0x01 are mode 1's table values for 0x07 and 0x09 (0x41) with the line compare bits
  // masked out.
  EXPECT_EQ(vga_.crtc[0x07] & ~0x10, 0x3E & ~0x10) << "other overflow bits kept";
  EXPECT_EQ(vga_.crtc[0x09] & ~0x40, 0x01) << "other maximum scan line bits kept";
  // Bit 5 of attribute mode control keeps pel panning from applying below the split.
  EXPECT_EQ(vga_.attribute[0x10] & 0x20, 0x20) << "split area not panned";
  EXPECT_EQ(SplitScrnActive, 1);
  EXPECT_EQ(SplitScrnScanLine, 200);
  EXPECT_EQ(SplitScrnVisibleHeight, 40);
  // The split area's 40 lines * 80 bytes fill offsets 0 to 3199, so every page now starts at 3200.
  for (int32_t offset : {Page0_Offs, Page1_Offs, Page2_Offs, HiddenPageOffs, VisiblePageOffs}) {
    EXPECT_EQ(offset, 3200);
  }
  // The pages lose those 40 lines, 819 - 40 = 779, and scrolling stops at 779 - 200 = 579.
  EXPECT_EQ(ScrnLogicalHeight, 779);
  EXPECT_EQ(BottomClip, 779);
  EXPECT_EQ(MaxScrollY, 579);
  EXPECT_EQ(vga_.latched_start_address, 3200);

  // On screen: 200 lines of the page at 3200, then 40 lines from offset 0, unpanned.
  for (int p = 0; p < 4; ++p) {
    // Each byte holds its line number times 4 plus its plane, so a pixel's value tells which line
    // and plane it came from.
    for (uint32_t o = 0; o < pc::PLANE_SIZE; ++o) vga_.planes[p][o] = static_cast<uint8_t>(o / 80 * 4 + p);
  }
  pc::IndexedFrame frame = vga_.scan_out();
  for (int y : {0, 199, 200, 239}) {
    for (int x : {0, 1, 2, 3, 319}) {
      // Rows above 200 come from the page at 3200; rows from 200 on come from offset 0 onward.
      uint32_t offset = y < 200 ? 3200 + y * 80 + x / 4 : (y - 200) * 80 + x / 4;
      EXPECT_EQ(frame.at(x, y), static_cast<uint8_t>(offset / 80 * 4 + x % 4)) << x << ", " << y;
    }
  }
}

TEST_F(XmainTest, SplitScreenLineIsLimitedToTheScreen) {
  ASSERT_EQ(x_set_mode(1, 320), 0);
  // 300 lies past the 240-line screen and is cut to 240, so no split shows, the compare 2 * 240 -
  // 1 = 479 falls below the picture, and no memory is set aside, leaving Page0_Offs at 0.
  x_set_splitscreen(300);
  EXPECT_EQ(SplitScrnScanLine, 240);
  EXPECT_EQ(SplitScrnVisibleHeight, 0);
  EXPECT_EQ(line_compare(), 479);
  EXPECT_EQ(Page0_Offs, 0);

  ASSERT_EQ(x_set_mode(5, 320), 0);
  x_set_splitscreen(-20);
  EXPECT_EQ(SplitScrnScanLine, 0);
  EXPECT_EQ(SplitScrnVisibleHeight, 400);
  EXPECT_EQ(line_compare(), 0) << "without double scan the line is programmed as given";
}

// The split begins on the scan line after the line compare; in modes that draw each pixel line
// twice the layer converts, so the split area starts at the pixel line asked for.
struct SplitPlaceCase {
  // line is the pixel line asked for, line_compare the value the register should hold, and
  // first_split_row the first screen row drawn from the split area.
  int mode, line, line_compare, first_split_row;
};

TEST_F(XmainTest, SplitScreenStartsWhereAskedInEveryMode) {
  // Double-scanned modes program 2 * line - 1 and split exactly at the line; modes 5 and 9 program
  // the line as given, so their split starts one row later, at 201 and 301.
  const SplitPlaceCase cases[] = {
      {0, 150, 299, 150}, {1, 200, 399, 200}, {3, 100, 199, 100},  {4, 200, 399, 200},
      {5, 200, 200, 201}, {9, 300, 300, 301}, {12, 150, 299, 150}, {13, 200, 399, 200},
  };
  for (const SplitPlaceCase& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    // A width of 0 is raised to each mode's physical width.
    ASSERT_EQ(x_set_mode(c.mode, 0), 0);
    for (auto& plane : vga_.planes) plane.fill(0);
    x_set_splitscreen(c.line);
    EXPECT_EQ(line_compare(), c.line_compare);
    // Mark memory from offset 0 (the split area) and the page above it differently.
    for (int p = 0; p < 4; ++p) {
      // Bytes below Page0_Offs belong to the split area and are marked 0xAA; the rest are marked
      // 0x55.
      std::memset(vga_.planes[p].data(), 0xAA, static_cast<size_t>(Page0_Offs));
      std::memset(vga_.planes[p].data() + Page0_Offs, 0x55, pc::PLANE_SIZE - static_cast<size_t>(Page0_Offs));
    }
    pc::IndexedFrame frame = vga_.scan_out();
    ASSERT_EQ(frame.height, ScrnPhysicalHeight);
    int first_split = -1;
    for (int y = 0; y < frame.height && first_split < 0; ++y) {
      // Finds the first row whose left pixel comes from the split area.
      if (frame.at(0, y) == 0xAA) first_split = y;
    }
    EXPECT_EQ(first_split, c.first_split_row);
  }
}

TEST_F(XmainTest, SplitScreenIsRefusedWithDoubleBufferingOrTwice) {
  ASSERT_EQ(x_set_mode(1, 320), 0);
  ASSERT_EQ(x_set_doublebuffer(280), 0);
  // With a double buffer active the split fails with ErrorValue 1, and the compare stays at 1023,
  // meaning no split.
  x_set_splitscreen(200);
  EXPECT_EQ(ErrorValue, 1);
  EXPECT_EQ(SplitScrnActive, 0);
  EXPECT_EQ(line_compare(), 1023);

  ASSERT_EQ(x_set_mode(1, 320), 0);
  x_set_splitscreen(200);
  ASSERT_EQ(SplitScrnActive, 1);
  x_set_splitscreen(100);
  EXPECT_EQ(ErrorValue, 1);
  EXPECT_EQ(SplitScrnScanLine, 200);
  EXPECT_EQ(line_compare(), 399);

  // A triple buffer may follow the split screen: its pages lie behind the split area.
  x_set_tripplebuffer(200);
  EXPECT_EQ(ErrorValue, 0);
  // The pages start after the 3200-byte split area: 3200 + 200 * 80.
  EXPECT_EQ(Page1_Offs, 3200 + 16000);
}

TEST_F(XmainTest, AdjustingTheSplitScreenOnlyShrinksIt) {
  ASSERT_EQ(x_set_mode(1, 320), 0);
  x_set_splitscreen(200);
  x_adjust_splitscreen(150);
  EXPECT_EQ(ErrorValue, 1);
  EXPECT_EQ(SplitScrnVisibleHeight, 40);
  EXPECT_EQ(line_compare(), 399);

  // 220 lies below it, so 20 lines show, the compare is 2 * 220 - 1 = 439 and scrolling reaches
  // 779 - 220; SplitScrnScanLine keeps the line the split was set at.
  x_adjust_splitscreen(220);
  EXPECT_EQ(ErrorValue, 0);
  EXPECT_EQ(SplitScrnVisibleHeight, 20);
  EXPECT_EQ(line_compare(), 439);
  EXPECT_EQ(MaxScrollY, 779 - 220);
  EXPECT_EQ(SplitScrnScanLine, 200);

  // Hiding moves the compare to 479, below the picture, and gives scrolling all 240 lines.
  x_hide_splitscreen();
  EXPECT_EQ(ErrorValue, 0);
  EXPECT_EQ(SplitScrnVisibleHeight, 0);
  EXPECT_EQ(line_compare(), 479);
  EXPECT_EQ(MaxScrollY, 779 - 240);

  // Showing goes back to SplitScrnScanLine, which is 200.
  x_show_splitscreen();
  EXPECT_EQ(SplitScrnVisibleHeight, 40);
  EXPECT_EQ(line_compare(), 399);
  EXPECT_EQ(MaxScrollY, 779 - 200);
}

TEST_F(XmainTest, SplitScreenAdjustmentsAreRefusedWithoutASplitOrAboveMode4) {
  ASSERT_EQ(x_set_mode(1, 320), 0);
  // Without a split, hide, show and adjust each set ErrorValue to 1, and the compare stays 1023.
  for (void (*op)() : {x_hide_splitscreen, x_show_splitscreen}) {
    ErrorValue = 0;
    op();
    EXPECT_EQ(ErrorValue, 1);
  }
  ErrorValue = 0;
  x_adjust_splitscreen(220);
  EXPECT_EQ(ErrorValue, 1);
  EXPECT_EQ(line_compare(), 1023);

  ASSERT_EQ(x_set_mode(5, 320), 0);
  // Mode 5 is above 4: with a split at 300 showing 100 lines, show and hide are refused and
  // nothing changes.
  x_set_splitscreen(300);
  ASSERT_EQ(SplitScrnActive, 1);
  int programmed = line_compare();
  ErrorValue = 0;
  x_show_splitscreen();
  EXPECT_EQ(ErrorValue, 1);
  ErrorValue = 0;
  x_hide_splitscreen();
  EXPECT_EQ(ErrorValue, 1);
  EXPECT_EQ(SplitScrnVisibleHeight, 100);
  EXPECT_EQ(line_compare(), programmed);
}

TEST_F(XmainTest, ANewModeStartsWithoutSplitScreen) {
  ASSERT_EQ(x_set_mode(1, 320), 0);
  x_set_splitscreen(200);
  // The second mode set drops the split, so a new one can be set at once; 180 gives 2 * 180 - 1 =
  // 359.
  ASSERT_EQ(x_set_mode(1, 320), 0);
  EXPECT_EQ(SplitScrnActive, 0);
  EXPECT_EQ(line_compare(), 1023);
  x_set_splitscreen(180);
  EXPECT_EQ(SplitScrnActive, 1);
  EXPECT_EQ(line_compare(), 359);
}

// ---- Clip rectangle ---------------------------------------------------------------------------

TEST_F(XmainTest, ClipRectangleOrdersItsCorners) {
  // Each axis takes the smaller value as its low edge and the larger as its high edge, whichever
  // argument it came in as.
  x_set_cliprect(100, 50, 10, 5);
  EXPECT_EQ(LeftClip, 10);
  EXPECT_EQ(TopClip, 5);
  EXPECT_EQ(RightClip, 100);
  EXPECT_EQ(BottomClip, 50);
  x_set_cliprect(-3, 7, 4, -9);
  EXPECT_EQ(LeftClip, -3);
  EXPECT_EQ(TopClip, -9);
  EXPECT_EQ(RightClip, 4);
  EXPECT_EQ(BottomClip, 7);
}

TEST_F(XmainTest, ModeSetLeavesTheWholeLogicalScreenInsideTheClipRectangle) {
  // 640 pixels make 160-byte lines, and 65535 / 160 = 409 lines, so the clip rectangle spans 0-639
  // by 0-409.
  ASSERT_EQ(x_set_mode(1, 640), 0);
  EXPECT_EQ(LeftClip, 0);
  EXPECT_EQ(TopClip, 0);
  EXPECT_EQ(RightClip, 639);
  EXPECT_EQ(BottomClip, 409);
}

// ---- Waiting for the beam ---------------------------------------------------------------------
// Retrace starts worked out by hand from the mode's numbers: dot n runs at n / clock seconds
// (rounded up to the nanosecond), a frame has dots_per_line * lines dots, and the retrace starts
// at line `retrace_line` of each frame.
struct Beam {
  double clock_hz;
  int64_t dots_per_line, lines, retrace_line;
  // Rounds up, and multiplies in 128 bits so that dot * 10^9 cannot overflow for large frame
  // numbers.
  pc::Nanos time_of_dot(int64_t dot) const {
    return static_cast<pc::Nanos>((static_cast<__int128>(dot) * 1000000000 + int64_t(clock_hz) - 1) /
                                  int64_t(clock_hz));
  }
  pc::Nanos retrace(int64_t frame) const {
    // The retrace starts retrace_line whole lines into frame number frame.
    return time_of_dot(frame * dots_per_line * lines + retrace_line * dots_per_line);
  }
  pc::Nanos line_start(int64_t frame, int64_t line) const {
    return time_of_dot(frame * dots_per_line * lines + line * dots_per_line);
  }
  // The first frame whose retrace starts after `t`.
  int64_t next_frame(pc::Nanos t) const {
    int64_t k = 0;
    while (retrace(k) <= t) ++k;
    return k;
  }
};

constexpr Beam MODE_13H_BEAM = {25175000, 800, 449, 412};
constexpr Beam MODE_1_BEAM = {25175000, 800, 527, 490};

TEST_F(XmainTest, WaitForRetraceReturnsAtTheNextRetraceStart) {
  bios_mode(0x13);
  // From the middle of the picture: the retrace of this frame.
  machine_.advance_to(MODE_13H_BEAM.line_start(3, 100) + 777);
  int64_t k = MODE_13H_BEAM.next_frame(machine_.now());
  EXPECT_EQ(k, 3);
  x_wait_vsync();
  EXPECT_EQ(machine_.now(), MODE_13H_BEAM.retrace(3));
  // From inside the retrace: that one is over, the next one counts.
  x_wait_vsync();
  EXPECT_EQ(machine_.now(), MODE_13H_BEAM.retrace(4));
  x_wait_vsync();
  EXPECT_EQ(machine_.now(), MODE_13H_BEAM.retrace(5));
  double period = double(MODE_13H_BEAM.retrace(5) - MODE_13H_BEAM.retrace(4));
  // One period is 800 * 449 dots, about 14.27 ms.
  EXPECT_NEAR(1e9 / period, 70.086, 0.001);
}

TEST_F(XmainTest, PageFlipReturnsAtTheRetraceAfterTheBlankingEnds) {
  ASSERT_EQ(x_set_mode(1, 320), 0);
  ASSERT_EQ(x_set_doublebuffer(280), 0);
  // Called while the picture is drawn: returns at this frame's retrace.
  int64_t k = MODE_1_BEAM.next_frame(machine_.now()) + 2;
  machine_.advance_to(MODE_1_BEAM.line_start(k, 17) + 5000);
  x_page_flip(5, 5);
  EXPECT_EQ(machine_.now(), MODE_1_BEAM.retrace(k));
  // Called again at once, in the blanking: waits for the next picture, then its retrace.
  for (int i = 1; i <= 3; ++i) {
    x_page_flip(5, 5);
    // Each flip returns exactly one frame period after the one before.
    EXPECT_EQ(machine_.now(), MODE_1_BEAM.retrace(k + i)) << "flip " << i;
  }
  double period = double(MODE_1_BEAM.retrace(k + 3) - MODE_1_BEAM.retrace(k + 2));
  EXPECT_NEAR(1e9 / period, 59.713, 0.001);
}

// Asked for in the blanking below the picture, before the retrace has begun, a flip must not
// catch that retrace: the adapter could take the start address over half written. It writes
// once the next picture is being drawn and returns at the retrace after it. Mode 1 draws lines
// 0-479 and begins its retrace at line 490.
TEST_F(XmainTest, PageFlipAskedForInTheBlankingBeforeARetraceWaitsForTheNextOne) {
  ASSERT_EQ(x_set_mode(1, 320), 0);
  ASSERT_EQ(x_set_doublebuffer(280), 0);
  const struct {
    int line;
    int retraces_skipped;
    const char* where;
  } cases[] = {
      {479, 0, "on the picture's last line"},
      {480, 1, "on the first line below the picture"},
      {485, 1, "in the blanking"},
      {489, 1, "on the last line before the retrace"},
  };
  for (const auto& c : cases) {
    // The extra frame puts line c.line of frame k ahead of the clock, which sits at the previous
    // case's retrace.
    int64_t k = MODE_1_BEAM.next_frame(machine_.now()) + 1;
    machine_.advance_to(MODE_1_BEAM.line_start(k, c.line) + 5000);  // inside the line's display part
    x_page_flip(5, 5);
    EXPECT_EQ(machine_.now(), MODE_1_BEAM.retrace(k + c.retraces_skipped)) << c.where;
    // The start address is written every time, at whichever retrace the call returns.
    EXPECT_EQ(vga_.latched_start_address, VisiblePageOffs + 401) << c.where;
  }
}

TEST_F(XmainTest, SplitScreenChangesWaitForOneRetrace) {
  ASSERT_EQ(x_set_mode(1, 320), 0);
  int64_t k = MODE_1_BEAM.next_frame(machine_.now());
  machine_.advance_to(MODE_1_BEAM.line_start(k, 300));
  x_adjust_splitscreen(220);  // refused: no retrace waited for
  // The refused call returns without waiting, so the clock has not moved.
  EXPECT_EQ(machine_.now(), MODE_1_BEAM.line_start(k, 300));
  _ScanLineBoogie(100);
  // _ScanLineBoogie waits for frame k's retrace and programs 100 as 2 * 100 - 1 = 199.
  EXPECT_EQ(machine_.now(), MODE_1_BEAM.retrace(k));
  EXPECT_EQ(line_compare(), 199);
}

// ---- Interrupt-time code between register accesses -----------------------------------------------
// A host whose clock moves 2 ms at every look from the main flow (more than the model may run
// ahead of it), so that with an event queued every millisecond one becomes due between any two
// I/O operations; and a handler that does what the cursor code may do: read Input Status 1
// (resetting the attribute flip-flop) and leave other indexes selected. The clock stands still
// while the handler runs, or its own I/O would make every queued event due at once.

bool in_hostile_handler = false;
// Counts handler runs so the test can show the handler ran between register accesses.
int hostile_handler_calls = 0;

class SteppingHost : public pc::Host {
 public:
  bool real_time() const override { return true; }
  // Outside the handler each look moves the clock 2 ms; inside it the clock stands still.
  pc::Nanos elapsed() override { return in_hostile_handler ? now_ : now_ += 2'000'000; }
  // Waiting jumps the clock forward to the target and never moves it back.
  void wait(pc::Nanos until) override { now_ = std::max(now_, until); }
  void on_retrace(pc::Machine&, uint64_t) override {}
  void on_video_mode(pc::Machine&, bool) override {}

 private:
  pc::Nanos now_ = 0;
};

// Has the shape of the user handler that the mouse call below installs.
void hostile_handler(int, int, int, int) {
  in_hostile_handler = true;
  ++hostile_handler_calls;
  // Reading 0x3DA resets the attribute controller flip-flop to expect an index.
  inp(0x3DA);
  // Leaves index 0 selected on the CRTC, sequencer and graphics controller ports.
  outp(0x3D4, 0x00);
  outp(0x3C4, 0x00);
  outp(0x3CE, 0x00);
  in_hostile_handler = false;
}

TEST(XmainInterrupts, RegisterSequencesAreSafeFromTheMouseHandler) {
  SteppingHost host;
  pc::Machine machine(&host);
  pc::MachineScope scope(machine);
  REGS r{};
  // Mouse function 0x0C installs a user handler; mask 0x01 asks for it on cursor movement, and
  // es_edx carries the handler.
  r.w.ax = 0x0C;
  r.w.cx = 0x01;
  r.x.es_edx = hostile_handler;
  int86(0x33, &r, &r);
  // 20000 positions one millisecond apart, with x alternating between 0 and 100 so that each one
  // is a movement.
  for (int i = 0; i < 20000; ++i) machine.mouse().queue_position(i * pc::Nanos{1'000'000}, i % 2 * 100, 50, 320, 240);
  hostile_handler_calls = 0;

  ASSERT_EQ(x_set_mode(1, 320), 0);
  // 0x0D reaches CRTC 0x06 only once the protect bit is cleared, even with the handler running
  // between writes.
  EXPECT_EQ(machine.vga().crtc[0x06], 0x0D) << "timing registers unlocked for the table";
  x_set_splitscreen(200);
  const pc::VgaAdapter& vga = machine.vga();
  EXPECT_EQ(vga.crtc[0x18] | (vga.crtc[0x07] >> 4 & 1) << 8 | (vga.crtc[0x09] >> 6 & 1) << 9, 399);
  EXPECT_EQ(vga.attribute[0x10] & 0x20, 0x20);
  x_set_tripplebuffer(100);
  for (int i = 0; i < 3; ++i) {
    x_page_flip(7, 3);
    // 7 & 3 = 3 leftover pixels give pel panning 6.
    EXPECT_EQ(vga.attribute[0x13], 6);
    // Bit 5 of the attribute index keeps the display enabled after the index is written.
    EXPECT_EQ(vga.attribute_index & 0x20, 0x20) << "display left on";
  }
  // More than 100 runs show that events did fall due between register accesses.
  EXPECT_GT(hostile_handler_calls, 100) << "the handler did run in between";
}

// ---- Arguments no caller should pass ------------------------------------------------------------

TEST_F(XmainTest, WildDisplayStartsStayInsideTheAdapter) {
  // Extremes, values around the 16-bit boundary and ordinary numbers, with every pair tried as (x,
  // y).
  const int32_t values[] = {INT_MIN, INT_MIN + 1, -65537, -5, -1, 0, 3, 65535, 65536, 0x12345678, INT_MAX};
  ASSERT_EQ(x_set_mode(1, 320), 0);
  for (int32_t x : values) {
    for (int32_t y : values) {
      x_set_start_addr(x, y);
      // The expected address wraps in 32-bit unsigned arithmetic and keeps 16 bits; x / 4
      // truncates toward zero, so x = -5 gives -1.
      uint32_t expected = static_cast<uint32_t>(y) * 80u + static_cast<uint32_t>(x / 4);
      EXPECT_EQ(vga_.start_address(), expected & 0xFFFF) << x << ", " << y;
      EXPECT_EQ(vga_.latched_start_address, expected & 0xFFFF);
      const uint8_t pan[] = {0, 2, 4, 6};
      // Panning uses x's unsigned value modulo 4, so -5 gives 3 and panning 6.
      EXPECT_EQ(pel_panning(), pan[static_cast<uint32_t>(x) % 4]) << x;
    }
    // Scans out once for each x, at the start address its last y left behind.
    vga_.scan_out();
  }
}

TEST_F(XmainTest, WildPageSchemesAndOffsetsStayInsideTheAdapter) {
  const int32_t values[] = {INT_MIN, -70000, -1, 0, 1, 70000, INT_MAX};
  // Each value goes to every entry point after a fresh mode set; the only check is that the writes
  // and scan-out below complete.
  for (int32_t h : values) {
    ASSERT_EQ(x_set_mode(1, 320), 0);
    x_set_doublebuffer(h);
    x_page_flip(h, h);
    ASSERT_EQ(x_set_mode(1, 320), 0);
    x_set_tripplebuffer(h);
    x_page_flip(1, h);
    x_set_splitscreen(h);
    x_adjust_splitscreen(h);
    _ScanLineBoogie(h);
    SetLogicalScreenWidth(h);
    x_select_default_plane(static_cast<unsigned char>(h));
    // ~h supplies each value's bitwise opposite as the other corner, and INT_MIN the lowest bottom
    // edge.
    x_set_cliprect(h, h, ~h, INT_MIN);
    // Drawing where the globals say, however absurd, lands in the window.
    pbVGABuffer[HiddenPageOffs + 239L * ScrnLogicalByteWidth] = 1;
    (pbVGABuffer + NonVisual_Offs).fill_row(2, 300);
    (pbVGABuffer + VisiblePageOffs).write_row(reinterpret_cast<const unsigned char*>("abc"), 3);
    vga_.scan_out();
  }
  // Huge offsets written by hand into the page globals.
  ASSERT_EQ(x_set_mode(1, 320), 0);
  ASSERT_EQ(x_set_doublebuffer(280), 0);
  HiddenPageOffs = INT_MAX;
  VisiblePageOffs = INT_MIN;
  x_page_flip(5, 5);
  // INT_MAX + 401 wraps in unsigned arithmetic, and only its low 16 bits reach the adapter.
  EXPECT_EQ(vga_.start_address(), (static_cast<uint32_t>(INT_MAX) + 401u) & 0xFFFF);
  SetLogicalScreenWidth(INT_MAX);
  // The width is rounded down to a multiple of 16 and divided by 8, and only the low byte reaches
  // the offset register.
  EXPECT_EQ(vga_.crtc[0x13], (INT_MAX & ~0x0F) / 8 & 0xFF);
  vga_.scan_out();
}

}  // namespace
