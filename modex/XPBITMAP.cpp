// Planar bitmaps to and from video memory.
#include "modex/XPBITMAP.h"

namespace {

// Walks the four plane blocks of a bitmap placed at (x, y): block k goes to VGA plane
// (x + k) mod 4, and the blocks whose plane number wrapped past 3 start one byte (four pixels)
// further right. `select` programs the plane, `row` moves one row of one block.
template <typename Select, typename Row>
void ForEachPlaneBlock(xScreenCoord_t x, xScreenCoord_t y, xPageHandle_t pageOffset, int planeWidth, int height,
                       Select select, Row row) {
  VgaPtr start = pbVGABuffer + pageOffset + y * ScrnLogicalByteWidth + (x >> 2);
  int plane = x & 3;
  int shift = 0;
  size_t blockSize = size_t(planeWidth) * size_t(height);
  for (int block = 0; block < 4; ++block) {
    select(plane);
    VgaPtr line = start + shift;
    size_t data = block * blockSize;
    for (int r = 0; r < height; ++r, line += ScrnLogicalByteWidth, data += planeWidth) row(line, data);
    if (++plane == 4) {
      plane = 0;
      shift = 1;
    }
  }
}

template <bool Masked>
void PutPlanarBitmap(xScreenCoord_t x, xScreenCoord_t y, xPageHandle_t pageOffset, const unsigned char* bitmap) {
  int planeWidth = bitmap[0];
  int height = bitmap[1];
  const unsigned char* data = bitmap + 2;
  // The index once, then only the mask for each block.
  outp(SC_INDEX, SC_MAP_MASK);
  ForEachPlaneBlock(
      x, y, pageOffset, planeWidth, height, [](int plane) { outp(SC_DATA, static_cast<unsigned char>(1 << plane)); },
      [&](VgaPtr line, size_t offset) {
        if (Masked) {
          line.write_row_masked(data + offset, planeWidth);
        } else {
          line.write_row(data + offset, planeWidth);
        }
      });
}

}  // namespace

void x_put_pbm(xScreenCoord_t x, xScreenCoord_t y, xPageHandle_t pageOffset, unsigned char* bitmap) {
  PutPlanarBitmap<false>(x, y, pageOffset, bitmap);
}

void x_put_masked_pbm(xScreenCoord_t x, xScreenCoord_t y, xPageHandle_t pageOffset, unsigned char* bitmap) {
  PutPlanarBitmap<true>(x, y, pageOffset, bitmap);
}

void x_get_pbm(xScreenCoord_t x, xScreenCoord_t y, int planeWidth, int height, xPageHandle_t pageOffset,
               unsigned char* bitmap) {
  bitmap[0] = static_cast<unsigned char>(planeWidth);
  bitmap[1] = static_cast<unsigned char>(height);
  // Negative sizes read nothing (the plane selection still happens).
  if (planeWidth < 0) planeWidth = 0;
  if (height < 0) height = 0;
  unsigned char* data = bitmap + 2;
  outp(GC_INDEX, GC_READ_MAP);
  ForEachPlaneBlock(
      x, y, pageOffset, planeWidth, height, [](int plane) { outp(GC_DATA, static_cast<unsigned char>(plane)); },
      [&](VgaPtr line, size_t offset) { line.read_row(data + offset, planeWidth); });
}
