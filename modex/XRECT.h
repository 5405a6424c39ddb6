// Rectangles in video memory: solid and patterned fills (plain and clipped to the clip
// rectangle), a copy between pages and a move within a page through the latches.
//
// Fills take two corners in any order and include both. The copies take their right and
// bottom edges as exclusive and move whole byte columns (four pixels). Every routine leaves the
// Sequencer index at Map Mask and Bit Mask at 0xFF.
#pragma once

#include "modex/modex.h"

// Planes from pixel x mod 4 to the end of its byte column.
extern const unsigned char abLeftClipPlaneMask[4];
// The first n planes of a byte column (n = 1..3); index 0 is the whole column.
extern const unsigned char abRightClipPlaneMask[4];

void x_rect_fill(xScreenCoord_t x0, xScreenCoord_t y0, xScreenCoord_t x1, xScreenCoord_t y1, xPageHandle_t pageOffset,
                 xColor_t color);
// As x_rect_fill, within LeftClip..RightClip and TopClip..BottomClip (bounds included).
void x_rect_fill_clipped(xScreenCoord_t x0, xScreenCoord_t y0, xScreenCoord_t x1, xScreenCoord_t y1,
                         xPageHandle_t pageOffset, xColor_t color);

// Copies columns x0 up to x1 and lines y0 up to y1 of the page at srcPage (lines srcWidth
// pixels long) to (destX, destY) of the page at dstPage (lines dstWidth pixels long). Whole
// byte columns move: destX mod 4 should equal x0 mod 4. Writes Map Mask through the Sequencer
// data port only, relying on its index selecting Map Mask.
void x_cp_vid_rect(xScreenCoord_t x0, xScreenCoord_t y0, xScreenCoord_t x1, xScreenCoord_t y1, xScreenCoord_t destX,
                   xScreenCoord_t destY, xPageHandle_t srcPage, xPageHandle_t dstPage, int srcWidth, int dstWidth);
// Moves the byte columns x0 / 4 up to (x1 + 3) / 4 of lines y0 up to y1 to byte column
// destX / 4, line destY of the same page; overlapping moves come out as if copied through a
// separate buffer. Does nothing at all when (destX, destY) = (x0, y0).
void x_shift_rect(xScreenCoord_t x0, xScreenCoord_t y0, xScreenCoord_t x1, xScreenCoord_t y1, xScreenCoord_t destX,
                  xScreenCoord_t destY, xPageHandle_t pageOffset);

// Fills with a pattern of 4 x 4 pixels (byte 4r + k: pixel k of row r). Line y of the page
// takes pattern row y mod 4 and pixel x pattern pixel x mod 4, so neighbouring fills join
// seamlessly. The pattern is kept in the last four bytes of video memory (0xFFFC-0xFFFF).
void x_rect_pattern(xScreenCoord_t x0, xScreenCoord_t y0, xScreenCoord_t x1, xScreenCoord_t y1,
                    xPageHandle_t pageOffset, unsigned char* pattern);
void x_rect_pattern_clipped(xScreenCoord_t x0, xScreenCoord_t y0, xScreenCoord_t x1, xScreenCoord_t y1,
                            xPageHandle_t pageOffset, unsigned char* pattern);
