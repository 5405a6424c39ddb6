// The BIOS video service behind software interrupt 0x10. Function 0x00 sets a video mode the
// way a VGA BIOS does: mode 0x13 (320 x 200, 256 colours, chain-4) and mode 0x03 (80 x 25
// colour text).
#pragma once

#include <cstdint>

#include "platform/dos.h"
#include "platform/vga.h"

namespace pc {

class Machine;

class VideoBios {
 public:
  explicit VideoBios(Machine& machine) : machine_(machine) {}

  void call(REGS& regs);
  // AL as function 0x00 takes it: the mode in bits 0-6; bit 7 set keeps video memory.
  void set_mode(uint8_t requested);
  // The DAC colours the 256-colour mode starts with.
  static const Palette& default_palette();
  uint8_t mode() const { return mode_; }

 private:
  Machine& machine_;
  uint8_t mode_ = 0x03;
};

}  // namespace pc
