// The machine's clock, beam timing and interrupt delivery.
#include <gtest/gtest.h>

#include "platform/dos.h"
#include "platform/machine.h"

namespace {

class MachineTest : public ::testing::Test {
 protected:
  pc::Machine machine_;
  pc::MachineScope scope_{machine_};
};

// The period between retrace starts follows from the registers: (CRTC 0x00 + 5) characters of
// 8 dots a line, vertical total + 2 lines a frame, at the dot clock Miscellaneous Output picks.
TEST_F(MachineTest, Mode13RefreshesAtSeventyHertzFromItsRegisters) {
  REGS r{};
  r.h.ah = 0x00;
  r.h.al = 0x13;
  int86(0x10, &r, &r);
  pc::VgaAdapter::Timing t = machine_.vga().timing();
  EXPECT_EQ(t.dots_per_line(), 800);
  EXPECT_EQ(t.v_total_lines, 449);
  EXPECT_NEAR(t.refresh_hz(), 70.086, 0.001);

  machine_.advance_to_next_retrace();
  pc::Nanos first = machine_.now();
  machine_.advance_to_next_retrace();
  EXPECT_NEAR(double(machine_.now() - first), 1e9 / t.refresh_hz(), 1.0);
}

TEST_F(MachineTest, PollingTheRetraceBitWaitsWithoutSpinningForever) {
  REGS r{};
  r.h.al = 0x13;
  int86(0x10, &r, &r);
  uint64_t frame = machine_.frame();
  int reads = 0;
  while (inp(0x3DA) & 0x08) ++reads;
  while (!(inp(0x3DA) & 0x08)) ++reads;
  EXPECT_EQ(machine_.frame(), frame + 1);
  // A handful of reads per beam edge (two edges a line, 449 lines), not a spin over time.
  EXPECT_LT(reads, 4 * 2 * 449 + 16);
}

TEST_F(MachineTest, KeyboardGivesExtendedKeysAsTwoCodes) {
  machine_.keyboard().queue(0, pc::Keystroke{0, 0x48});
  machine_.keyboard().queue(0, pc::Keystroke{27, 0x01});
  ASSERT_TRUE(kbhit());
  EXPECT_EQ(getch(), 0);
  EXPECT_TRUE(kbhit());
  EXPECT_EQ(getch(), 0x48);
  EXPECT_EQ(getch(), 27);
  EXPECT_FALSE(kbhit());
}

}  // namespace
