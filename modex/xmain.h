// Modes, pages, display start, split screen, clip rectangle and text mode.
#pragma once

#include "modex/modex.h"

// The fourteen unchained modes, in the order of apSetupTable.
extern const XSetup_t X320Y200, X320Y240, X360Y200, X360Y240, X376Y282, X320Y400, X320Y480, X360Y400, X360Y480,
    X360Y360, X376Y308, X376Y564, X256Y200, X256Y240;

// Switches to mode `mode` (0-13) with a drawing surface `logicalWidth` pixels wide.
// Returns 0, or -1 for a mode number outside the table (the adapter is then left alone).
int32_t x_set_mode(int32_t mode, xScreenCoord_t logicalWidth);
void SetLogicalScreenWidth(xScreenCoord_t logicalWidth);
void ZeroOutParameters();
// All four planes of the 64 KB window to 0.
void ClearVideoMemory();
void x_select_default_plane(unsigned char plane);

// Page schemes: pages of `pageHeight` lines laid out from Page0_Offs.
int32_t x_set_doublebuffer(xScreenCoord_t pageHeight);  // 0 done, 1 refused
void x_set_tripplebuffer(xScreenCoord_t pageHeight);    // ErrorValue tells
// Shows the page just drawn from (x, y) and returns once the adapter has taken it.
void x_page_flip(xScreenCoord_t x, xScreenCoord_t y);
void x_set_start_addr(xScreenCoord_t x, xScreenCoord_t y);

// Split screen: a fixed area from screen line `line` down, showing video memory from offset 0.
void x_set_splitscreen(xScreenCoord_t line);
void x_hide_splitscreen();
void x_show_splitscreen();
void x_adjust_splitscreen(xScreenCoord_t line);
void _ScanLineBoogie(xScreenCoord_t line);

void x_set_cliprect(xScreenCoord_t left, xScreenCoord_t top, xScreenCoord_t right, xScreenCoord_t bottom);
void x_text_mode();
void x_wait_vsync();
