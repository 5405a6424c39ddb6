// Planar bitmaps (PBM) to and from a page of video memory. A PBM's plane block k holds the
// bitmap's pixel columns k, k + 4, k + 8, ..., so drawing it costs one Map Mask write per block
// and a run of row copies. Nothing is clipped: callers keep the bitmap inside the page.
#pragma once

#include "modex/modex.h"

// Draws the PBM with its top-left pixel at (x, y) of the page at pageOffset. Leaves the
// Sequencer index at Map Mask, enabling only the last plane written.
void x_put_pbm(xScreenCoord_t x, xScreenCoord_t y, xPageHandle_t pageOffset, unsigned char* bitmap);
// As x_put_pbm, but bytes of colour 0 are not written: the page shows through.
void x_put_masked_pbm(xScreenCoord_t x, xScreenCoord_t y, xPageHandle_t pageOffset, unsigned char* bitmap);
// Reads planeWidth x 4 pixels by height lines from (x, y) into a PBM of 2 + 4 x planeWidth x
// height bytes. Leaves the Graphics Controller index at Read Map Select.
void x_get_pbm(xScreenCoord_t x, xScreenCoord_t y, int planeWidth, int height, xPageHandle_t pageOffset,
               unsigned char* bitmap);
