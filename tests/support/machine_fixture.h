// The fixture of the tests that run DOS-side code: a fresh model of the PC, installed as the
// machine the DOS-side functions reach for the length of one test. It has no host: the clock is
// virtual and input arrives only as a test queues it. Beside it, the register settings and waits
// most of these tests start from, done as a program does them, through ports and the BIOS.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/dos.h"
#include "platform/pc/machine.h"

namespace testsupport {

class MachineTest : public ::testing::Test {
 protected:
  // The BIOS video service, function 0x00: mode 0x13 (320 x 200, 256 colours), 0x03 (text).
  static void bios_mode(uint8_t mode) {
    REGS r{};
    r.h.ah = 0x00;
    r.h.al = mode;
    int86(0x10, &r, &r);
  }

  // Mode 0x13 unchained, as every mode of the graphics library starts: Sequencer Memory Mode
  // 0x06 makes the four planes separately addressable.
  static void unchained() {
    bios_mode(0x13);
    outpw(0x3C4, 0x0604);
  }

  // Polls Input Status 1 until the next vertical retrace begins.
  static void wait_for_retrace() {
    while (inp(0x3DA) & 0x08) {
    }
    while (!(inp(0x3DA) & 0x08)) {
    }
  }

  pc::Machine machine_;
  pc::MachineScope scope_{machine_};
  pc::VgaAdapter& vga_ = machine_.vga();
};

}  // namespace testsupport
