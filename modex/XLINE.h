// Straight lines, and the horizontal and vertical runs the fills and lines are built from.
#pragma once

#include <cstdint>

#include "modex/modex.h"

// The ready 16-bit Sequencer write enabling one plane: index 2 (Map Mask) in the low byte,
// the plane's bit in the high byte.
extern const unsigned short abPlaneMask[4];

// Draws the line from (x0, y0) to (x1, y1), both end points included, in four passes of one
// plane each, positions kept in 16.16 fixed point and rounded to the nearest line.
void x_line(xScreenCoord_t x0, xScreenCoord_t y0, xScreenCoord_t x1, xScreenCoord_t y1, xColor_t color,
            xPageHandle_t pageOffset);

// width pixels from (x, y) to the right; a width below 1 draws nothing.
void _HorizontalLine(xPageHandle_t pageOffset, xScreenCoord_t x, xScreenCoord_t y, int width, xColor_t color);
// height pixels from (x, y) downwards; a height below 1 draws nothing (the plane is still
// selected).
void _VerticalLine(xPageHandle_t pageOffset, xScreenCoord_t x, xScreenCoord_t y, int height, xColor_t color);

// One pass of a line over one plane: count byte columns from address, lineStep bytes per line
// (+ or - ScrnLogicalByteWidth), the position's fraction of a line and the rise per byte
// column (four pixels) in units of 1/65536 line. The plane must already be enabled.
// Shallow lines (at most one line per byte column):
void internal_xmajor(VgaPtr address, int count, int lineStep, uint32_t fraction, uint32_t step, unsigned char color);
// Lines that rise up to one line per pixel:
void internal_middle(VgaPtr address, int count, int lineStep, uint32_t fraction, uint32_t step, unsigned char color);
// Steep lines: each byte column gets a vertical run of pixels.
void internal_ymajor(VgaPtr address, int count, int lineStep, uint32_t fraction, uint32_t step, unsigned char color);
