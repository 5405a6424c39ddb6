// Palettes: DAC reads and writes, the retrace wait of the puts, rotation and darkened copies.
#include <gtest/gtest.h>

#include <vector>

#include "modex/XPAL.h"
#include "tests/unit/modex_fixture.h"

namespace {

using modex_test::ModeXTest;

class PaletteTest : public ModeXTest {
 protected:
  // Colour i of the DAC set to distinct 6-bit values.
  void fill_dac() {
    for (int i = 0; i < 256; ++i) {
      vga_.dac[i] = pc::Rgb6{uint8_t(i & 63), uint8_t((i * 5 + 1) & 63), uint8_t((i * 11 + 2) & 63)};
    }
  }
  std::vector<unsigned char> dac_raw(int first, int count) {
    std::vector<unsigned char> out;
    for (int i = first; i < first + count; ++i) {
      out.push_back(vga_.dac[i].r);
      out.push_back(vga_.dac[i].g);
      out.push_back(vga_.dac[i].b);
    }
    return out;
  }
};

TEST_F(PaletteTest, GetRawReadsColoursFromTheDac) {
  fill_dac();
  // The buffer holds one colour more than is read, filled with 0xEE, so a write past the tenth
  // colour shows at buffer[30].
  std::vector<unsigned char> buffer(3 * 10 + 3, 0xEE);
  // Ten colours from 250 are colours 250 to 255 and then 0 to 3, so the expected bytes are six
  // from the top of the DAC followed by four from its start.
  x_get_pal_raw(buffer.data(), 10, 250);
  std::vector<unsigned char> expected = dac_raw(250, 6);
  std::vector<unsigned char> wrapped = dac_raw(0, 4);  // the DAC index wraps past 255
  expected.insert(expected.end(), wrapped.begin(), wrapped.end());
  EXPECT_EQ(std::vector<unsigned char>(buffer.begin(), buffer.begin() + 30), expected);
  EXPECT_EQ(buffer[30], 0xEE) << "read past count colours";
}

TEST_F(PaletteTest, PutRawWritesColoursIntoTheDac) {
  fill_dac();
  std::vector<unsigned char> palette;
  for (int i = 0; i < 3 * 4; ++i) palette.push_back(static_cast<unsigned char>(60 - i));
  // The whole DAC is copied first so that every colour outside 100 to 103 can be checked
  // afterwards for being left alone.
  auto before = vga_.dac;
  x_put_pal_raw(palette.data(), 4, 100);
  EXPECT_EQ(dac_raw(100, 4), palette);
  for (int i = 0; i < 256; ++i) {
    if (i < 100 || i >= 104) {
      EXPECT_EQ(vga_.dac[i], before[i]) << "colour " << i << " changed";
    }
  }
}

// The struct layout starts with the first colour index and the colour count (checked at buffer[0]
// and buffer[1]), followed by that many RGB triples.
TEST_F(PaletteTest, StructRoundTripLeavesColours32To47AsTheyWere) {
  fill_dac();
  auto original = vga_.dac;
  std::vector<unsigned char> buffer(2 + 3 * 16);
  x_get_pal_struc(buffer.data(), 16, 32);
  EXPECT_EQ(buffer[0], 32);
  EXPECT_EQ(buffer[1], 16);
  // The colours are overwritten so that only x_put_pal_struc writing them back can make the DAC
  // equal the original again.
  for (int i = 32; i < 48; ++i) vga_.dac[i] = pc::Rgb6{1, 2, 3};
  x_put_pal_struc(buffer.data());
  EXPECT_TRUE(vga_.dac == original);
}

// A count of zero still sets the DAC write index to the start byte, here 77, while every colour
// stays as it was.
TEST_F(PaletteTest, StructWithNoColoursWritesOnlyTheIndex) {
  fill_dac();
  auto before = vga_.dac;
  unsigned char buffer[2] = {77, 0};
  x_put_pal_struc(buffer);
  EXPECT_TRUE(vga_.dac == before);
  EXPECT_EQ(vga_.dac_write_index, 77);
}

// The puts start writing at the beginning of a vertical retrace: from the visible part of the
// frame they wait for the next one, and inside a retrace they wait for the one after.
TEST_F(PaletteTest, PutsWaitForTheStartOfAVerticalRetrace) {
  // Both layouts write colour 9, each with different values, so the check after the put shows
  // which routine ran.
  unsigned char raw[3] = {10, 20, 30};
  unsigned char struc[5] = {9, 1, 11, 21, 31};
  for (bool structLayout : {false, true}) {
    uint64_t frame = machine_.frame();
    // The retrace that begins frame + 1 is the earliest moment the upload may start, since the
    // loop starts in the visible part of the frame.
    pc::Nanos retrace = machine_.time_of_frame(frame + 1);
    // This precondition holds on the first pass at the start of the frame and on the second
    // because of the 2 ms advance at the end of the loop.
    ASSERT_FALSE(vga_.input_status(machine_.now()) & 0x08);
    if (structLayout) {
      x_put_pal_struc(struc);
    } else {
      x_put_pal_raw(raw, 1, 9);
    }
    EXPECT_EQ(machine_.frame(), frame + 1);
    EXPECT_GE(machine_.now(), retrace);
    // 32,000 ns is a little over one scan line: 800 dots at 25.175 MHz take about 31,780 ns.
    EXPECT_LT(machine_.now() - retrace, 32'000) << "began later than one scan line after the retrace start";
    EXPECT_EQ(vga_.dac[9], (structLayout ? pc::Rgb6{11, 21, 31} : pc::Rgb6{10, 20, 30}));

    // Already inside a retrace: the upload waits for the next one.
    machine_.advance_to(machine_.now() + 20'000);
    // 20 µs after the retrace started, the beam is still within the same vertical retrace, which
    // the assert confirms before the second put.
    ASSERT_TRUE(vga_.input_status(machine_.now()) & 0x08);
    frame = machine_.frame();
    retrace = machine_.time_of_frame(frame + 1);
    x_put_pal_raw(raw, 1, 9);
    EXPECT_EQ(machine_.frame(), frame + 1);
    EXPECT_GE(machine_.now(), retrace);
    EXPECT_LT(machine_.now() - retrace, 32'000);
    // The top line follows the retrace start by 37 lines, about 1.18 ms, so 2 ms lands in the
    // visible picture and the next pass's precondition holds.
    machine_.advance_to(machine_.now() + 2'000'000);  // back into the visible frame
  }
}

TEST_F(PaletteTest, SetRgbChangesOneColourAtOnce) {
  fill_dac();
  auto before = vga_.dac;
  pc::Nanos now = machine_.now();
  // x_set_rgb is checked for writing at once: the model clock must not move, unlike the puts
  // above.
  x_set_rgb(0, 63, 0, 0);
  EXPECT_EQ(vga_.dac[0], (pc::Rgb6{63, 0, 0}));
  EXPECT_EQ(machine_.now(), now) << "x_set_rgb should not wait";
  for (int i = 1; i < 256; ++i) EXPECT_EQ(vga_.dac[i], before[i]);
}

// ---- Rotation -----------------------------------------------------------------------------------

struct RotationCase {
  // The direction passed to the rotate routines; only 0 and 1 rotate, as the cases below show.
  int direction;
  // Flattened RGB triples; the colour count is entries.size() / 3.
  std::vector<unsigned char> entries;
  std::vector<unsigned char> expected;
};

// Direction 0 moves each colour one place toward the start and sends the first to the end;
// direction 1 does the reverse; 2 and -1 leave the entries unchanged, as does any direction for a
// single colour.
const RotationCase kRotations[] = {
    {0, {1, 1, 1, 2, 2, 2, 3, 3, 3}, {2, 2, 2, 3, 3, 3, 1, 1, 1}},
    {1, {1, 1, 1, 2, 2, 2, 3, 3, 3}, {3, 3, 3, 1, 1, 1, 2, 2, 2}},
    {2, {1, 1, 1, 2, 2, 2, 3, 3, 3}, {1, 1, 1, 2, 2, 2, 3, 3, 3}},
    {-1, {1, 1, 1, 2, 2, 2, 3, 3, 3}, {1, 1, 1, 2, 2, 2, 3, 3, 3}},
    {0, {4, 5, 6}, {4, 5, 6}},
    {1, {4, 5, 6}, {4, 5, 6}},
    {0, {1, 2, 3, 4, 5, 6}, {4, 5, 6, 1, 2, 3}},
    {1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {10, 11, 12, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
};

TEST(PaletteRotation, RawRotatesByOnePlace) {
  for (const RotationCase& c : kRotations) {
    std::vector<unsigned char> buffer = c.entries;
    // The 0xEE byte after the last entry catches a rotation that writes one byte too far.
    buffer.push_back(0xEE);
    x_rot_pal_raw(buffer.data(), c.direction, int(c.entries.size() / 3));
    EXPECT_EQ(std::vector<unsigned char>(buffer.begin(), buffer.end() - 1), c.expected) << "direction " << c.direction;
    EXPECT_EQ(buffer.back(), 0xEE);
  }
}

TEST(PaletteRotation, StructRotatesItsEntriesAndKeepsItsHeader) {
  for (const RotationCase& c : kRotations) {
    // The header holds start index 200 and the colour count; the rotation must leave both as they
    // are.
    std::vector<unsigned char> buffer = {200, static_cast<unsigned char>(c.entries.size() / 3)};
    buffer.insert(buffer.end(), c.entries.begin(), c.entries.end());
    x_rot_pal_struc(buffer.data(), c.direction);
    EXPECT_EQ(buffer[0], 200);
    EXPECT_EQ(buffer[1], c.entries.size() / 3);
    EXPECT_EQ(std::vector<unsigned char>(buffer.begin() + 2, buffer.end()), c.expected) << "direction " << c.direction;
  }
}

TEST(PaletteRotation, NoColoursChangesNothing) {
  unsigned char buffer[6] = {1, 2, 3, 4, 5, 6};
  for (int direction : {0, 1}) {
    // With zero colours nothing may be touched, not even the bytes around buffer + 3.
    x_rot_pal_raw(buffer + 3, direction, 0);
    // The bytes 7, 8 and 9 lie past a declared count of zero and must stay as they are.
    unsigned char struc[5] = {5, 0, 7, 8, 9};
    x_rot_pal_struc(struc, direction);
    EXPECT_EQ(std::vector<unsigned char>(struc, struc + 5), (std::vector<unsigned char>{5, 0, 7, 8, 9}));
  }
  EXPECT_EQ(std::vector<unsigned char>(buffer, buffer + 6), (std::vector<unsigned char>{1, 2, 3, 4, 5, 6}));
}

// ---- Darkened copies ----------------------------------------------------------------------------

TEST(PaletteContrast, DarkenedCopySubtractsAndStopsAtZero) {
  struct Case {
    unsigned char intensity;
    std::vector<unsigned char> components;
    std::vector<unsigned char> expected;
    unsigned short result;
  };
  // The cases follow d = 127 - (intensity & 127), with each component becoming max(c - d, 0); for
  // example, intensity 100 gives d = 27, so 40, 27, 26 become 13, 0, 0. The result is 1 when any
  // component stays above zero and 0 otherwise.
  const Case cases[] = {
      {127, {0, 1, 40, 63, 62, 5}, {0, 1, 40, 63, 62, 5}, 1},  // d = 0: exact copy
      {255, {0, 1, 40, 63, 62, 5}, {0, 1, 40, 63, 62, 5}, 1},  // 128-255 act as 0-127
      {127, {0, 0, 0}, {0, 0, 0}, 0},                          // black stays black
      {64, {63, 0, 12, 63, 63, 63}, {0, 0, 0, 0, 0, 0}, 0},    // d = 63: every 6-bit value gone
      {100, {40, 27, 26}, {13, 0, 0}, 1},                      // d = 27
      {0, {63, 63, 63}, {0, 0, 0}, 0},                         // d = 127
      {65, {63, 10, 0}, {1, 0, 0}, 1},                         // d = 62
  };
  for (const Case& c : cases) {
    // The header carries start index 30 and a count computed from the number of components.
    std::vector<unsigned char> source = {30, static_cast<unsigned char>(c.components.size() / 3)};
    source.insert(source.end(), c.components.begin(), c.components.end());
    // One extra 0xEE byte past the copy shows a write beyond count colours.
    std::vector<unsigned char> dest(source.size() + 1, 0xEE);
    EXPECT_EQ(x_cpcontrast_pal_struc(source.data(), dest.data(), c.intensity), c.result) << int(c.intensity);
    EXPECT_EQ(dest[0], 30);
    EXPECT_EQ(dest[1], source[1]);
    EXPECT_EQ(std::vector<unsigned char>(dest.begin() + 2, dest.end() - 1), c.expected) << int(c.intensity);
    EXPECT_EQ(dest.back(), 0xEE);
  }
}

TEST(PaletteContrast, NoColoursCopiesTheHeaderAndGivesZero) {
  // With a zero count only the two header bytes are copied; dest[2] must keep its 0xEE.
  unsigned char source[2] = {12, 0};
  unsigned char dest[3] = {0xEE, 0xEE, 0xEE};
  EXPECT_EQ(x_cpcontrast_pal_struc(source, dest, 127), 0);
  EXPECT_EQ(dest[0], 12);
  EXPECT_EQ(dest[1], 0);
  EXPECT_EQ(dest[2], 0xEE);
}

TEST_F(PaletteTest, ContrastPutAndTransposeDoNothing) {
  fill_dac();
  auto before = vga_.dac;
  unsigned char buffer[5] = {3, 1, 10, 20, 30};
  pc::Nanos now = machine_.now();
  // Both calls are pinned to leave the DAC, the buffer and the model clock exactly as they were.
  x_put_contrast_pal_struc(buffer, 50);
  x_transpose_pal_struc(buffer, 1);
  EXPECT_TRUE(vga_.dac == before);
  EXPECT_EQ(std::vector<unsigned char>(buffer, buffer + 5), (std::vector<unsigned char>{3, 1, 10, 20, 30}));
  EXPECT_EQ(machine_.now(), now);
}

}  // namespace
