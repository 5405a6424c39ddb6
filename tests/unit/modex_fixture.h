// A machine in the unchained 320-pixel-wide 256-colour mode, for the drawing modules' tests,
// with helpers that read and write pixels straight in the adapter's planes (bypassing the
// registers) and describe differences between two states of video memory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>

#include "modex/modex.h"
#include "platform/dos.h"
#include "platform/machine.h"

namespace modex_test {

using Planes = decltype(pc::VgaAdapter::planes);
constexpr int PITCH = 80;  // bytes per line at a logical width of 320 pixels

class ModeXTest : public ::testing::Test {
 protected:
  ModeXTest() {
    // The BIOS's 320 x 200 mode, then unchained: the four planes separately addressable.
    REGS r{};
    r.h.ah = 0x00;
    r.h.al = 0x13;
    int86(0x10, &r, &r);
    outpw(0x3C4, 0x0604);
    // All planes enabled, as the mode set leaves them after clearing video memory; the
    // Sequencer index then selects Map Mask, which the routines that write only the data port
    // rely on.
    outpw(0x3C4, 0x0F02);
    ScrnLogicalByteWidth = PITCH;
    ScrnLogicalPixelWidth = 4 * PITCH;
    HiddenPageOffs = VisiblePageOffs = 0;
    LeftClip = TopClip = 0;
    RightClip = 319;
    BottomClip = 239;
  }

  pc::VgaAdapter& vga() { return machine_.vga(); }
  Planes& planes() { return machine_.vga().planes; }

  // Pixel (x, y) of the page at `page`, from the planes directly.
  uint8_t& pixel(int x, int y, int page = 0) {
    return planes()[x & 3][static_cast<uint16_t>(page + y * PITCH + (x >> 2))];
  }
  static uint8_t& pixel_in(Planes& p, int x, int y, int page = 0) {
    return p[x & 3][static_cast<uint16_t>(page + y * PITCH + (x >> 2))];
  }

  // Fills all of video memory with reproducible noise, so that a routine that touches a byte
  // it should not is seen.
  void fill_noise(uint32_t seed = 1) {
    std::mt19937 random(seed);
    for (auto& plane : planes()) {
      for (auto& byte : plane) byte = static_cast<uint8_t>(random());
    }
  }

  // The state every routine leaves for the next: Sequencer index at Map Mask, Bit Mask 0xFF.
  ::testing::AssertionResult registers_left_ready() {
    if (vga().sequencer_index != 0x02) {
      return ::testing::AssertionFailure() << "Sequencer index is " << int(vga().sequencer_index) << ", not Map Mask";
    }
    if (vga().graphics[0x08] != 0xFF) {
      return ::testing::AssertionFailure() << "Bit Mask is 0x" << std::hex << int(vga().graphics[0x08]);
    }
    return ::testing::AssertionSuccess();
  }

  uint8_t map_mask() { return vga().sequencer[0x02]; }

  pc::Machine machine_;
  pc::MachineScope scope_{machine_};
};

// Lists the bytes that differ, as pixel coordinates of a page at offset 0 with 80-byte lines:
// an empty string when the two agree.
inline std::string DescribeDifferences(const Planes& expected, const Planes& actual, int limit = 12) {
  std::ostringstream out;
  int count = 0;
  for (int plane = 0; plane < 4; ++plane) {
    for (int offset = 0; offset < 0x10000; ++offset) {
      if (expected[plane][offset] == actual[plane][offset]) continue;
      if (count < limit) {
        out << "(" << (offset % PITCH) * 4 + plane << "," << offset / PITCH << ") expected "
            << int(expected[plane][offset]) << " got " << int(actual[plane][offset]) << "; ";
      }
      ++count;
    }
  }
  if (count > limit) out << "... " << count << " bytes differ";
  return out.str();
}

}  // namespace modex_test
