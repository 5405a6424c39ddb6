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
