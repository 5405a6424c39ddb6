// XMOUSE: the connection to the DOS mouse driver and the library's own software cursor.
//
// The driver's event handler keeps MouseX, MouseY and MouseButtonStatus current. The cursor is
// 8 x 14 pixels of one colour, drawn into the visible page with the pixels under it saved in
// 42 bytes of off-screen video memory and put back through the latches.
#pragma once

#include <cstdint>

#include "modex/modex.h"
#include "platform/dos.h"

// Pointer position in screen pixels and the driver's button bits (bit 0 left, bit 1 right).
// Written by the event handler at interrupt time. FAITHFUL: the position runs from 0 to
// ScrnPhysicalPixelWidth and ScrnPhysicalHeight, both ends included: one past the last column
// and line.
extern volatile int32_t MouseX, MouseY;
extern volatile int32_t MouseButtonStatus;
// The buttons as the handler last reported them (the low half of MouseButtonStatus; 1 is the
// left button alone). Every read and write of it is an I/O point, at which a mouse event can
// arrive, so a loop polling it sees the handler's changes.
extern VolatileShortRef MouseButtonRef;

extern int32_t MouseInstalled;    // nonzero once x_mouse_init found a driver
extern int32_t MouseButtonCount;  // buttons the driver reported; nonzero once it was reset
extern int32_t MouseHidden;       // 1 while the cursor is not on the screen
// While nonzero the handler stores position and buttons but leaves the cursor where it is.
extern unsigned char MouseFrozen;
// 1 while the handler runs; the main flow waits for it to clear before touching the cursor.
extern volatile unsigned char InHandler;

extern int32_t MouseColor;  // cursor colour; the low byte is used
// Map Mask values per pointer column x mod 4, cursor line and byte column.
extern unsigned char MouseMask[4][14][3];
extern int32_t OldX, OldY, OldScrnOffs;  // where the cursor was last drawn
extern int32_t BGSaveOffs;               // video memory offset of the 42-byte background store
// There is no spare stack for the handler, nor a saved stack pointer: the handler runs on the
// program's own stack, called at an I/O point of the main flow (see MouseHandler).

// The built-in cursor: an arrow pointing up and left, one byte per line, bit k covering the
// pixel k columns right of the hot spot.
extern const unsigned char InitMouseDef[14];

void x_mouse_init();
void x_mouse_remove();
void x_define_mouse_cursor(const unsigned char* definition, int32_t color);
void x_show_mouse();
void x_hide_mouse();
void x_update_mouse();

void x_put_cursor(xScreenCoord_t x, xScreenCoord_t y, xScreenCoord_t top, xScreenCoord_t bottom,
                  xPageHandle_t pageOffset);
void GetBg(xPageHandle_t pageOffset, xScreenCoord_t x, xScreenCoord_t y);
void RestoreBg(xPageHandle_t pageOffset, xScreenCoord_t x, xScreenCoord_t y);
void UpdateCursor();
// Installed with driver function 0x0C; the driver calls it with the event mask, the vertical
// position, the buttons and the horizontal position.
void MouseHandler(int events, int vertical, int buttons, int horizontal);
