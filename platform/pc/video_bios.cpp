#include "platform/pc/video_bios.h"

#include <array>

#include "platform/pc/machine.h"

namespace pc {

namespace {

// The standard register sets a VGA BIOS programs for the two modes.
struct ModeRegisters {
  uint8_t misc_output;
  std::array<uint8_t, 5> sequencer;
  std::array<uint8_t, CRTC_REGISTERS> crtc;
  std::array<uint8_t, 9> graphics;
  std::array<uint8_t, ATTRIBUTE_REGISTERS> attribute;
};

constexpr ModeRegisters MODE_13H = {
    0x63,
    {0x03, 0x01, 0x0F, 0x00, 0x0E},
    {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,
     0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x41, 0x00, 0x0F, 0x00, 0x00},
};

constexpr ModeRegisters MODE_03H = {
    0x67,
    {0x03, 0x00, 0x03, 0x00, 0x02},
    {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
     0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A,
     0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x0C, 0x00, 0x0F, 0x08, 0x00},
};

// The colours a VGA BIOS loads into the DAC for the 256-colour mode: the sixteen text colours,
// sixteen greys, then nine rings of 24 hues (three brightnesses, each at three saturations),
// and eight blacks. A ring walks blue, magenta, red, yellow, green, cyan and back to blue,
// each component stepping through the five levels of its ring.
constexpr std::array<uint8_t, 16> GREYS = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
constexpr uint8_t RING_LEVELS[9][5] = {
    {0, 16, 31, 47, 63},  {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63}, {0, 7, 14, 21, 28},   {14, 17, 21, 24, 28},
    {20, 22, 24, 26, 28}, {0, 4, 8, 12, 16},    {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
};

// The 64 colours of the EGA-compatible palette: bits 2, 1, 0 add two thirds of full red,
// green, blue; bits 5, 4, 3 add one third.
constexpr Rgb6 ega_colour(int i) {
  auto component = [i](int high_bit, int low_bit) {
    return static_cast<uint8_t>((i >> high_bit & 1) * 42 + (i >> low_bit & 1) * 21);
  };
  return Rgb6{component(2, 5), component(1, 4), component(0, 3)};
}

// Level (0-4) of red, green and blue at step h (0-23) of a ring.
constexpr int ring_level(int h, int phase) {
  // Each component rises over 3 steps, stays at the top for 9, falls over 3 and stays at the
  // bottom for 9; red starts rising at step 1, green 8 steps later, blue 16.
  int k = ((h - phase) % 24 + 24) % 24;
  if (k < 4) return k;        // rising 0..3
  if (k < 13) return 4;       // top
  if (k < 16) return 16 - k;  // falling 3..1
  return 0;                   // bottom
}

constexpr Palette default_256_colour_palette() {
  Palette p{};
  for (int i = 0; i < 16; ++i) {
    // The text colours as the attribute palette of the text mode picks them from the 64.
    constexpr int text_to_ega[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                     0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
    p[i] = ega_colour(text_to_ega[i]);
  }
  for (int i = 0; i < 16; ++i) p[16 + i] = Rgb6{GREYS[i], GREYS[i], GREYS[i]};
  for (int ring = 0; ring < 9; ++ring) {
    for (int h = 0; h < 24; ++h) {
      const uint8_t* level = RING_LEVELS[ring];
      p[32 + ring * 24 + h] = Rgb6{level[ring_level(h, 0)], level[ring_level(h, 8)], level[ring_level(h, 16)]};
    }
  }
  return p;
}

constexpr Palette DEFAULT_256_COLOURS = default_256_colour_palette();

constexpr Palette ega_text_palette() {
  Palette p{};
  for (int i = 0; i < 64; ++i) p[i] = ega_colour(i);
  return p;
}

constexpr Palette TEXT_COLOURS = ega_text_palette();

}  // namespace

void VideoBios::call(REGS& regs) {
  if (regs.h.ah == VIDEO_SET_MODE) set_mode(regs.h.al);
}

void VideoBios::set_mode(uint8_t requested) {
  const uint8_t mode = requested & MODE_NUMBER;
  const bool keep_memory = requested & MODE_KEEP_MEMORY;
  const ModeRegisters* table = nullptr;
  switch (mode) {
    case MODE_320X200_256: table = &MODE_13H; break;
    case MODE_TEXT_80X25: table = &MODE_03H; break;
    default: return;  // other modes are not offered
  }
  VgaAdapter& vga = machine_.vga();
  vga.misc_output = table->misc_output;
  vga.sequencer = table->sequencer;
  vga.crtc = table->crtc;
  vga.graphics = table->graphics;
  vga.attribute = table->attribute;
  // The BIOS leaves the Attribute Controller expecting an index, with the display on.
  vga.attribute_expects_data = false;
  vga.attribute_index = reg::ATTR_PALETTE_SOURCE;
  vga.latches = {};
  vga.latched_start_address = 0;

  if (!keep_memory) {
    if (mode == MODE_320X200_256) {
      for (auto& plane : vga.planes) plane.fill(0);
    } else {
      // Blank text: spaces (plane 0) in light grey on black (plane 1). The character set that
      // would live in plane 2 is not loaded: the model does not draw text.
      vga.planes[0].fill(0x20);
      vga.planes[1].fill(0x07);
      vga.planes[2].fill(0);
      vga.planes[3].fill(0);
    }
  }

  vga.dac = mode == MODE_320X200_256 ? DEFAULT_256_COLOURS : TEXT_COLOURS;
  vga.dac_pel_mask = 0xFF;
  vga.dac_read_index = 0;
  vga.dac_write_index = 0;
  vga.dac_read_phase = 0;
  vga.dac_write_phase = 0;
  vga.dac_last_was_read = false;

  mode_ = mode;
  machine_.video_mode_changed(mode_ == MODE_320X200_256);
}

const Palette& VideoBios::default_palette() { return DEFAULT_256_COLOURS; }

}  // namespace pc
