// Single pixels.
#pragma once

#include "modex/modex.h"

// Sets pixel (x, y) of the page at pageOffset to the low byte of color; leaves Map Mask
// selected, enabling the pixel's plane.
void x_put_pix(xScreenCoord_t x, xScreenCoord_t y, xPageHandle_t pageOffset, xColor_t color);
// The colour (0-255) of pixel (x, y); leaves Read Map Select on the pixel's plane.
int x_get_pix(xScreenCoord_t x, xScreenCoord_t y, xPageHandle_t pageOffset);
