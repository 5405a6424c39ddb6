// Lines in four passes of one plane each.
#include "modex/XLINE.h"

#include <cstdlib>
#include <utility>

#include "modex/XRECT.h"

const unsigned short abPlaneMask[4] = {0x0102, 0x0202, 0x0402, 0x0802};

namespace {

constexpr uint32_t ONE_LINE = 0x10000;  // 1.0 in 16.16 fixed point
constexpr uint32_t HALF_LINE = 0x8000;

enum class Slope { Shallow, Middle, Steep };

}  // namespace

void internal_xmajor(VgaPtr address, int count, int lineStep, uint32_t fraction, uint32_t step, unsigned char color) {
  for (int i = 0; i < count; ++i) {
    *address = color;
    if (i + 1 == count) break;
    address += 1;
    fraction += step;
    if (fraction >= ONE_LINE) {
      address += lineStep;
      fraction &= 0xFFFF;
    }
  }
}

void internal_middle(VgaPtr address, int count, int lineStep, uint32_t fraction, uint32_t step, unsigned char color) {
  for (int i = 0; i < count; ++i) {
    *address = color;
    if (i + 1 == count) break;
    fraction += step;
    address += 1 + long(fraction >> 16) * lineStep;
    fraction &= 0xFFFF;
  }
}

void internal_ymajor(VgaPtr address, int count, int lineStep, uint32_t fraction, uint32_t step, unsigned char color) {
  // The column's run covers the rise of one pixel (a quarter of the step); the rest of the
  // step carries the position on to the same plane's next column, four pixels right.
  uint32_t pixelRise = step >> 2;
  for (int i = 0; i < count; ++i) {
    fraction += pixelRise;
    for (uint32_t run = fraction >> 16; run > 0; --run, address += lineStep) *address = color;
    fraction &= 0xFFFF;
    if (i + 1 == count) break;
    fraction += step - pixelRise;
    address += 1 + long(fraction >> 16) * lineStep;
    fraction &= 0xFFFF;
  }
}

void _HorizontalLine(xPageHandle_t pageOffset, xScreenCoord_t x, xScreenCoord_t y, int width, xColor_t color) {
  if (width > 0) x_rect_fill(x, y, x + width - 1, y, pageOffset, color);
}

void _VerticalLine(xPageHandle_t pageOffset, xScreenCoord_t x, xScreenCoord_t y, int height, xColor_t color) {
  outpw(SC_INDEX, abPlaneMask[x & 3]);
  VgaPtr p = pbVGABuffer + pageOffset + y * ScrnLogicalByteWidth + (x >> 2);
  for (int i = 0; i < height; ++i, p += ScrnLogicalByteWidth) *p = static_cast<unsigned char>(color);
}

void x_line(xScreenCoord_t x0, xScreenCoord_t y0, xScreenCoord_t x1, xScreenCoord_t y1, xColor_t color,
            xPageHandle_t pageOffset) {
  if (x0 > x1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  int dx = x1 - x0;
  int dy = std::abs(y1 - y0);
  int lineStep = y1 >= y0 ? ScrnLogicalByteWidth : -ScrnLogicalByteWidth;
  if (dx == 0) {
    _VerticalLine(pageOffset, x0, y0 < y1 ? y0 : y1, dy + 1, color);
    return;
  }
  if (dy == 0) {
    _HorizontalLine(pageOffset, x0, y0, dx + 1, color);
    return;
  }

  Slope slope = dy <= (dx >> 2) ? Slope::Shallow : dy <= dx ? Slope::Middle : Slope::Steep;
  // The rise per byte column (four pixels). A steep line spreads its dy + 1 lines over its
  // dx + 1 columns, so every column gets a whole run.
  uint32_t step =
      slope == Slope::Steep ? (uint32_t(dy + 1) << 18) / uint32_t(dx + 1) : (uint32_t(dy) << 18) / uint32_t(dx);
  auto pass = slope == Slope::Shallow ? internal_xmajor : slope == Slope::Middle ? internal_middle : internal_ymajor;

  VgaPtr start = pbVGABuffer + pageOffset + y0 * ScrnLogicalByteWidth + (x0 >> 2);
  int plane = x0 & 3;
  uint32_t fraction = HALF_LINE;  // start mid-line, so that positions round to the nearest line
  unsigned char value = static_cast<unsigned char>(color);
  for (int j = 0; j < 4; ++j) {
    outpw(SC_INDEX, abPlaneMask[plane]);
    int count = j <= dx ? (dx - j) / 4 + 1 : 0;
    pass(start, count, lineStep, fraction, step, value);
    // The next pass starts one pixel right: the next plane, and the rise of one pixel.
    if (++plane == 4) {
      plane = 0;
      start += 1;
    }
    fraction += step >> 2;
    start += long(fraction >> 16) * lineStep;
    fraction &= 0xFFFF;
  }
}
