// XMOUSE: mouse driver connection, event handler and software cursor.
#include "mouse/XMOUSE.h"

#include <cstring>

namespace {

constexpr int MOUSE_INT = 0x33;
// Driver functions (AX).
constexpr unsigned MOUSE_RESET = 0x00;
constexpr unsigned MOUSE_HIDE_CURSOR = 0x02;
constexpr unsigned MOUSE_GET_STATUS = 0x03;
constexpr unsigned MOUSE_SET_X_RANGE = 0x07;
constexpr unsigned MOUSE_SET_Y_RANGE = 0x08;
constexpr unsigned MOUSE_SET_HANDLER = 0x0C;
// Movement, left press, left release, right press, right release.
constexpr unsigned HANDLER_EVENTS = 0x1F;
constexpr int EVENT_MOVED = 0x01;

constexpr int CURSOR_LINES = 14;
constexpr int CURSOR_BYTES = 3;  // byte columns a cursor line can touch: 8 pixels at any plane

// The colour x_mouse_init gives the built-in cursor: 15 is white in the BIOS's default palette.
// A program that loads its own palette sets the colour with x_define_mouse_cursor before it
// shows the cursor.
constexpr int32_t DEFAULT_CURSOR_COLOR = 15;

}  // namespace

volatile int32_t MouseX, MouseY;
volatile int32_t MouseButtonStatus;
VolatileShortRef MouseButtonRef(MouseButtonStatus);
int32_t MouseInstalled;
int32_t MouseButtonCount;
int32_t MouseHidden;
unsigned char MouseFrozen;
volatile unsigned char InHandler;
int32_t MouseColor;
unsigned char MouseMask[4][14][3];
int32_t OldX, OldY, OldScrnOffs;
int32_t BGSaveOffs;

const unsigned char InitMouseDef[14] = {0x01, 0x03, 0x07, 0x0F, 0x1F, 0x3F, 0x7F,
                                        0xFF, 0x1F, 0x1B, 0x31, 0x30, 0x60, 0x60};

// ---- Driver connection ---------------------------------------------------------------------

void x_mouse_init() {
  union REGS regs;
  std::memset(&regs, 0, sizeof regs);

  // The reset is done once; a later call finds the driver known by its button count and goes
  // on with the driver it found then. (Taking "no driver" from the skipped reset would leave
  // the handler installed with no way for x_mouse_remove to take it out again.)
  if (MouseButtonCount == 0) {
    regs.x.eax = MOUSE_RESET;
    int86(MOUSE_INT, &regs, &regs);
    if (regs.w.ax != 0) MouseButtonCount = regs.w.bx;
    MouseInstalled = regs.w.ax;
  } else {
    MouseInstalled = 1;
  }
  if (MouseInstalled == 0) return;

  BGSaveOffs = NonVisual_Offs;
  NonVisual_Offs += CURSOR_LINES * CURSOR_BYTES;

  regs.x.eax = MOUSE_HIDE_CURSOR;
  int86(MOUSE_INT, &regs, &regs);
  MouseInstalled = 1;

  // The driver counts half pixels horizontally: x runs over twice the screen width.
  regs.x.eax = MOUSE_SET_X_RANGE;
  regs.x.ecx = 0;
  regs.x.edx = static_cast<unsigned>(2 * ScrnPhysicalPixelWidth);
  int86(MOUSE_INT, &regs, &regs);
  regs.x.eax = MOUSE_SET_Y_RANGE;
  regs.x.ecx = 0;
  regs.x.edx = static_cast<unsigned>(ScrnPhysicalHeight);
  int86(MOUSE_INT, &regs, &regs);

  regs.x.eax = MOUSE_GET_STATUS;
  int86(MOUSE_INT, &regs, &regs);
  MouseY = regs.w.dx;
  MouseX = regs.w.cx / 2;

  regs.x.eax = MOUSE_SET_HANDLER;
  regs.x.ecx = HANDLER_EVENTS;
  regs.x.es_edx = MouseHandler;
  int86(MOUSE_INT, &regs, &regs);

  MouseHidden = 1;
  x_define_mouse_cursor(InitMouseDef, DEFAULT_CURSOR_COLOR);
}

void x_mouse_remove() {
  if (!MouseInstalled) return;
  union REGS regs;
  std::memset(&regs, 0, sizeof regs);
  regs.x.eax = MOUSE_SET_HANDLER;
  regs.x.ecx = 0;  // no events: the handler is no longer called
  regs.x.es_edx = MouseHandler;
  int86(MOUSE_INT, &regs, &regs);
}

// For each plane offset s of the pointer's column, the definition byte shifted left by s spans
// up to three byte columns; each gets the four bits that fall into it as its Map Mask.
void x_define_mouse_cursor(const unsigned char* definition, int32_t color) {
  if (!MouseInstalled) return;
  MouseColor = color;
  for (int s = 0; s < 4; ++s) {
    for (int line = 0; line < CURSOR_LINES; ++line) {
      unsigned v = static_cast<unsigned>(definition[line]) << s;
      for (int m = 0; m < CURSOR_BYTES; ++m) MouseMask[s][line][m] = static_cast<unsigned char>(v >> (4 * m) & 0x0F);
    }
  }
}

// ---- Showing and hiding ----------------------------------------------------------------------

// Showing and a polled redraw save and draw with interrupts off: a movement taken halfway would
// let the handler redraw from a background store that is only half saved, and leave a second
// cursor behind. The movement is taken when interrupts come back on, and moves the cursor then.
//
// The cursor stops at the screen's last line, as the redraws do: with one page the background
// store lies right below the screen, and a cursor line drawn there would be saved as background
// and painted onto the screen when the cursor moves or hides.
void x_show_mouse() {
  if (!MouseInstalled || !MouseHidden) return;
  while (InHandler) {
  }
  _disable();
  MouseHidden = 0;
  OldScrnOffs = VisiblePageOffs;
  OldX = MouseX;
  OldY = MouseY;
  GetBg(OldScrnOffs, OldX, OldY);
  x_put_cursor(OldX, OldY, 0, ScrnPhysicalHeight, VisiblePageOffs);
  _enable();
}

// Once MouseHidden is set the handler no longer draws, so the restore needs no more guarding.
void x_hide_mouse() {
  if (!MouseInstalled || MouseHidden) return;
  while (InHandler) {
  }
  MouseHidden = 1;
  RestoreBg(OldScrnOffs, OldX, OldY);
}

void x_update_mouse() {
  if (!MouseInstalled || MouseHidden) return;
  union REGS regs;
  std::memset(&regs, 0, sizeof regs);
  _disable();
  regs.x.eax = MOUSE_GET_STATUS;
  int86(MOUSE_INT, &regs, &regs);
  MouseY = regs.w.dx;
  MouseX = regs.w.cx / 2;
  MouseButtonStatus = regs.w.bx;
  UpdateCursor();
  _enable();
}

// ---- Drawing ---------------------------------------------------------------------------------

// Draws cursor lines y..y+13 where they fall on screen lines top..bottom-1. Each byte column
// gets its own Map Mask, so one byte written in the cursor colour sets exactly the covered
// pixels of that column; a mask of 0 writes nothing.
void x_put_cursor(xScreenCoord_t x, xScreenCoord_t y, xScreenCoord_t top, xScreenCoord_t bottom,
                  xPageHandle_t pageOffset) {
  int first = 0;  // first cursor line drawn
  int start = y;  // the screen line it lands on
  int count = CURSOR_LINES;
  int skip = top - y;
  if (skip > CURSOR_LINES) return;
  if (skip > 0) {
    first = skip;
    start = top;
    count = CURSOR_LINES - skip;
  }
  if (start + count > bottom) count = bottom - start;
  if (count <= 0) return;

  VgaPtr address = pbVGABuffer + pageOffset + start * ScrnLogicalByteWidth + (x >> 2);
  const unsigned char(*masks)[CURSOR_BYTES] = MouseMask[x & 3];
  auto color = static_cast<unsigned char>(MouseColor);
  outp(SC_INDEX, SC_MAP_MASK);
  for (int line = first; line < first + count; ++line) {
    for (int m = 0; m < CURSOR_BYTES; ++m) {
      outp(SC_DATA, masks[line][m]);
      address[m] = color;
    }
    address += ScrnLogicalByteWidth;
  }
}

// With Bit Mask 0 every write stores the latches that the read before it loaded, so each byte
// moved copies four pixels, one from each plane.
static void CopyCursorArea(xPageHandle_t pageOffset, xScreenCoord_t x, xScreenCoord_t y, bool save) {
  outpw(GC_INDEX, GC_BIT_MASK | 0x00 << 8);
  outpw(SC_INDEX, SC_MAP_MASK | 0x0F << 8);
  VgaPtr screen = pbVGABuffer + pageOffset + y * ScrnLogicalByteWidth + (x >> 2);
  VgaPtr store = pbVGABuffer + BGSaveOffs;
  for (int line = 0; line < CURSOR_LINES; ++line) {
    if (save) {
      store.copy_row_from(screen, CURSOR_BYTES);
    } else {
      screen.copy_row_from(store, CURSOR_BYTES);
    }
    screen += ScrnLogicalByteWidth;
    store += CURSOR_BYTES;
  }
  outpw(GC_INDEX, GC_BIT_MASK | 0xFF << 8);
}

void GetBg(xPageHandle_t pageOffset, xScreenCoord_t x, xScreenCoord_t y) { CopyCursorArea(pageOffset, x, y, true); }

void RestoreBg(xPageHandle_t pageOffset, xScreenCoord_t x, xScreenCoord_t y) {
  CopyCursorArea(pageOffset, x, y, false);
}

// The cursor is always drawn on the page on display; the saved background belongs to the page
// it was drawn on, so the old place is restored there even after a page flip.
void UpdateCursor() {
  RestoreBg(OldScrnOffs, OldX, OldY);
  OldScrnOffs = VisiblePageOffs;
  OldX = MouseX;
  OldY = MouseY;
  GetBg(OldScrnOffs, OldX, OldY);
  x_put_cursor(OldX, OldY, 0, ScrnPhysicalHeight, VisiblePageOffs);
}

// ---- Event handler ---------------------------------------------------------------------------

// The driver calls this at interrupt time. A button event changes only the button state; the
// position and the cursor follow movement events alone.
//
// It runs on the program's own stack: the machine takes the driver's events at I/O points of
// the main flow and calls the handler as an ordinary function, so there is no foreign stack to
// leave and no stack switch around the redraw (no spare stack or saved stack pointer is kept).
void MouseHandler(int events, int vertical, int buttons, int horizontal) {
  if (InHandler) return;
  InHandler = 1;
  MouseButtonStatus = buttons;
  if (events & EVENT_MOVED) {
    MouseX = horizontal / 2;
    MouseY = vertical;
    if (!MouseHidden && !MouseFrozen) UpdateCursor();
  }
  InHandler = 0;
}
