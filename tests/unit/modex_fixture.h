// A machine in the unchained 320-pixel-wide 256-colour mode, for the drawing modules' tests,
// with helpers that read and write pixels straight in the adapter's planes (bypassing the
// registers). Differences between two states of video memory are told by
// picture::DescribeDifference.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "modex/modex.h"
#include "platform/dos.h"
#include "platform/pc/machine.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/picture_difference.h"

namespace modex_test {

using picture::DescribeDifference;
using Planes = picture::Planes;
constexpr int PITCH = 80;  // bytes per line at a logical width of 320 pixels

class ModeXTest : public testsupport::MachineTest {
 protected:
  ModeXTest() {
    unchained();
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

  Planes& planes() { return vga_.planes; }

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
    if (vga_.sequencer_index != 0x02) {
      return ::testing::AssertionFailure() << "Sequencer index is " << int(vga_.sequencer_index) << ", not Map Mask";
    }
    if (vga_.graphics[0x08] != 0xFF) {
      return ::testing::AssertionFailure() << "Bit Mask is 0x" << std::hex << int(vga_.graphics[0x08]);
    }
    return ::testing::AssertionSuccess();
  }

  uint8_t map_mask() { return vga_.sequencer[0x02]; }
};

}  // namespace modex_test
