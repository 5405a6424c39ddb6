// Palettes in memory and in the DAC.
#include "modex/XPAL.h"

#include <cstring>

#include "modex/modex.h"
#include "modex/xmain.h"

namespace {

void WriteDac(const unsigned char* entries, int count, int first) {
  outp(DAC_WRITE_INDEX, static_cast<unsigned char>(first));
  for (int i = 0; i < 3 * count; ++i) outp(DAC_DATA, entries[i]);
}

}  // namespace

void x_get_pal_raw(unsigned char* palette, int count, int first) {
  // The DAC moves to the next colour after every third byte read.
  outp(DAC_READ_INDEX, static_cast<unsigned char>(first));
  for (int i = 0; i < 3 * count; ++i) palette[i] = inp(DAC_DATA);
}

void x_get_pal_struc(unsigned char* palette, int count, int first) {
  palette[0] = static_cast<unsigned char>(first);
  palette[1] = static_cast<unsigned char>(count);
  x_get_pal_raw(palette + 2, count, first);
}

// The DAC takes colours while the beam is in retrace without showing a half-changed palette;
// x_wait_vsync returns at the start of a retrace, not at the end of one already under way.
void x_put_pal_raw(unsigned char* palette, int count, int first) {
  x_wait_vsync();
  WriteDac(palette, count, first);
}

void x_put_pal_struc(unsigned char* palette) {
  x_wait_vsync();
  WriteDac(palette + 2, palette[1], palette[0]);
}

void x_set_rgb(unsigned char color, unsigned char red, unsigned char green, unsigned char blue) {
  outp(DAC_WRITE_INDEX, color);
  outp(DAC_DATA, red);
  outp(DAC_DATA, green);
  outp(DAC_DATA, blue);
}

void x_rot_pal_raw(unsigned char* palette, int direction, int count) {
  if (count < 1) return;
  size_t moved = 3 * size_t(count - 1);
  unsigned char wrapping[3];
  if (direction == 0) {
    std::memcpy(wrapping, palette, 3);
    std::memmove(palette, palette + 3, moved);
    std::memcpy(palette + moved, wrapping, 3);
  } else if (direction == 1) {
    std::memcpy(wrapping, palette + moved, 3);
    std::memmove(palette + 3, palette, moved);
    std::memcpy(palette, wrapping, 3);
  }
}

void x_rot_pal_struc(unsigned char* palette, int direction) { x_rot_pal_raw(palette + 2, direction, palette[1]); }

unsigned short x_cpcontrast_pal_struc(unsigned char* source, unsigned char* dest, unsigned char intensity) {
  int darker = 127 - (intensity & 0x7F);
  dest[0] = source[0];
  dest[1] = source[1];
  unsigned short anyLit = 0;
  for (int i = 2; i < 2 + 3 * source[1]; ++i) {
    int value = source[i] - darker;
    if (value < 0) value = 0;
    dest[i] = static_cast<unsigned char>(value);
    if (value > 0) anyLit = 1;
  }
  return anyLit;
}

void x_put_contrast_pal_struc(unsigned char* /*palette*/, unsigned char /*intensity*/) {}

void x_transpose_pal_struc(unsigned char* /*palette*/, int /*amount*/) {}
