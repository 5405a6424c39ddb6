// Single pixels.
#include "modex/XPOINT.h"

void x_put_pix(xScreenCoord_t x, xScreenCoord_t y, xPageHandle_t pageOffset, xColor_t color) {
  // One word write sets the Sequencer index to Map Mask and its value to the pixel's plane bit,
  // e.g. x = 6 gives mask 0x04, plane 2 only.
  outpw(SC_INDEX, static_cast<unsigned short>((1 << (x & 3)) << 8 | SC_MAP_MASK));
  pbVGABuffer[pageOffset + y * ScrnLogicalByteWidth + (x >> 2)] = static_cast<unsigned char>(color);
}

int x_get_pix(xScreenCoord_t x, xScreenCoord_t y, xPageHandle_t pageOffset) {
  // Read Map Select takes the plane number, not a mask: x = 6 reads plane 2.
  outpw(GC_INDEX, static_cast<unsigned short>((x & 3) << 8 | GC_READ_MAP));
  return pbVGABuffer[pageOffset + y * ScrnLogicalByteWidth + (x >> 2)];
}
