// Modes, pages, display start, split screen, clip rectangle and text mode.
#include "modex/xmain.h"

unsigned char InGraphics;
int32_t CurrXMode;
int32_t ErrorValue;
unsigned char DoubleScanFlag;
int32_t ScrnPhysicalPixelWidth, ScrnPhysicalByteWidth, ScrnPhysicalHeight;
int32_t ScrnLogicalPixelWidth, ScrnLogicalByteWidth, ScrnLogicalHeight;
int32_t MaxScrollX, MaxScrollY;
int32_t Page0_Offs, Page1_Offs, Page2_Offs;
int32_t VisiblePageOffs, HiddenPageOffs, WaitingPageOffs;
int32_t VisiblePageIdx;
int32_t NonVisual_Offs;
int32_t DoubleBufferActive, TrippleBufferActive;
int32_t PhysicalStartPixelX, PhysicalStartByteX, PhysicalStartY;
unsigned char SplitScrnActive;
int32_t SplitScrnScanLine, SplitScrnVisibleHeight;
int32_t TopClip, BottomClip, LeftClip, RightClip;

const unsigned char PelPanMask[4] = {0, 2, 4, 6};

// ---- Mode descriptors -----------------------------------------------------------------------
// Each CRTC entry is index | value << 8, written in this order. Where a table sets 0x11, the
// timing registers 0x00-0x07 come first: 0x11's value sets their write protection again.

namespace {

#define XSETUP(name, width, height, misc, params) \
  const XSetup_t name = {width, height, misc, int32_t(sizeof(params) / sizeof(params[0])), params}

const int32_t X320Y200_CRTC[] = {0x0014, 0xE317};
const int32_t X320Y240_CRTC[] = {0x0D06, 0x3E07, 0x4109, 0xEA10, 0xAC11, 0xDF12, 0x0014, 0xE715, 0x0616, 0xE317};
const int32_t X360Y200_CRTC[] = {0x6B00, 0x5901, 0x5A02, 0x8E03, 0x5E04, 0x8A05, 0x0014, 0xE317};
const int32_t X360Y240_CRTC[] = {0x6B00, 0x5901, 0x5A02, 0x8E03, 0x5E04, 0x8A05, 0x0D06, 0x3E07, 0x4109,
                                 0xEA10, 0xAC11, 0xDF12, 0x2D13, 0x0014, 0xE715, 0x0616, 0xE317};
const int32_t X376Y282_CRTC[] = {0x6E00, 0x5D01, 0x5E02, 0x9103, 0x6204, 0x8F05, 0x6206, 0xF007, 0x6109,
                                 0x310F, 0x3710, 0x8911, 0x3312, 0x2F13, 0x0014, 0x3C15, 0x5C16, 0xE317};
const int32_t X320Y400_CRTC[] = {0x4009, 0x0014, 0xE317};
const int32_t X320Y480_CRTC[] = {0x0D06, 0x3E07, 0x4009, 0xEA10, 0xAC11, 0xDF12, 0x0014, 0xE715, 0x0616, 0xE317};
const int32_t X360Y400_CRTC[] = {0x6B00, 0x5901, 0x5A02, 0x8E03, 0x5E04, 0x8A05, 0x4009, 0x0014, 0xE317};
const int32_t X360Y480_CRTC[] = {0x6B00, 0x5901, 0x5A02, 0x8E03, 0x5E04, 0x8A05, 0x0D06, 0x3E07, 0x4009,
                                 0xEA10, 0xAC11, 0xDF12, 0x2D13, 0x0014, 0xE715, 0x0616, 0xE317};
const int32_t X360Y360_CRTC[] = {0x6B00, 0x5901, 0x5A02, 0x8E03, 0x5E04, 0x8A05, 0x4009, 0x8810,
                                 0x8511, 0x6712, 0x2D13, 0x0014, 0x6D15, 0xBA16, 0xE317};
const int32_t X376Y308_CRTC[] = {0x6E00, 0x5D01, 0x5E02, 0x9103, 0x6204, 0x8F05, 0x6206, 0x0F07, 0x4009,
                                 0x310F, 0x3710, 0x8911, 0x3312, 0x2F13, 0x0014, 0x3C15, 0x5C16, 0xE317};
const int32_t X376Y564_CRTC[] = {0x6E00, 0x5D01, 0x5E02, 0x9103, 0x6204, 0x8F05, 0x6206, 0xF007, 0x6009,
                                 0x310F, 0x3710, 0x8911, 0x3312, 0x2F13, 0x0014, 0x3C15, 0x5C16, 0xE317};
const int32_t X256Y200_CRTC[] = {0x5F00, 0x3F01, 0x4202, 0x9F03, 0x4C04, 0x0005, 0x0014, 0xE317};
const int32_t X256Y240_CRTC[] = {0x5F00, 0x3F01, 0x4202, 0x9F03, 0x4C04, 0x0005, 0x0D06, 0x3E07,
                                 0x4109, 0xEA10, 0xAC11, 0xDF12, 0x0014, 0xE715, 0x0616, 0xE317};

}  // namespace

XSETUP(X320Y200, 320, 200, 0x00, X320Y200_CRTC);
XSETUP(X320Y240, 320, 240, 0xE3, X320Y240_CRTC);
XSETUP(X360Y200, 360, 200, 0xE7, X360Y200_CRTC);
XSETUP(X360Y240, 360, 240, 0xE7, X360Y240_CRTC);
XSETUP(X376Y282, 376, 282, 0xE7, X376Y282_CRTC);
XSETUP(X320Y400, 320, 400, 0xE3, X320Y400_CRTC);
XSETUP(X320Y480, 320, 480, 0xE3, X320Y480_CRTC);
XSETUP(X360Y400, 360, 400, 0xE7, X360Y400_CRTC);
XSETUP(X360Y480, 360, 480, 0xE7, X360Y480_CRTC);
XSETUP(X360Y360, 360, 360, 0xE7, X360Y360_CRTC);
XSETUP(X376Y308, 376, 308, 0xE7, X376Y308_CRTC);
XSETUP(X376Y564, 376, 564, 0xE7, X376Y564_CRTC);
XSETUP(X256Y200, 256, 200, 0xE3, X256Y200_CRTC);
XSETUP(X256Y240, 256, 240, 0xE3, X256Y240_CRTC);

#undef XSETUP

const XSetup_t* const apSetupTable[14] = {
    &X320Y200, &X320Y240, &X360Y200, &X360Y240, &X376Y282, &X320Y400, &X320Y480,
    &X360Y400, &X360Y480, &X360Y360, &X376Y308, &X376Y564, &X256Y200, &X256Y240,
};

// ---- Registers --------------------------------------------------------------------------------

namespace {

constexpr unsigned char CRTC_OFFSET = 0x13;
constexpr unsigned char CRTC_START_HIGH = 0x0C;
constexpr unsigned char CRTC_START_LOW = 0x0D;
constexpr unsigned char CRTC_OVERFLOW = 0x07;
constexpr unsigned char CRTC_MAX_SCAN_LINE = 0x09;
constexpr unsigned char CRTC_V_RETRACE_END = 0x11;
constexpr unsigned char CRTC_LINE_COMPARE = 0x18;
constexpr unsigned char CRTC_PROTECT = 0x80;       // 0x11 bit 7: 0x00-0x07 read-only
constexpr unsigned char LINE_COMPARE_BIT8 = 0x10;  // in 0x07
constexpr unsigned char LINE_COMPARE_BIT9 = 0x40;  // in 0x09
// Attribute indexes with bit 5 set, so that the display stays on while they are written.
constexpr unsigned char ATTR_MODE_CONTROL = 0x30;
constexpr unsigned char ATTR_PEL_PANNING = 0x33;
constexpr unsigned char ATTR_SPLIT_UNPANNED = 0x20;  // Mode Control bit 5
constexpr unsigned char SC_MEMORY_UNCHAINED = 0x06;  // chain-4 and odd/even off
constexpr unsigned char SC_RESET_SYNC = 0x01;        // synchronous reset while the clock changes
constexpr unsigned char SC_RESET_RUN = 0x03;
constexpr long VIDEO_WINDOW_SIZE = 0x10000;

// Page arithmetic is done wide and kept to 32 bits, as the layer's integers are: absurd page
// heights or widths give absurd offsets, never an overflow trap.
inline int32_t Wrap32(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

inline unsigned short index_value(unsigned char index, unsigned value) {
  return static_cast<unsigned short>(index | (value & 0xFF) << 8);
}

void bios_set_mode(unsigned char mode) {
  union REGS regs = {};
  regs.h.ah = 0x00;
  regs.h.al = mode;
  int86(0x10, &regs, &regs);
}

// The reset of a mode set: everything but the flags a mode set decides itself and the split
// screen's record.
void ResetModeState() {
  unsigned char in_graphics = InGraphics;
  unsigned char split_active = SplitScrnActive;
  int32_t split_line = SplitScrnScanLine;
  ZeroOutParameters();
  InGraphics = in_graphics;
  SplitScrnActive = split_active;
  SplitScrnScanLine = split_line;
}

// Modes whose CRTC draws every pixel line as two scan lines (Maximum Scan Line 1): the line
// compare counts scan lines there, so split-screen lines must be converted. Besides the four
// 200- and 240-line modes of 320 and 360 pixels these are 376 x 282 and the two 256-pixel modes.
constexpr unsigned char MODE_SHOWS_LINES_TWICE[14] = {1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1};

// Busy-waits on Input Status 1, as the beam is polled on the card.
void WaitWhileStatus(unsigned char mask) {
  while (inp(INPUT_STATUS_1) & mask) {
  }
}
void WaitUntilStatus(unsigned char mask) {
  while (!(inp(INPUT_STATUS_1) & mask)) {
  }
}

}  // namespace

// ---- Modes ------------------------------------------------------------------------------------

int32_t x_set_mode(int32_t mode, xScreenCoord_t logicalWidth) {
  ResetModeState();
  if (mode < 0 || mode > 13) {
    InGraphics = 0;
    return -1;
  }
  const XSetup_t* setup = apSetupTable[mode];
  CurrXMode = mode;
  InGraphics = 1;
  DoubleScanFlag = MODE_SHOWS_LINES_TWICE[mode];
  // The BIOS's mode set below puts the line compare out of reach, so no split screen survives
  // it: the split-screen record starts afresh with the mode.
  SplitScrnActive = 0;
  SplitScrnScanLine = 0;

  ClearVideoMemory();
  bios_set_mode(0x13);
  outpw(SC_INDEX, index_value(SC_MEMORY_MODE, SC_MEMORY_UNCHAINED));

  outpw(SC_INDEX, index_value(SC_RESET, SC_RESET_SYNC));
  if (setup->MiscOutput != 0) outp(MISC_OUTPUT, static_cast<unsigned char>(setup->MiscOutput));
  outpw(SC_INDEX, index_value(SC_RESET, SC_RESET_RUN));

  // Unlock the timing registers; the read-modify-write keeps the index from interrupt code.
  _disable();
  outp(CRTC_INDEX, CRTC_V_RETRACE_END);
  outp(CRTC_DATA, static_cast<unsigned char>(inp(CRTC_DATA) & ~CRTC_PROTECT));
  _enable();
  for (int32_t i = 0; i < setup->CRTCCount; ++i) {
    outpw(CRTC_INDEX, static_cast<unsigned short>(setup->CRTCParams[i]));
  }

  // Unchained now, so this reaches every byte of all four planes.
  ClearVideoMemory();

  ScrnPhysicalPixelWidth = setup->PixelWidth;
  ScrnPhysicalByteWidth = setup->PixelWidth / 4;
  ScrnPhysicalHeight = setup->PixelHeight;
  SetLogicalScreenWidth(logicalWidth);
  return 0;
}

void SetLogicalScreenWidth(xScreenCoord_t logicalWidth) {
  int32_t width = logicalWidth & ~0x0F;
  if (width < ScrnPhysicalPixelWidth) width = ScrnPhysicalPixelWidth;
  outpw(CRTC_INDEX, index_value(CRTC_OFFSET, static_cast<unsigned>(width / 8)));

  ScrnLogicalPixelWidth = width;
  ScrnLogicalByteWidth = width / 4;
  MaxScrollX = ScrnLogicalPixelWidth - ScrnPhysicalPixelWidth;
  // A width of 0 can only come from a mode whose physical width is 0; keep the division sound.
  ScrnLogicalHeight = ScrnLogicalByteWidth > 0 ? 65535 / ScrnLogicalByteWidth : 0;
  BottomClip = ScrnLogicalHeight;
  // The clipped fills compare pixel columns with the right bound, bounds included.
  RightClip = ScrnLogicalPixelWidth - 1;
  MaxScrollY = ScrnLogicalHeight - ScrnPhysicalHeight;
  NonVisual_Offs = Wrap32(int64_t{ScrnLogicalByteWidth} * ScrnPhysicalHeight);
}

void ZeroOutParameters() {
  InGraphics = 0;
  CurrXMode = 0;
  ErrorValue = 0;
  ScrnPhysicalPixelWidth = ScrnPhysicalByteWidth = ScrnPhysicalHeight = 0;
  ScrnLogicalPixelWidth = ScrnLogicalByteWidth = ScrnLogicalHeight = 0;
  MaxScrollX = MaxScrollY = 0;
  Page0_Offs = Page1_Offs = Page2_Offs = 0;
  VisiblePageOffs = HiddenPageOffs = WaitingPageOffs = 0;
  VisiblePageIdx = 0;
  NonVisual_Offs = 0;
  DoubleBufferActive = TrippleBufferActive = 0;
  PhysicalStartPixelX = PhysicalStartByteX = PhysicalStartY = 0;
  SplitScrnScanLine = SplitScrnVisibleHeight = 0;
  TopClip = BottomClip = LeftClip = RightClip = 0;
}

void ClearVideoMemory() {
  outpw(SC_INDEX, index_value(SC_MAP_MASK, 0x0F));
  pbVGABuffer.fill_row(0, VIDEO_WINDOW_SIZE);
}

void x_select_default_plane(unsigned char plane) {
  plane &= 3;
  outpw(SC_INDEX, index_value(SC_MAP_MASK, 1u << plane));
  outpw(GC_INDEX, index_value(GC_READ_MAP, plane));
}

void x_text_mode() {
  ClearVideoMemory();
  bios_set_mode(0x03);
}

// ---- Pages --------------------------------------------------------------------------------------

namespace {

// Lays out `pages` pages (2 or 3) of pageHeight lines each from Page0_Offs, at most as many
// lines as fit into the logical screen; the page after the last is free video memory. The
// first page is shown, the second drawn into; a third waits its turn.
void SetUpPages(xScreenCoord_t pageHeight, int pages) {
  VisiblePageIdx = 0;
  if (pageHeight > ScrnLogicalHeight / pages) pageHeight = ScrnLogicalHeight / pages;
  if (pageHeight < BottomClip) BottomClip = pageHeight;
  const int64_t page_bytes = int64_t{pageHeight} * ScrnLogicalByteWidth;
  VisiblePageOffs = Page0_Offs;
  HiddenPageOffs = Page1_Offs = Wrap32(Page0_Offs + page_bytes);
  if (pages == 3) WaitingPageOffs = Page2_Offs = Wrap32(Page0_Offs + 2 * page_bytes);
  NonVisual_Offs = Wrap32(Page0_Offs + pages * page_bytes);
  MaxScrollY = Wrap32(int64_t{pageHeight} - ScrnPhysicalHeight - SplitScrnVisibleHeight);
  ErrorValue = 0;
  ScrnLogicalHeight = pageHeight;
}

}  // namespace

int32_t x_set_doublebuffer(xScreenCoord_t pageHeight) {
  if (DoubleBufferActive == 1) {
    ErrorValue = 1;
    return 1;
  }
  SetUpPages(pageHeight, 2);
  DoubleBufferActive = 1;
  return 0;
}

void x_set_tripplebuffer(xScreenCoord_t pageHeight) {
  if (DoubleBufferActive == 1 || TrippleBufferActive == 1) {
    ErrorValue = 1;
    return;
  }
  SetUpPages(pageHeight, 3);
  TrippleBufferActive = 1;
}

void x_page_flip(xScreenCoord_t x, xScreenCoord_t y) {
  if (DoubleBufferActive == 1) {
    int32_t shown = HiddenPageOffs;
    HiddenPageOffs = VisiblePageOffs;
    VisiblePageOffs = shown;
    VisiblePageIdx ^= 1;
  }
  if (TrippleBufferActive == 1) {
    // The page just drawn waits its turn; the one drawn before it goes on display.
    int32_t old_visible = VisiblePageOffs;
    VisiblePageOffs = WaitingPageOffs;
    WaitingPageOffs = HiddenPageOffs;
    HiddenPageOffs = old_visible;
    VisiblePageIdx = VisiblePageIdx >= 2 ? 0 : VisiblePageIdx + 1;
  }
  x_set_start_addr(x, y);
}

void x_set_start_addr(xScreenCoord_t x, xScreenCoord_t y) {
  // Unsigned arithmetic: wild coordinates wrap as the 32-bit sum would, and only the low 16
  // bits reach the adapter.
  const int32_t page = (DoubleBufferActive == 1 || TrippleBufferActive == 1) ? VisiblePageOffs : Page0_Offs;
  const uint32_t offset = static_cast<uint32_t>(y) * static_cast<uint32_t>(ScrnLogicalByteWidth) +
                          static_cast<uint32_t>(x / 4) + static_cast<uint32_t>(page);
  PhysicalStartY = y;
  PhysicalStartPixelX = x;
  PhysicalStartByteX = x / 4;

  // Both bytes go in while the beam draws a line, so the adapter latches them together at the
  // next retrace.
  WaitWhileStatus(DE_MASK);
  _disable();
  outpw(CRTC_INDEX, index_value(CRTC_START_LOW, offset));
  outpw(CRTC_INDEX, index_value(CRTC_START_HIGH, offset >> 8));
  _enable();

  // The panning goes in during the retrace, so that it changes in the same frame as the start.
  // The status read also sets the Attribute Controller's flip-flop to expect an index.
  WaitUntilStatus(VSYNC_MASK);
  _disable();
  outp(ATTRIB_CTRL_ADDR, ATTR_PEL_PANNING);
  outp(ATTRIB_CTRL_ADDR, PelPanMask[x & 3]);
  _enable();
}

// ---- Split screen -------------------------------------------------------------------------------

void x_set_splitscreen(xScreenCoord_t line) {
  // FAITHFUL: refused with double buffering, not with triple buffering.
  if (DoubleBufferActive == 1 || SplitScrnActive == 1) {
    ErrorValue = 1;
    return;
  }
  // Let the split area ignore horizontal panning.
  _disable();
  inp(INPUT_STATUS_1);
  outp(ATTRIB_CTRL_ADDR, ATTR_MODE_CONTROL);
  unsigned char mode_control = inp(ATTRIB_CTRL_READ);
  outp(ATTRIB_CTRL_ADDR, static_cast<unsigned char>(mode_control | ATTR_SPLIT_UNPANNED));
  _enable();

  PhysicalStartByteX = PhysicalStartPixelX = PhysicalStartY = 0;
  SplitScrnActive = 1;

  if (line < 0) line = 0;
  if (line > ScrnPhysicalHeight) line = ScrnPhysicalHeight;
  SplitScrnScanLine = line;
  _ScanLineBoogie(line);

  // Below the split line the adapter shows memory from offset 0, so the pages move behind it.
  SplitScrnVisibleHeight = ScrnPhysicalHeight - line;
  Page0_Offs = Page1_Offs = Page2_Offs = Wrap32(int64_t{ScrnLogicalByteWidth} * SplitScrnVisibleHeight);
  HiddenPageOffs = VisiblePageOffs = Page0_Offs;

  ScrnLogicalHeight = ScrnLogicalByteWidth > 0 ? Wrap32((65535 - int64_t{Page0_Offs}) / ScrnLogicalByteWidth) : 0;
  if (ScrnLogicalHeight < BottomClip) BottomClip = ScrnLogicalHeight;
  MaxScrollY = Wrap32(int64_t{ScrnLogicalHeight} - SplitScrnScanLine);

  x_set_start_addr(0, 0);
}

namespace {

// hide, show and adjust work only on a split screen of a mode whose line count the line
// compare reaches.
bool SplitScreenAdjustable() {
  if (SplitScrnActive == 0 || CurrXMode > 4) {
    ErrorValue = 1;
    return false;
  }
  return true;
}

// The split from screen line `line` down (from ScrnPhysicalHeight: none shows), and the
// scrolling room it leaves the pages above it.
void SplitFrom(xScreenCoord_t line) {
  MaxScrollY = Wrap32(int64_t{ScrnLogicalHeight} - line);
  SplitScrnVisibleHeight = Wrap32(int64_t{ScrnPhysicalHeight} - line);
  _ScanLineBoogie(line);
  ErrorValue = 0;
}

}  // namespace

void x_hide_splitscreen() {
  if (SplitScreenAdjustable()) SplitFrom(ScrnPhysicalHeight);
}

void x_show_splitscreen() {
  if (SplitScreenAdjustable()) SplitFrom(SplitScrnScanLine);
}

void x_adjust_splitscreen(xScreenCoord_t line) {
  if (!SplitScreenAdjustable()) return;
  // Only the memory of the split area first set lies below the pages: it can shrink, not grow.
  if (line < SplitScrnScanLine) {
    ErrorValue = 1;
    return;
  }
  SplitFrom(line);
}

void _ScanLineBoogie(xScreenCoord_t line) {
  // With every pixel line drawn twice the CRTC counts scan lines, and the split begins on the
  // line after the one compared.
  const uint32_t v = DoubleScanFlag == 1 ? 2u * static_cast<uint32_t>(line) - 1 : static_cast<uint32_t>(line);

  WaitWhileStatus(VSYNC_MASK);
  WaitUntilStatus(VSYNC_MASK);

  _disable();
  outpw(CRTC_INDEX, index_value(CRTC_LINE_COMPARE, v));
  // Bit 8 sits in the overflow register, which stays writable under the timing lock.
  outp(CRTC_INDEX, CRTC_OVERFLOW);
  unsigned char overflow = inp(CRTC_DATA);
  outp(CRTC_DATA, static_cast<unsigned char>((overflow & ~LINE_COMPARE_BIT8) | (v >> 8 & 1) << 4));
  outp(CRTC_INDEX, CRTC_MAX_SCAN_LINE);
  unsigned char max_scan = inp(CRTC_DATA);
  outp(CRTC_DATA, static_cast<unsigned char>((max_scan & ~LINE_COMPARE_BIT9) | (v >> 9 & 1) << 6));
  _enable();
}

// ---- Clip rectangle, waiting --------------------------------------------------------------------

void x_set_cliprect(xScreenCoord_t left, xScreenCoord_t top, xScreenCoord_t right, xScreenCoord_t bottom) {
  LeftClip = left < right ? left : right;
  RightClip = left < right ? right : left;
  TopClip = top < bottom ? top : bottom;
  BottomClip = top < bottom ? bottom : top;
}

void x_wait_vsync() {
  WaitWhileStatus(VSYNC_MASK);
  WaitUntilStatus(VSYNC_MASK);
}
