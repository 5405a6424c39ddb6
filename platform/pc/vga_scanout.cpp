// Scan-out: the picture the CRTC and Attribute Controller send to the monitor, built the way the
// card builds it. Each scan line starts at a memory address; each character clock fetches the
// byte at that address from all four planes; the address of the next line is the old one plus
// twice the Offset register; line compare restarts the counters at address 0.
#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/pc/vga.h"

namespace pc {

using namespace reg;

namespace {

// How the CRTC's memory address counter becomes a plane offset. Word and doubleword modes
// shift the counter up and rotate its high bits into the freed low ones.
struct AddressMap {
  enum class Mode : uint8_t { Byte, Word, Doubleword } mode;
  int word_wrap_bit;       // 13 or 15
  int clocks_per_address;  // 1, 2 or 4 character clocks per count

  uint16_t operator()(uint32_t ma) const {
    switch (mode) {
      case Mode::Doubleword: return static_cast<uint16_t>(ma << 2 | (ma >> 14 & 3));
      case Mode::Word: return static_cast<uint16_t>(ma << 1 | (ma >> word_wrap_bit & 1));
      default: return static_cast<uint16_t>(ma);
    }
  }
};

AddressMap address_map(const std::array<uint8_t, CRTC_REGISTERS>& crtc) {
  AddressMap map{};
  if (crtc[CRTC_UNDERLINE] & CRTC_UNDERLINE_DOUBLEWORD) {
    map.mode = AddressMap::Mode::Doubleword;
  } else if (crtc[CRTC_MODE_CONTROL] & CRTC_MODE_BYTE) {
    map.mode = AddressMap::Mode::Byte;
  } else {
    map.mode = AddressMap::Mode::Word;
  }
  map.word_wrap_bit = (crtc[CRTC_MODE_CONTROL] & CRTC_MODE_ADDRESS_WRAP) ? 15 : 13;
  map.clocks_per_address = (crtc[CRTC_UNDERLINE] & CRTC_UNDERLINE_COUNT_BY_4) ? 4
                           : (crtc[CRTC_MODE_CONTROL] & CRTC_MODE_COUNT_BY_2) ? 2
                                                                              : 1;
  return map;
}

void fill_frame(IndexedFrame& frame, int width, int height, uint8_t index) {
  frame.width = width;
  frame.height = height;
  frame.pixels.assign(size_t(width) * size_t(height), index);
}

}  // namespace

VgaAdapter::ScreenSize VgaAdapter::screen_size() const {
  const Timing& t = timing();
  const uint8_t mode_control = attribute[ATTR_MODE_CONTROL];
  if (!(mode_control & ATTR_MODE_GRAPHICS)) return {t.h_display_chars * t.dots_per_char, t.v_display_lines};
  // A graphics screen: four or eight pixels a character clock, and each row of pixels repeated
  // on the maximum scan line's count of lines, twice that with double scan.
  const int pixels_per_char = mode_control & ATTR_MODE_8BIT_COLOUR ? 4 : 8;
  const int lines_per_row = ((crtc[CRTC_MAX_SCAN_LINE] & CRTC_MAX_SCAN_LINES) + 1) *
                            (crtc[CRTC_MAX_SCAN_LINE] & CRTC_MAX_SCAN_DOUBLE ? 2 : 1);
  return {t.h_display_chars * pixels_per_char, std::max(1, t.v_display_lines / lines_per_row)};
}

IndexedFrame VgaAdapter::scan_out() const {
  IndexedFrame frame;
  scan_out(frame);
  return frame;
}

void VgaAdapter::scan_out(IndexedFrame& frame) const {
  const Timing t = timing();
  const uint8_t mode_control = attribute[ATTR_MODE_CONTROL];
  const bool graphics = mode_control & ATTR_MODE_GRAPHICS;
  const bool eight_bit = mode_control & ATTR_MODE_8BIT_COLOUR;
  const int chars = t.h_display_chars;

  // The DAC masks each index with the pel mask before it looks the colour up; folding the mask
  // into the palette keeps the frame's indexes as the Attribute Controller sent them.
  for (int i = 0; i < 256; ++i) frame.palette[i] = dac[i & dac_pel_mask];

  const auto [width, height] = screen_size();
  if (!graphics || (sequencer[SEQ_RESET] & SEQ_RESET_RUNNING) != SEQ_RESET_RUNNING ||
      (sequencer[SEQ_CLOCKING_MODE] & SEQ_CLOCKING_SCREEN_OFF)) {
    // Nothing reaches the monitor but black.
    fill_frame(frame, width, height, 0);
    frame.palette.fill(Rgb6{});
    return;
  }

  const int max_scan = crtc[CRTC_MAX_SCAN_LINE] & CRTC_MAX_SCAN_LINES;
  const bool double_scan = crtc[CRTC_MAX_SCAN_LINE] & CRTC_MAX_SCAN_DOUBLE;
  const int lines_per_row = (max_scan + 1) * (double_scan ? 2 : 1);

  if (!(attribute_index & ATTR_PALETTE_SOURCE)) {
    // The palette is open to the CPU: the card shows the overscan colour instead of memory.
    fill_frame(frame, width, height, attribute[ATTR_OVERSCAN]);
    return;
  }

  frame.width = width;
  frame.height = height;
  frame.pixels.resize(size_t(width) * size_t(height));

  const AddressMap map = address_map(crtc);
  const uint32_t pitch = 2u * crtc[CRTC_OFFSET];
  const int line_compare = crtc[CRTC_LINE_COMPARE] | (crtc[CRTC_OVERFLOW] & CRTC_OVERFLOW_LINE_COMPARE_8 ? 1 << 8 : 0) |
                           (crtc[CRTC_MAX_SCAN_LINE] & CRTC_MAX_SCAN_LINE_COMPARE_9 ? 1 << 9 : 0);
  const uint8_t pan_register = attribute[ATTR_PEL_PANNING];
  int pan = eight_bit ? (pan_register >> 1 & 3) : (pan_register & 7);

  // One scan line's pixels, from enough characters to cover the panned width.
  const int fetch_chars = chars + 1;
  uint8_t line[(256 + 1) * 8];

  auto fetch_line = [&](uint32_t line_start) {
    if (eight_bit && map.mode == AddressMap::Mode::Byte && map.clocks_per_address == 1) {
      // Unchained 256-colour modes: character c shows byte line_start + c of planes 0-3.
      const uint8_t* p0 = planes[0].data();
      const uint8_t* p1 = planes[1].data();
      const uint8_t* p2 = planes[2].data();
      const uint8_t* p3 = planes[3].data();
      uint8_t* out = line;
      int c = 0;
#if defined(__SSE2__)
      // Sixteen characters at a time, where their addresses do not wrap: the bytes of the four
      // planes interleaved, plane 0's first.
      for (; c + 16 <= fetch_chars && (line_start + uint32_t(c)) % PLANE_SIZE + 16 <= PLANE_SIZE; c += 16, out += 64) {
        size_t a = (line_start + uint32_t(c)) % PLANE_SIZE;
        __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p0 + a));
        __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p1 + a));
        __m128i b2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p2 + a));
        __m128i b3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p3 + a));
        __m128i low01 = _mm_unpacklo_epi8(b0, b1), high01 = _mm_unpackhi_epi8(b0, b1);
        __m128i low23 = _mm_unpacklo_epi8(b2, b3), high23 = _mm_unpackhi_epi8(b2, b3);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(low01, low23));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_unpackhi_epi16(low01, low23));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), _mm_unpacklo_epi16(high01, high23));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 48), _mm_unpackhi_epi16(high01, high23));
      }
#endif
      for (; c < fetch_chars; ++c, out += 4) {
        uint16_t a = static_cast<uint16_t>(line_start + c);
        out[0] = p0[a];
        out[1] = p1[a];
        out[2] = p2[a];
        out[3] = p3[a];
      }
      return;
    }
    for (int c = 0; c < fetch_chars; ++c) {
      uint16_t a = map(line_start + uint32_t(c / map.clocks_per_address));
      if (eight_bit) {
        // Two dots a pixel: one pixel from each plane in turn.
        for (int p = 0; p < 4; ++p) line[c * 4 + p] = planes[p][a];
        continue;
      }
      // Sixteen colours: bit 7 - i of each plane makes pixel i, and the Attribute Controller's
      // palette turns it into the index the DAC receives.
      uint8_t b0 = planes[0][a], b1 = planes[1][a], b2 = planes[2][a], b3 = planes[3][a];
      for (int i = 0; i < 8; ++i) {
        int bit = 7 - i;
        int colour = (b0 >> bit & 1) | (b1 >> bit & 1) << 1 | (b2 >> bit & 1) << 2 | (b3 >> bit & 1) << 3;
        colour &= attribute[ATTR_PLANE_ENABLE] & PLANE_BITS;
        uint8_t index = attribute[colour] & ATTR_PALETTE_ENTRY;
        uint8_t select = attribute[ATTR_COLOUR_SELECT];
        if (mode_control & ATTR_MODE_P54_SELECT) {
          index = static_cast<uint8_t>((index & 0x0F) | (select & ATTR_COLOUR_SELECT_54) << 4);
        }
        line[c * 8 + i] = static_cast<uint8_t>(index | (select & ATTR_COLOUR_SELECT_76) << 4);
      }
    }
  };

  // The counters as the CRTC keeps them: the address the current row of characters starts
  // at, the scan line within that row, and (with double scan) which of its two passes this is.
  uint32_t row_start =
      (latched_start_address + (crtc[CRTC_PRESET_ROW_SCAN] >> CRTC_BYTE_PAN_SHIFT & CRTC_BYTE_PAN)) & 0xFFFFu;
  int row_scan = crtc[CRTC_PRESET_ROW_SCAN] & CRTC_PRESET_ROW;
  bool second_pass = false;
  int out_row = 0;
  for (int s = 0; s < t.v_display_lines && out_row < height; ++s) {
    // Each output row shows the first scan line of its pixel row.
    if (s == out_row * lines_per_row) {
      fetch_line(row_start);
      std::memcpy(&frame.pixels[size_t(out_row) * size_t(width)], line + pan, size_t(width));
      ++out_row;
    }
    if (s == line_compare) {
      // The split: the rest of the screen shows memory from address 0, and with Mode Control
      // bit 5 it also ignores pel panning until the next frame.
      row_start = 0;
      row_scan = 0;
      second_pass = false;
      if (mode_control & ATTR_MODE_SPLIT_UNPANNED) pan = 0;
      continue;
    }
    if (double_scan && (second_pass = !second_pass)) continue;
    if (row_scan == max_scan) {
      row_scan = 0;
      row_start = (row_start + pitch) & 0xFFFFu;
    } else {
      row_scan = (row_scan + 1) & CRTC_MAX_SCAN_LINES;
    }
  }
}

}  // namespace pc
