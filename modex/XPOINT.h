// Single pixels.
#pragma once

#include "modex/modex.h"

void x_put_pix(xScreenCoord_t x, xScreenCoord_t y, xPageHandle_t pageOffset, xColor_t color);
