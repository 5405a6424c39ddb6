// Conversions between the linear bitmap (BM: width, height, then one byte a pixel, row after
// row) and the planar bitmap (PBM: bytes per plane row, height, then four plane blocks holding
// the columns 0, 4, 8, ... / 1, 5, 9, ... / 2, 6, ... / 3, 7, ... of every row).
#pragma once

// Converts a BM into a PBM of 2 + 4 x (width / 4) x height bytes; always returns 0. The pixel
// columns past the last whole group of four (when the width is not a multiple of 4) are left
// out, so the PBM holds exactly the bytes its header promises.
int x_bm_to_pbm(char* bm, char* pbm);

// Converts a PBM into a BM of 2 + 4 x planeWidth x height bytes. Returns 1 and writes nothing
// when the bitmap is 256 pixels or wider (planeWidth 64 or more), since a BM records its width
// in one byte; otherwise 0.
int x_pbm_to_bm(char* pbm, char* bm);
