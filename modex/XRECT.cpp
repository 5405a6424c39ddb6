// Rectangle fills, copies and moves in video memory.
#include "modex/XRECT.h"

#include <utility>

const unsigned char abLeftClipPlaneMask[4] = {0x0F, 0x0E, 0x0C, 0x08};
const unsigned char abRightClipPlaneMask[4] = {0x0F, 0x01, 0x03, 0x07};

namespace {

// Where the pattern of the patterned fills is kept: row r at this offset + r, pixel k of the
// row in plane k, so that reading the byte loads a whole pattern row into the latches.
constexpr unsigned short PATTERN_OFFSET = 0xFFFC;

unsigned short MapMaskWord(unsigned char mask) { return static_cast<unsigned short>(mask << 8 | SC_MAP_MASK); }

void OrderCorners(xScreenCoord_t& x0, xScreenCoord_t& y0, xScreenCoord_t& x1, xScreenCoord_t& y1) {
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
}

// Orders the corners and cuts the rectangle to the clip rectangle; false when none of it is
// inside.
bool ClipToClipRect(xScreenCoord_t& x0, xScreenCoord_t& y0, xScreenCoord_t& x1, xScreenCoord_t& y1) {
  OrderCorners(x0, y0, x1, y1);
  if (x0 > RightClip || x1 < LeftClip || y0 > BottomClip || y1 < TopClip) return false;
  if (x0 < LeftClip) x0 = LeftClip;
  if (x1 > RightClip) x1 = RightClip;
  if (y0 < TopClip) y0 = TopClip;
  if (y1 > BottomClip) y1 = BottomClip;
  return true;
}

// Fills the rectangle (corners in any order, both included) one byte column group at a time: a
// partial left column, the whole columns between, a partial right column, each down all lines.
// So the Map Mask changes at most three times. `edge(p, line)` stores one byte at p,
// `run(p, n, line)` n bytes from p; line is the page line being written.
template <typename Edge, typename Run>
void FillByteColumns(xScreenCoord_t x0, xScreenCoord_t y0, xScreenCoord_t x1, xScreenCoord_t y1,
                     xPageHandle_t pageOffset, Edge edge, Run run) {
  OrderCorners(x0, y0, x1, y1);
  int width = x1 - x0 + 1;
  VgaPtr column = pbVGABuffer + pageOffset + y0 * ScrnLogicalByteWidth + (x0 >> 2);
  auto downAllLines = [&](auto write) {
    VgaPtr p = column;
    for (int line = y0; line <= y1; ++line, p += ScrnLogicalByteWidth) write(p, line);
  };

  if ((x0 >> 2) == (x1 >> 2)) {
    outpw(SC_INDEX, MapMaskWord(abLeftClipPlaneMask[x0 & 3] & abRightClipPlaneMask[(x1 + 1) & 3]));
    downAllLines(edge);
    return;
  }
  if (x0 & 3) {
    outp(SC_INDEX, SC_MAP_MASK);
    outp(SC_DATA, abLeftClipPlaneMask[x0 & 3]);
    downAllLines(edge);
    width -= 4 - (x0 & 3);
    column += 1;
  }
  int whole = width >> 2;
  if (whole > 0) {
    outpw(SC_INDEX, MapMaskWord(0x0F));
    downAllLines([&](VgaPtr p, int line) { run(p, whole, line); });
    column += whole;
    width &= 3;
  }
  // A left edge or a middle has run before any right edge, so the index is at Map Mask.
  if (width > 0) {
    outp(SC_DATA, abRightClipPlaneMask[width]);
    downAllLines(edge);
  }
}

void SolidFill(xScreenCoord_t x0, xScreenCoord_t y0, xScreenCoord_t x1, xScreenCoord_t y1, xPageHandle_t pageOffset,
               xColor_t color) {
  unsigned char value = static_cast<unsigned char>(color);
  FillByteColumns(
      x0, y0, x1, y1, pageOffset, [value](VgaPtr p, int) { *p = value; },
      [value](VgaPtr p, int count, int) { p.fill_row(value, count); });
}

void PatternFill(xScreenCoord_t x0, xScreenCoord_t y0, xScreenCoord_t x1, xScreenCoord_t y1, xPageHandle_t pageOffset,
                 const unsigned char* pattern) {
  // Pattern pixel k of every row into plane k (Bit Mask is 0xFF here, as every routine leaves
  // it, so these writes store the bytes themselves).
  for (int plane = 0; plane < 4; ++plane) {
    outpw(SC_INDEX, MapMaskWord(static_cast<unsigned char>(1 << plane)));
    for (int row = 0; row < 4; ++row) pbVGABuffer[PATTERN_OFFSET + row] = pattern[4 * row + plane];
  }
  // With Bit Mask 0 every write stores the latches: reading a pattern row before each line
  // paints that row's four pixels into every byte column the line writes.
  outpw(GC_INDEX, GC_BIT_MASK | 0x00 << 8);
  auto loadRow = [](int line) {
    static_cast<void>(static_cast<unsigned char>(pbVGABuffer[PATTERN_OFFSET + (line & 3)]));
  };
  FillByteColumns(
      x0, y0, x1, y1, pageOffset,
      [&](VgaPtr p, int line) {
        loadRow(line);
        *p = 0;
      },
      [&](VgaPtr p, int count, int line) {
        loadRow(line);
        p.fill_row(0, count);
      });
  outpw(GC_INDEX, GC_BIT_MASK | 0xFF << 8);
}

}  // namespace

void x_rect_fill(xScreenCoord_t x0, xScreenCoord_t y0, xScreenCoord_t x1, xScreenCoord_t y1, xPageHandle_t pageOffset,
                 xColor_t color) {
  SolidFill(x0, y0, x1, y1, pageOffset, color);
}

void x_rect_fill_clipped(xScreenCoord_t x0, xScreenCoord_t y0, xScreenCoord_t x1, xScreenCoord_t y1,
                         xPageHandle_t pageOffset, xColor_t color) {
  if (ClipToClipRect(x0, y0, x1, y1)) SolidFill(x0, y0, x1, y1, pageOffset, color);
}

void x_rect_pattern(xScreenCoord_t x0, xScreenCoord_t y0, xScreenCoord_t x1, xScreenCoord_t y1,
                    xPageHandle_t pageOffset, unsigned char* pattern) {
  PatternFill(x0, y0, x1, y1, pageOffset, pattern);
}

void x_rect_pattern_clipped(xScreenCoord_t x0, xScreenCoord_t y0, xScreenCoord_t x1, xScreenCoord_t y1,
                            xPageHandle_t pageOffset, unsigned char* pattern) {
  if (ClipToClipRect(x0, y0, x1, y1)) PatternFill(x0, y0, x1, y1, pageOffset, pattern);
}

void x_cp_vid_rect(xScreenCoord_t x0, xScreenCoord_t y0, xScreenCoord_t x1, xScreenCoord_t y1, xScreenCoord_t destX,
                   xScreenCoord_t destY, xPageHandle_t srcPage, xPageHandle_t dstPage, int srcWidth, int dstWidth) {
  OrderCorners(x0, y0, x1, y1);
  int srcPitch = srcWidth >> 2;
  int dstPitch = dstWidth >> 2;
  // Latched copy: each read loads all four planes, each write stores them under Map Mask.
  outpw(GC_INDEX, GC_BIT_MASK | 0x00 << 8);
  VgaPtr source = pbVGABuffer + srcPage + y0 * srcPitch + (x0 >> 2);
  VgaPtr dest = pbVGABuffer + dstPage + destY * dstPitch + (destX >> 2);
  int bytes = ((x1 + 3) >> 2) - (x0 >> 2);
  unsigned char leftMask = abLeftClipPlaneMask[x0 & 3];
  unsigned char rightMask = abRightClipPlaneMask[x1 & 3];
  if (bytes == 1) leftMask &= rightMask;
  // A rectangle with no columns (x0 = x1 on a byte boundary) copies nothing.
  for (int line = y0; bytes > 0 && line < y1; ++line, source += srcPitch, dest += dstPitch) {
    outp(SC_DATA, leftMask);
    dest[0] = source[0];
    if (bytes > 2) {
      outp(SC_DATA, 0x0F);
      (dest + 1).copy_row_from(source + 1, bytes - 2);
    }
    if (bytes >= 2) {
      outp(SC_DATA, rightMask);
      dest[bytes - 1] = source[bytes - 1];
    }
  }
  // The Graphics Controller index still selects Bit Mask.
  outp(GC_DATA, 0xFF);
}

void x_shift_rect(xScreenCoord_t x0, xScreenCoord_t y0, xScreenCoord_t x1, xScreenCoord_t y1, xScreenCoord_t destX,
                  xScreenCoord_t destY, xPageHandle_t pageOffset) {
  OrderCorners(x0, y0, x1, y1);
  if (destY == y0 && destX == x0) return;
  int bytes = ((x1 + 3) >> 2) - (x0 >> 2);
  int lines = y1 - y0;
  outpw(SC_INDEX, MapMaskWord(0x0F));
  outpw(GC_INDEX, GC_BIT_MASK | 0x00 << 8);
  VgaPtr source = pbVGABuffer + pageOffset + y0 * ScrnLogicalByteWidth + (x0 >> 2);
  VgaPtr dest = pbVGABuffer + pageOffset + destY * ScrnLogicalByteWidth + (destX >> 2);
  if (bytes > 0 && lines > 0) {
    if (destY > y0 || (destY == y0 && destX > x0)) {
      // The block moves down or right: start at its far end so that no byte is read after it
      // has been overwritten.
      for (int line = lines - 1; line >= 0; --line) {
        VgaPtr from = source + line * ScrnLogicalByteWidth;
        VgaPtr to = dest + line * ScrnLogicalByteWidth;
        for (int i = bytes - 1; i >= 0; --i) to[i] = from[i];
      }
    } else {
      for (int line = 0; line < lines; ++line) {
        (dest + line * ScrnLogicalByteWidth).copy_row_from(source + line * ScrnLogicalByteWidth, bytes);
      }
    }
  }
  outpw(GC_INDEX, GC_BIT_MASK | 0xFF << 8);
}
