// Conversions between linear (BM) and planar (PBM) bitmaps.
#include "modex/xbmtools.h"

namespace {

// Pixel column 4j + k of row r lives at data byte r x width + 4j + k of a BM and at data byte
// k x planeWidth x height + r x planeWidth + j of a PBM. Both conversions walk the PBM in
// order; `move` gets the PBM and the BM data index of each pixel.
template <typename Move>
void ForEachPlanarByte(int width, int planeWidth, int height, Move move) {
  int planar = 0;
  for (int plane = 0; plane < 4; ++plane) {
    for (int row = 0; row < height; ++row) {
      int linear = row * width + plane;
      for (int column = 0; column < planeWidth; ++column, linear += 4) move(planar++, linear);
    }
  }
}

}  // namespace

int x_bm_to_pbm(char* bm, char* pbm) {
  const unsigned char* source = reinterpret_cast<unsigned char*>(bm);
  unsigned char* dest = reinterpret_cast<unsigned char*>(pbm);
  int width = source[0];
  int height = source[1];
  int planeWidth = width >> 2;
  dest[0] = static_cast<unsigned char>(planeWidth);
  dest[1] = static_cast<unsigned char>(height);
  // A BM row keeps its full width even when its last few columns are dropped.
  ForEachPlanarByte(width, planeWidth, height, [&](int planar, int linear) { dest[2 + planar] = source[2 + linear]; });
  return 0;
}

int x_pbm_to_bm(char* pbm, char* bm) {
  const unsigned char* source = reinterpret_cast<unsigned char*>(pbm);
  unsigned char* dest = reinterpret_cast<unsigned char*>(bm);
  int planeWidth = source[0];
  int height = source[1];
  if (planeWidth * 4 > 255) return 1;
  dest[0] = static_cast<unsigned char>(planeWidth * 4);
  dest[1] = static_cast<unsigned char>(height);
  ForEachPlanarByte(planeWidth * 4, planeWidth, height,
                    [&](int planar, int linear) { dest[2 + linear] = source[2 + planar]; });
  return 0;
}
