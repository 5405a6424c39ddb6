// The BIOS video service behind software interrupt 0x10. Function 0x00 sets a video mode the
// way a VGA BIOS does: mode 0x13 (320 x 200, 256 colours, chain-4) and mode 0x03 (80 x 25
// colour text).
#pragma once

#include <cstdint>

#include "platform/dos.h"
#include "platform/pc/vga.h"

namespace pc {

class Machine;

constexpr int VIDEO_INTERRUPT = 0x10;
// Function (AH) 0x00 takes the mode in AL: bits 0-6, with bit 7 set to keep video memory.
constexpr uint8_t VIDEO_SET_MODE = 0x00;
constexpr uint8_t MODE_NUMBER = 0x7F, MODE_KEEP_MEMORY = 0x80;
// The modes offered.
constexpr uint8_t MODE_TEXT_80X25 = 0x03, MODE_320X200_256 = 0x13;

class VideoBios {
 public:
  explicit VideoBios(Machine& machine) : machine_(machine) {}

  void call(REGS& regs);
  // AL as VIDEO_SET_MODE takes it.
  void set_mode(uint8_t requested);
  // The DAC colours the 256-colour mode starts with.
  static const Palette& default_palette();
  uint8_t mode() const { return mode_; }

 private:
  Machine& machine_;
  uint8_t mode_ = MODE_TEXT_80X25;
};

}  // namespace pc
