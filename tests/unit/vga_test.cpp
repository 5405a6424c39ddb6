// The VGA adapter model as a program reaches it: ports, the memory window, and the BIOS video
// service that sets its modes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "platform/dos.h"
#include "platform/pc/machine.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/picture_difference.h"

namespace {

class VgaTest : public testsupport::MachineTest {
 protected:
  void planes_at(uint16_t offset, uint8_t p0, uint8_t p1, uint8_t p2, uint8_t p3) {
    vga_.planes[0][offset] = p0;
    vga_.planes[1][offset] = p1;
    vga_.planes[2][offset] = p2;
    vga_.planes[3][offset] = p3;
  }
  std::vector<int> planes_of(uint16_t offset) const {
    return {vga_.planes[0][offset], vga_.planes[1][offset], vga_.planes[2][offset], vga_.planes[3][offset]};
  }
};

// ---- Memory ---------------------------------------------------------------------------------

TEST_F(VgaTest, MapMaskChoosesThePlanesAWriteReaches) {
  unchained();
  planes_at(10, 1, 2, 3, 4);
  outpw(0x3C4, 0x0502);  // planes 0 and 2
  pbVGABuffer[10] = 0xAA;
  EXPECT_EQ(planes_of(10), (std::vector<int>{0xAA, 2, 0xAA, 4}));
  outpw(0x3C4, 0x0F02);
  pbVGABuffer[10] = 0x55;
  EXPECT_EQ(planes_of(10), (std::vector<int>{0x55, 0x55, 0x55, 0x55}));
  outpw(0x3C4, 0x0002);
  pbVGABuffer[10] = 0x11;
  EXPECT_EQ(planes_of(10), (std::vector<int>{0x55, 0x55, 0x55, 0x55}));
}

TEST_F(VgaTest, ReadMapSelectChoosesThePlaneAReadReturnsAndAllFourLoadTheLatches) {
  unchained();
  planes_at(300, 0x10, 0x21, 0x32, 0x43);
  for (uint8_t plane = 0; plane < 4; ++plane) {
    outpw(0x3CE, static_cast<uint16_t>(0x04 | plane << 8));
    EXPECT_EQ(static_cast<unsigned char>(pbVGABuffer[300]), 0x10 + 0x11 * plane);
  }
  EXPECT_EQ(vga_.latches, (std::array<uint8_t, 4>{0x10, 0x21, 0x32, 0x43}));
}

TEST_F(VgaTest, BitMaskZeroCopiesFourPixelsThroughTheLatches) {
  unchained();
  planes_at(100, 0x10, 0x21, 0x32, 0x43);
  planes_at(200, 0, 0, 0, 0);
  outpw(0x3C4, 0x0F02);
  outpw(0x3CE, 0x0008);
  pbVGABuffer[200] = pbVGABuffer[100];  // read loads the latches, the write stores them
  EXPECT_EQ(planes_of(200), (std::vector<int>{0x10, 0x21, 0x32, 0x43}));

  // Only the planes in Map Mask receive the latches.
  planes_at(201, 9, 9, 9, 9);
  outpw(0x3C4, 0x0A02);
  pbVGABuffer[201] = pbVGABuffer[100];
  EXPECT_EQ(planes_of(201), (std::vector<int>{9, 0x21, 9, 0x43}));

  // A partial mask mixes CPU bits (mask set) with latch bits (mask clear).
  outpw(0x3C4, 0x0F02);
  outpw(0x3CE, 0xF008);
  (void)static_cast<unsigned char>(pbVGABuffer[100]);
  pbVGABuffer[202] = 0xFF;
  EXPECT_EQ(planes_of(202), (std::vector<int>{0xF0, 0xF1, 0xF2, 0xF3}));
}

TEST_F(VgaTest, RowOperationsMatchTheByteLoopsTheyReplace) {
  unchained();
  for (int p = 0; p < 4; ++p) {
    for (int o = 0; o < 64; ++o) vga_.planes[p][1000 + o] = static_cast<uint8_t>(p * 64 + o);
  }
  // Latch copy of a row, overlapping forwards: the ascending byte loop repeats the first bytes.
  outpw(0x3C4, 0x0F02);
  outpw(0x3CE, 0x0008);
  (pbVGABuffer + 1004).copy_row_from(pbVGABuffer + 1000, 8);
  for (int p = 0; p < 4; ++p) {
    for (int o = 0; o < 8; ++o) {
      EXPECT_EQ(vga_.planes[p][1004 + o], p * 64 + o % 4) << "plane " << p << " byte " << o;
    }
  }
  outpw(0x3CE, 0xFF08);

  // A masked row skips zero bytes; a fill crossing the end of the window wraps to its start.
  const unsigned char row[] = {5, 0, 7, 0};
  outpw(0x3C4, 0x0202);
  (pbVGABuffer + 2000).write_row_masked(row, 4);
  EXPECT_EQ(vga_.planes[1][2000], 5);
  EXPECT_EQ(vga_.planes[1][2001], 0);
  EXPECT_EQ(vga_.planes[1][2002], 7);
  (pbVGABuffer + 0xFFFE).fill_row(0x66, 4);
  EXPECT_EQ(vga_.planes[1][0xFFFE], 0x66);
  EXPECT_EQ(vga_.planes[1][0xFFFF], 0x66);
  EXPECT_EQ(vga_.planes[1][0], 0x66);
  EXPECT_EQ(vga_.planes[1][1], 0x66);
  EXPECT_EQ(vga_.planes[1][2], 0);
}

// Each row operation against the byte loop it stands for, both run from the same adapter state:
// they must leave the same planes and the same latches. The latches matter to the next write in
// write mode 1 or under a partial Bit Mask, so a row that reads must leave what its last byte
// read loaded, and one that only writes must leave them alone.
TEST_F(VgaTest, RowOperationsLeaveThePlanesAndLatchesOfTheirByteLoops) {
  enum class Row { Copy, Read, Write, WriteMasked, Fill };
  struct RowCase {
    const char* what;
    Row row;
    uint16_t to, from;  // offsets in the window: destination, source
    int count;
    uint8_t map_mask;
    std::vector<uint16_t> graphics;  // Graphics Controller index-value words
  };
  const RowCase cases[] = {
      {"latch copy, Bit Mask 0", Row::Copy, 3000, 1000, 40, 0x0F, {0x0008}},
      {"latch copy to two planes", Row::Copy, 3000, 1000, 40, 0x05, {0x0008}},
      {"latch copy in write mode 1, overlapping backwards", Row::Copy, 995, 1000, 40, 0x0F, {0x4105}},
      {"latch copy overlapping forwards", Row::Copy, 1010, 1000, 40, 0x0F, {0x0008}},
      {"latch copy across the end of the window", Row::Copy, 0xFFF0, 0xFFE0, 40, 0x0F, {0x0008}},
      {"copy through the CPU, Bit Mask 0xFF, Read Map Select 2", Row::Copy, 3000, 1000, 40, 0x0F, {0xFF08, 0x0204}},
      {"empty copy", Row::Copy, 3000, 1000, 0, 0x0F, {0x0008}},
      {"read", Row::Read, 0, 1000, 40, 0x0F, {0x0104}},
      {"read in read mode 1", Row::Read, 0, 1000, 40, 0x0F, {0x4805, 0x0A02, 0x0F07}},
      {"write under a partial Bit Mask", Row::Write, 2000, 0, 12, 0x0F, {0x3C08}},
      {"masked write in write mode 1", Row::WriteMasked, 2000, 0, 12, 0x0B, {0x4105}},
      {"fill", Row::Fill, 2000, 0, 40, 0x0F, {0x0008}},
  };
  const unsigned char data[12] = {7, 0, 9, 0, 0, 3, 1, 0, 5, 6, 0, 2};
  unsigned char sink[40];
  // The case done with the row operation, or with the byte loop it stands for.
  auto run = [&](const RowCase& c, bool by_rows) {
    VgaPtr to = pbVGABuffer + c.to, from = pbVGABuffer + c.from;
    switch (c.row) {
      case Row::Copy:
        if (by_rows) to.copy_row_from(from, c.count);
        for (int i = 0; !by_rows && i < c.count; ++i) to[i] = from[i];
        break;
      case Row::Read:
        if (by_rows) from.read_row(sink, c.count);
        for (int i = 0; !by_rows && i < c.count; ++i) sink[i] = from[i];
        break;
      case Row::Write:
        if (by_rows) to.write_row(data, c.count);
        for (int i = 0; !by_rows && i < c.count; ++i) to[i] = data[i];
        break;
      case Row::WriteMasked:
        if (by_rows) to.write_row_masked(data, c.count);
        for (int i = 0; !by_rows && i < c.count; ++i) {
          if (data[i] != 0) to[i] = data[i];
        }
        break;
      case Row::Fill:
        if (by_rows) to.fill_row(0x5A, c.count);
        for (int i = 0; !by_rows && i < c.count; ++i) to[i] = 0x5A;
        break;
    }
  };
  unchained();
  for (const RowCase& c : cases) {
    for (int p = 0; p < 4; ++p) {
      for (uint32_t o = 0; o < pc::PLANE_SIZE; ++o) vga_.planes[p][o] = static_cast<uint8_t>(o * 13 + p * 71 + o / 256);
    }
    outpw(0x3CE, 0x0005);
    outpw(0x3CE, 0x0004);
    outpw(0x3CE, 0xFF08);
    (void)static_cast<unsigned char>(pbVGABuffer[7777]);  // latches that no row case leaves
    outpw(0x3C4, static_cast<uint16_t>(0x02 | c.map_mask << 8));
    for (uint16_t word : c.graphics) outpw(0x3CE, word);
    const pc::VgaAdapter before = vga_;

    run(c, false);
    const auto loop_planes = vga_.planes;
    const auto loop_latches = vga_.latches;
    vga_ = before;
    run(c, true);
    EXPECT_EQ(picture::DescribeDifference(vga_.planes, loop_planes), "") << c.what;
    EXPECT_EQ(vga_.latches, loop_latches) << c.what;
  }
}

// Write modes and the Graphics Controller's data path, one row per case.
struct WriteCase {
  const char* what;
  uint8_t mode, rotate, set_reset, enable_set_reset, bit_mask, cpu;
  std::array<uint8_t, 4> expected;  // planes, from latches {0x0F, 0xF0, 0x3C, 0xC3}
};

TEST_F(VgaTest, WriteModesCombineCpuDataSetResetAndLatches) {
  const WriteCase cases[] = {
      {"mode 0 plain", 0x40, 0x00, 0, 0, 0xFF, 0x5A, {0x5A, 0x5A, 0x5A, 0x5A}},
      {"mode 0 set/reset on planes 0, 1", 0x40, 0x00, 0x01, 0x03, 0xFF, 0x5A, {0xFF, 0x00, 0x5A, 0x5A}},
      {"mode 0 AND latches", 0x40, 0x08, 0, 0, 0xFF, 0x33, {0x03, 0x30, 0x30, 0x03}},
      {"mode 0 XOR latches", 0x40, 0x18, 0, 0, 0xFF, 0xFF, {0xF0, 0x0F, 0xC3, 0x3C}},
      {"mode 0 rotate by 4", 0x40, 0x04, 0, 0, 0xFF, 0x12, {0x21, 0x21, 0x21, 0x21}},
      {"mode 1 latches", 0x41, 0x00, 0, 0, 0x00, 0x99, {0x0F, 0xF0, 0x3C, 0xC3}},
      {"mode 2 colour 0x5 under mask 0xF0", 0x42, 0x00, 0, 0, 0xF0, 0x05, {0xFF, 0x00, 0xFC, 0x03}},
      {"mode 3 set/reset 0x3 under CPU mask", 0x43, 0x00, 0x03, 0, 0xFF, 0x0F, {0x0F, 0xFF, 0x30, 0xC0}},
  };
  unchained();
  outpw(0x3C4, 0x0F02);
  for (const WriteCase& c : cases) {
    planes_at(50, 0x0F, 0xF0, 0x3C, 0xC3);
    (void)static_cast<unsigned char>(pbVGABuffer[50]);
    outpw(0x3CE, static_cast<uint16_t>(0x05 | c.mode << 8));
    outpw(0x3CE, static_cast<uint16_t>(0x03 | c.rotate << 8));
    outpw(0x3CE, static_cast<uint16_t>(0x00 | c.set_reset << 8));
    outpw(0x3CE, static_cast<uint16_t>(0x01 | c.enable_set_reset << 8));
    outpw(0x3CE, static_cast<uint16_t>(0x08 | c.bit_mask << 8));
    pbVGABuffer[50] = c.cpu;
    EXPECT_EQ(planes_of(50), (std::vector<int>(c.expected.begin(), c.expected.end()))) << c.what;
  }
}

TEST_F(VgaTest, AddressesOutsideTheWindowWrapWithinIt) {
  unchained();
  outpw(0x3C4, 0x0F02);
  pbVGABuffer[0x10000 + 5] = 0x42;
  EXPECT_EQ(vga_.planes[3][5], 0x42);
  pbVGABuffer[-1] = 0x43;
  EXPECT_EQ(vga_.planes[0][0xFFFF], 0x43);
  (pbVGABuffer + 0x7FFFFFFFL)[1] = 0x44;
  EXPECT_EQ(vga_.planes[2][0], 0x44);
  unsigned char big[300];
  std::memset(big, 0x21, sizeof big);
  (pbVGABuffer - 100).write_row(big, sizeof big);
  EXPECT_EQ(vga_.planes[1][0xFFFF - 99], 0x21);
  EXPECT_EQ(vga_.planes[1][199], 0x21);
  (pbVGABuffer + 0xFF00).read_row(big, sizeof big);
  (pbVGABuffer + 0xFFF0).copy_row_from(pbVGABuffer + 0xFFFA, 200);
}

// ---- Registers ------------------------------------------------------------------------------

TEST_F(VgaTest, AttributeControllerAlternatesIndexAndDataUntilStatusIsRead) {
  bios_mode(0x13);
  inp(0x3DA);
  outp(0x3C0, 0x33);
  outp(0x3C0, 0x04);  // data for 0x13
  EXPECT_EQ(vga_.attribute[0x13], 0x04);
  outp(0x3C0, 0x31);  // index again
  EXPECT_EQ(inp(0x3C1), vga_.attribute[0x11]);
  EXPECT_EQ(inp(0x3C0), 0x31) << "index read back with bit 5";
  inp(0x3DA);  // resets the flip-flop: the next write is an index
  outp(0x3C0, 0x33);
  outp(0x3C0, 0x06);
  EXPECT_EQ(vga_.attribute[0x11], 0x00) << "the data write after the reset did not reach 0x11";
  EXPECT_EQ(vga_.attribute[0x13], 0x06);
  // Indexes past the register file read as 0xFF and take no writes.
  inp(0x3DA);
  outp(0x3C0, 0x3F);
  EXPECT_EQ(inp(0x3C1), 0xFF);
  outp(0x3C0, 0x12);
}

TEST_F(VgaTest, DacTakesThreeValuesPerColourAndMovesItsIndexOn) {
  bios_mode(0x13);
  outp(0x3C8, 254);
  const uint8_t values[] = {1, 2, 3, 4, 5, 6, 0x7F, 0xC8, 9};
  for (uint8_t v : values) outp(0x3C9, v);
  EXPECT_EQ(vga_.dac[254], (pc::Rgb6{1, 2, 3}));
  EXPECT_EQ(vga_.dac[255], (pc::Rgb6{4, 5, 6}));
  EXPECT_EQ(vga_.dac[0], (pc::Rgb6{0x3F, 0x08, 9})) << "index wraps; values keep 6 bits";
  EXPECT_EQ(inp(0x3C8), 1);
  EXPECT_EQ(inp(0x3C7), 0x00) << "DAC in write state";

  outp(0x3C7, 255);
  EXPECT_EQ(inp(0x3C7), 0x03) << "DAC in read state";
  std::vector<int> read;
  for (int i = 0; i < 6; ++i) read.push_back(inp(0x3C9));
  EXPECT_EQ(read, (std::vector<int>{4, 5, 6, 0x3F, 0x08, 9}));

  // A new write index starts a new colour even after a partial one.
  outp(0x3C8, 10);
  outp(0x3C9, 33);
  outp(0x3C8, 11);
  for (uint8_t v : {7, 8, 9}) outp(0x3C9, v);
  EXPECT_EQ(vga_.dac[11], (pc::Rgb6{7, 8, 9}));
  EXPECT_EQ(vga_.dac[10], pc::VideoBios::default_palette()[10]);
}

TEST_F(VgaTest, CrtcLockProtectsTheTimingRegistersExceptLineCompareBit8) {
  bios_mode(0x13);
  ASSERT_TRUE(vga_.crtc[0x11] & 0x80) << "the BIOS leaves the lock on";
  const std::array<uint8_t, pc::CRTC_REGISTERS> before = vga_.crtc;
  for (uint8_t index = 0x00; index <= 0x06; ++index) outpw(0x3D4, static_cast<uint16_t>(index | 0x55 << 8));
  EXPECT_EQ(vga_.crtc, before);
  outpw(0x3D4, 0x0007);  // bit 4 (line compare bit 8) clears; the rest stays
  EXPECT_EQ(vga_.crtc[0x07], before[0x07] & ~0x10);
  outpw(0x3D4, 0xFF07);
  EXPECT_EQ(vga_.crtc[0x07], before[0x07] | 0x10);
  outpw(0x3D4, 0x3313);  // above 0x07 nothing is locked
  EXPECT_EQ(vga_.crtc[0x13], 0x33);

  outpw(0x3D4, static_cast<uint16_t>(0x11 | (before[0x11] & 0x7F) << 8));
  outpw(0x3D4, 0x5500);
  outpw(0x3D4, 0x0007);
  EXPECT_EQ(vga_.crtc[0x00], 0x55);
  EXPECT_EQ(vga_.crtc[0x07], 0x00);
}

TEST_F(VgaTest, StartAddressTakesEffectOnlyAtTheNextRetrace) {
  bios_mode(0x13);
  machine_.advance_to_next_retrace();
  outpw(0x3D4, 0x120C);
  outpw(0x3D4, 0x340D);
  EXPECT_EQ(vga_.start_address(), 0x1234);
  EXPECT_EQ(vga_.latched_start_address, 0);
  uint64_t frame = machine_.frame();
  machine_.advance_to(machine_.now() + 10'000'000);  // 10 ms: still before the next retrace
  EXPECT_EQ(machine_.frame(), frame);
  EXPECT_EQ(vga_.latched_start_address, 0);
  machine_.advance_to_next_retrace();
  EXPECT_EQ(vga_.latched_start_address, 0x1234);
}

// Input Status 1 at chosen beam positions of mode 0x13: 800 dots a line of which 640 are
// drawn, 449 lines of which 400 are drawn, retrace on lines 412 and 413.
TEST_F(VgaTest, InputStatusFollowsTheBeam) {
  bios_mode(0x13);
  struct Probe {
    int line, dot;
    uint8_t status;
  };
  const Probe probes[] = {
      {0, 0, 0x00},     {100, 639, 0x00}, {100, 640, 0x01}, {100, 799, 0x01}, {399, 10, 0x00},  {400, 10, 0x01},
      {411, 799, 0x01}, {412, 0, 0x09},   {413, 500, 0x09}, {414, 0, 0x01},   {448, 799, 0x01},
  };
  const int64_t frame_dots = 800 * 449;
  for (const Probe& p : probes) {
    int64_t dot = 10 * frame_dots + p.line * 800 + p.dot;
    pc::Nanos t = static_cast<pc::Nanos>((static_cast<__int128>(dot) * 1'000'000'000 + 25'174'999) / 25'175'000);
    EXPECT_EQ(vga_.input_status(t), p.status) << "line " << p.line << " dot " << p.dot;
  }
}

// The timing follows its registers however they were written: through the ports, or directly
// as the BIOS writes its mode tables, right after the adapter was last asked for it.
TEST_F(VgaTest, TimingFollowsItsRegistersHoweverTheyAreWritten) {
  struct Change {
    const char* what;
    std::function<void(pc::VgaAdapter&)> apply;
    int64_t clock_hz;
    int64_t dots_per_line;
    int lines;
  };
  const Change changes[] = {
      {"mode 0x13 as set", [](pc::VgaAdapter&) {}, 25'175'000, 800, 449},
      {"28 MHz clock, written directly",
       [](pc::VgaAdapter& v) { v.misc_output = static_cast<uint8_t>((v.misc_output & ~0x0C) | 0x04); }, 28'322'000, 800,
       449},
      {"9-dot characters, written directly", [](pc::VgaAdapter& v) { v.sequencer[0x01] &= 0xFE; }, 25'175'000, 900,
       449},
      {"vertical total 0x10B, written directly", [](pc::VgaAdapter& v) { v.crtc[0x06] = 0x0B; }, 25'175'000, 800, 269},
      {"horizontal total 0x6B, through the ports",
       [](pc::VgaAdapter&) {
         outpw(0x3D4, 0x0E11);  // unlock
         outpw(0x3D4, 0x6B00);
       },
       25'175'000, 896, 449},
  };
  for (const Change& c : changes) {
    bios_mode(0x13);
    EXPECT_EQ(vga_.input_status(0), 0x00) << "the first dot of a frame is drawn";
    EXPECT_EQ(vga_.timing().v_total_lines, 449);
    c.apply(vga_);
    const pc::VgaAdapter::Timing& t = vga_.timing();
    EXPECT_EQ(t.dot_clock_hz, c.clock_hz) << c.what;
    EXPECT_EQ(t.dots_per_line(), c.dots_per_line) << c.what;
    EXPECT_EQ(t.v_total_lines, c.lines) << c.what;
  }
}

// The adapter tells the machine whether a port write moved the beam: only a write that changes
// a register the timing comes from does.
TEST_F(VgaTest, OnlyWritesThatChangeTheTimingRegistersMoveTheBeam) {
  struct Write {
    const char* what;
    uint16_t index_port;
    uint8_t index, value;
    bool moves;
  };
  const Write writes[] = {
      {"vertical total, new value", 0x3D4, 0x06, 0x0B, true},
      {"vertical total, same value", 0x3D4, 0x06, 0xBF, false},
      {"vertical retrace start", 0x3D4, 0x10, 0xA0, true},
      {"vertical display end", 0x3D4, 0x12, 0x70, true},
      {"horizontal display end", 0x3D4, 0x01, 0x3F, true},
      {"maximum scan line", 0x3D4, 0x09, 0x40, false},
      {"start address high", 0x3D4, 0x0C, 0x12, false},
      {"offset", 0x3D4, 0x13, 0x50, false},
      {"line compare", 0x3D4, 0x18, 0x40, false},
      {"clocking mode, 9-dot characters", 0x3C4, 0x01, 0x00, true},
      {"map mask", 0x3C4, 0x02, 0x05, false},
      {"bit mask", 0x3CE, 0x08, 0x0F, false},
  };
  for (const Write& w : writes) {
    bios_mode(0x13);
    outpw(0x3D4, 0x0E11);  // registers 0x00-0x07 unlocked
    vga_.timing();
    vga_.write_port(w.index_port, w.index);
    vga_.write_port(static_cast<uint16_t>(w.index_port + 1), w.value);
    EXPECT_EQ(vga_.timing_stale(), w.moves) << w.what;
  }
  bios_mode(0x13);
  vga_.timing();
  vga_.write_port(0x3C2, 0x67);  // the 28 MHz clock
  EXPECT_TRUE(vga_.timing_stale()) << "miscellaneous output, new clock";
}

// The status, and when it next changes, against the beam walked dot by dot: at moments all over
// two frames, taken out of order, and from change to change as a poll goes; lines of `dots` dots of which the first
// `shown` are drawn, `lines` lines of which the first `drawn` are drawn, and the retrace where `retrace` says.
TEST_F(VgaTest, StatusAndItsNextChangeMatchTheBeamWalkedDotByDot) {
  struct Beam {
    const char* what;
    std::vector<uint16_t> crtc;  // CRTC index and value pairs written after mode 0x13
    int64_t dots, shown;
    int lines, drawn;
    bool (*retrace)(int line);
  };
  const Beam beams[] = {
      {"mode 0x13", {}, 800, 640, 449, 400, [](int line) { return line == 412 || line == 413; }},
      {"no horizontal blanking", {0x6301}, 800, 800, 449, 400, [](int line) { return line == 412 || line == 413; }},
      {"a retrace running on into the next frame",
       {0xBF10},
       800,
       640,
       449,
       400,
       [](int line) { return line >= 447 || line < 13; }},
  };
  auto at_dot = [](int64_t dot) {
    return static_cast<pc::Nanos>((static_cast<__int128>(dot) * 1'000'000'000 + 25'174'999) / 25'175'000);
  };
  for (const Beam& beam : beams) {
    bios_mode(0x13);
    outpw(0x3D4, 0x0E11);  // unlock
    for (uint16_t w : beam.crtc) outpw(0x3D4, w);
    auto status = [&beam](int64_t dot) {
      int line = static_cast<int>(dot / beam.dots % beam.lines);
      bool off = line >= beam.drawn || dot % beam.dots >= beam.shown;
      return (off ? 0x01 : 0) | (beam.retrace(line) ? 0x08 : 0);
    };
    const int64_t first = 7 * beam.dots * beam.lines, span = 2 * beam.dots * beam.lines;
    for (int64_t k = 0; k < 60; ++k) {
      int64_t dot = first + k * 104'729 % span;
      int64_t change = dot + 1;
      while (status(change) == status(dot)) ++change;
      // The first and the last nanosecond of the dot.
      for (pc::Nanos t : {at_dot(dot), at_dot(dot + 1) - 1}) {
        ASSERT_EQ(vga_.input_status(t), status(dot)) << beam.what << ", dot " << dot << " at " << t;
        ASSERT_EQ(vga_.next_status_change(t), at_dot(change)) << beam.what << ", dot " << dot << " at " << t;
      }
    }
    // As a poll goes: from change to change, asking at the moment of each.
    int64_t dot = first;
    pc::Nanos t = at_dot(dot);
    while (dot < first + span) {
      ASSERT_EQ(vga_.input_status(t), status(dot)) << beam.what << ", dot " << dot;
      int64_t change = dot + 1;
      while (status(change) == status(dot)) ++change;
      t = vga_.next_status_change(t);
      ASSERT_EQ(t, at_dot(change)) << beam.what << ", the change after dot " << dot;
      dot = change;
    }
  }
}

// A status once read at a moment, then the timing changed under it: the same moment reads as
// the new timing says. Line 300 of mode 0x13 is drawn; with 272 lines displayed, it is blanked
// until the retrace at line 412.
TEST_F(VgaTest, InputStatusFollowsATimingChangedAfterItWasRead) {
  // The first moment of dot `dot` at 25.175 MHz.
  auto at_dot = [](int64_t dot) {
    return static_cast<pc::Nanos>((static_cast<__int128>(dot) * 1'000'000'000 + 25'174'999) / 25'175'000);
  };
  const int64_t frame = 10 * 800 * 449;
  bios_mode(0x13);
  const pc::Nanos t = at_dot(frame + 300 * 800 + 10);
  EXPECT_EQ(vga_.input_status(t), 0x00);
  EXPECT_EQ(vga_.next_status_change(t), at_dot(frame + 300 * 800 + 640)) << "the line's display part ends";
  vga_.crtc[0x12] = 0x0F;
  EXPECT_EQ(vga_.input_status(t), 0x01);
  EXPECT_EQ(vga_.next_status_change(t), at_dot(frame + 412 * 800)) << "blanked up to the retrace";
}

TEST_F(VgaTest, ABeamThatNeverChangesItsStatusDoesNotHangAPoll) {
  unchained();
  outpw(0x3D4, 0x0E11);  // unlock
  outpw(0x3D4, 0x0500);  // 10 characters a line
  outpw(0x3D4, 0x2001);  // ... all of them drawn
  outpw(0x3D4, 0x0406);  // 6 lines a frame
  outpw(0x3D4, 0x0007);
  outpw(0x3D4, 0x3012);  // ... all of them drawn
  outpw(0x3D4, 0x8010);  // retrace start past the end of the frame
  pc::Nanos start = machine_.now();
  uint8_t status = 0;
  for (int i = 0; i < 20; ++i) status |= inp(0x3DA);
  EXPECT_EQ(status, 0x00);
  EXPECT_GT(machine_.now(), start) << "the poll waited in steps of a frame";
}

TEST_F(VgaTest, EveryPortAndIndexStaysInsideTheModel) {
  bios_mode(0x13);
  for (unsigned port = 0x3B0; port <= 0x3DF; ++port) {
    for (unsigned value = 0; value < 256; ++value) {
      outp(static_cast<unsigned short>(port), static_cast<unsigned char>(value));
      (void)inp(static_cast<unsigned short>(port));
      if (port % 2 == 0) outpw(static_cast<unsigned short>(port), static_cast<unsigned short>(value << 8 | value));
    }
  }
  for (unsigned port : {0x0000u, 0x0060u, 0x03FFu, 0xFFFFu}) {
    outp(static_cast<unsigned short>(port), 0x12);
    EXPECT_EQ(inp(static_cast<unsigned short>(port)), 0xFF) << "port " << port;
  }
  // Whatever the registers now say, the picture can be made.
  vga_.scan_out();
  for (unsigned index = 0; index < 256; ++index) {
    outp(0x3C4, static_cast<unsigned char>(index));
    outp(0x3CE, static_cast<unsigned char>(index));
    outp(0x3D4, static_cast<unsigned char>(index));
    EXPECT_EQ(inp(0x3C5), index < 5 ? vga_.sequencer[index] : 0xFF);
    EXPECT_EQ(inp(0x3CF), index < 9 ? vga_.graphics[index] : 0xFF);
    EXPECT_EQ(inp(0x3D5), index < pc::CRTC_REGISTERS ? vga_.crtc[index] : 0xFF);
  }
}

// ---- BIOS video service -----------------------------------------------------------------------

TEST_F(VgaTest, PowerOnIsTextModeAndTheBiosSwitchesBetweenTheTwoModes) {
  EXPECT_EQ(machine_.bios().mode(), 0x03);
  EXPECT_FALSE(vga_.in_graphics_mode());
  EXPECT_NEAR(vga_.timing().refresh_hz(), 28.322e6 / (900.0 * 449.0), 1e-6);

  for (auto& plane : vga_.planes) plane.fill(0x77);
  bios_mode(0x13);
  EXPECT_TRUE(vga_.in_graphics_mode());
  EXPECT_EQ(vga_.sequencer[0x04] & 0x08, 0x08) << "chain-4";
  EXPECT_EQ(vga_.dac, pc::VideoBios::default_palette());
  EXPECT_EQ(vga_.dac_pel_mask, 0xFF);
  for (int p = 0; p < 4; ++p) EXPECT_EQ(vga_.planes[p][0x1234], 0) << "plane " << p;

  // AL bit 7 keeps video memory.
  for (auto& plane : vga_.planes) plane.fill(0x77);
  outp(0x3C8, 5);
  outp(0x3C9, 1);  // a colour left half written
  bios_mode(0x93);
  EXPECT_EQ(machine_.bios().mode(), 0x13);
  EXPECT_EQ(vga_.planes[2][0x4321], 0x77);
  for (uint8_t v : {10, 20, 30}) outp(0x3C9, v);
  EXPECT_EQ(vga_.dac[0], (pc::Rgb6{10, 20, 30})) << "the mode set resets the DAC's write cycle";

  bios_mode(0x03);
  EXPECT_FALSE(vga_.in_graphics_mode());
  EXPECT_EQ(machine_.bios().mode(), 0x03);

  bios_mode(0x12);  // a mode this BIOS does not offer changes nothing
  EXPECT_EQ(machine_.bios().mode(), 0x03);
}

// The default colours of the 256-colour mode, checked against rows typed from the published
// table: the sixteen text colours, the greys, and the first colours of several hue rings.
TEST_F(VgaTest, DefaultPaletteHasTheStandardColours) {
  struct Entry {
    int index;
    pc::Rgb6 colour;
  };
  const Entry entries[] = {
      {0, {0, 0, 0}},      {1, {0, 0, 42}},     {2, {0, 42, 0}},     {3, {0, 42, 42}},   {4, {42, 0, 0}},
      {5, {42, 0, 42}},    {6, {42, 21, 0}},    {7, {42, 42, 42}},   {8, {21, 21, 21}},  {9, {21, 21, 63}},
      {10, {21, 63, 21}},  {11, {21, 63, 63}},  {12, {63, 21, 21}},  {13, {63, 21, 63}}, {14, {63, 63, 21}},
      {15, {63, 63, 63}},  {16, {0, 0, 0}},     {17, {5, 5, 5}},     {23, {24, 24, 24}}, {28, {45, 45, 45}},
      {30, {56, 56, 56}},  {32, {0, 0, 63}},    {36, {63, 0, 63}},   {40, {63, 0, 0}},   {43, {63, 47, 0}},
      {48, {0, 63, 0}},    {55, {0, 16, 63}},   {56, {31, 31, 63}},  {67, {63, 55, 31}}, {80, {45, 45, 63}},
      {104, {0, 0, 28}},   {117, {21, 28, 0}},  {152, {20, 20, 28}}, {176, {0, 0, 16}},  {200, {8, 8, 16}},
      {224, {11, 11, 16}}, {235, {16, 15, 11}}, {248, {0, 0, 0}},
  };
  const pc::Palette& palette = pc::VideoBios::default_palette();
  for (const Entry& e : entries) {
    EXPECT_EQ(palette[e.index], e.colour) << "colour " << e.index << " is " << int(palette[e.index].r) << ", "
                                          << int(palette[e.index].g) << ", " << int(palette[e.index].b);
  }
}

}  // namespace
