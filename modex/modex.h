// The unchained-VGA graphics layer: its types and the state shared by its modules.
//
// Pixel (x, y) of the page at byte offset P lies in VGA plane x mod 4 at window offset
// P + y * ScrnLogicalByteWidth + x / 4. The state below is written by xmain (modes, pages,
// split screen, clip rectangle) and read by the drawing modules, the mouse and the game.
#pragma once

#include <cstdint>

#include "platform/dos.h"

typedef int32_t xScreenCoord_t;  // coordinates, in pixels and lines
typedef int32_t xColor_t;        // palette index; the low 8 bits are used
typedef int32_t xPageHandle_t;   // byte offset of a page in video memory

// A mode: its visible size, the Miscellaneous Output value (0: leave it as the BIOS set it)
// and the CRTC writes, each an index in bits 0-7 and its value in bits 8-15.
struct XSetup_t {
  int32_t PixelWidth;
  int32_t PixelHeight;
  int32_t MiscOutput;
  int32_t CRTCCount;
  const int32_t* CRTCParams;
};

// Ports and register indexes the layer writes.
constexpr unsigned short SC_INDEX = 0x3C4;
constexpr unsigned short SC_DATA = 0x3C5;
constexpr unsigned char SC_RESET = 0x00;
constexpr unsigned char SC_MAP_MASK = 0x02;
constexpr unsigned char SC_MEMORY_MODE = 0x04;
constexpr unsigned short GC_INDEX = 0x3CE;
constexpr unsigned short GC_DATA = 0x3CF;
constexpr unsigned char GC_READ_MAP = 0x04;
constexpr unsigned char GC_BIT_MASK = 0x08;
constexpr unsigned short CRTC_INDEX = 0x3D4;
constexpr unsigned short CRTC_DATA = 0x3D5;
constexpr unsigned short MISC_OUTPUT = 0x3C2;
constexpr unsigned short INPUT_STATUS_1 = 0x3DA;
constexpr unsigned short ATTRIB_CTRL_ADDR = 0x3C0;
constexpr unsigned short ATTRIB_CTRL_READ = 0x3C1;
constexpr unsigned short DAC_READ_INDEX = 0x3C7;
constexpr unsigned short DAC_WRITE_INDEX = 0x3C8;
constexpr unsigned short DAC_DATA = 0x3C9;
constexpr unsigned char VSYNC_MASK = 0x08;  // Input Status 1: vertical retrace
constexpr unsigned char DE_MASK = 0x01;     // Input Status 1: display disabled (blanking)

// ---- Layer state (written by xmain) -------------------------------------------------------
extern unsigned char InGraphics;
extern int32_t CurrXMode;
extern int32_t ErrorValue;
extern unsigned char DoubleScanFlag;
extern int32_t ScrnPhysicalPixelWidth, ScrnPhysicalByteWidth, ScrnPhysicalHeight;
extern int32_t ScrnLogicalPixelWidth, ScrnLogicalByteWidth, ScrnLogicalHeight;
extern int32_t MaxScrollX, MaxScrollY;
extern int32_t Page0_Offs, Page1_Offs, Page2_Offs;
extern int32_t VisiblePageOffs, HiddenPageOffs, WaitingPageOffs;
extern int32_t VisiblePageIdx;
extern int32_t NonVisual_Offs;
extern int32_t DoubleBufferActive, TrippleBufferActive;
extern int32_t PhysicalStartPixelX, PhysicalStartByteX, PhysicalStartY;
extern unsigned char SplitScrnActive;
extern int32_t SplitScrnScanLine, SplitScrnVisibleHeight;
extern int32_t TopClip, BottomClip, LeftClip, RightClip;

extern const unsigned char PelPanMask[4];
extern const XSetup_t* const apSetupTable[14];
