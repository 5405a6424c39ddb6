// The VGA adapter: four 64 KB planes, the latches, and the registers of the Sequencer, Graphics
// Controller, CRTC, Attribute Controller, Miscellaneous Output, Input Status 1 and DAC, reached
// through ports and the 64 KB memory window. Its beam timing comes from its own registers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/pc/model_time.h"
#include "platform/pc/picture.h"

namespace pc {

// Ports of the adapter (colour addressing: the CRTC and Input Status 1 at 0x3Dx).
namespace port {
constexpr uint16_t ATTRIBUTE = 0x3C0;       // index/data write, flip-flop selected
constexpr uint16_t ATTRIBUTE_READ = 0x3C1;  // data read
constexpr uint16_t MISC_OUTPUT_WRITE = 0x3C2;
constexpr uint16_t SEQUENCER_INDEX = 0x3C4;
constexpr uint16_t SEQUENCER_DATA = 0x3C5;
constexpr uint16_t DAC_PEL_MASK = 0x3C6;
constexpr uint16_t DAC_READ_INDEX = 0x3C7;  // write: read index; read: DAC state
constexpr uint16_t DAC_WRITE_INDEX = 0x3C8;
constexpr uint16_t DAC_DATA = 0x3C9;
constexpr uint16_t MISC_OUTPUT_READ = 0x3CC;
constexpr uint16_t GRAPHICS_INDEX = 0x3CE;
constexpr uint16_t GRAPHICS_DATA = 0x3CF;
constexpr uint16_t CRTC_INDEX = 0x3D4;
constexpr uint16_t CRTC_DATA = 0x3D5;
constexpr uint16_t INPUT_STATUS_1 = 0x3DA;
}  // namespace port

// Register indexes the model itself gives meaning to, each followed by the bits it reads there.
namespace reg {
// Miscellaneous Output: bits 2-3 select the dot clock (0: 25.175 MHz, 1: 28.322 MHz).
constexpr int MISC_CLOCK_SELECT_SHIFT = 2;
constexpr uint8_t MISC_CLOCK_SELECT = 0x03;  // after the shift

constexpr uint8_t SEQ_RESET = 0x00;
constexpr uint8_t SEQ_RESET_RUNNING = 0x03;  // both resets released
constexpr uint8_t SEQ_CLOCKING_MODE = 0x01;
constexpr uint8_t SEQ_CLOCKING_8_DOTS = 0x01;  // characters 8 dots wide, else 9
constexpr uint8_t SEQ_CLOCKING_SCREEN_OFF = 0x20;
constexpr uint8_t SEQ_MAP_MASK = 0x02;
constexpr uint8_t SEQ_MEMORY_MODE = 0x04;
constexpr uint8_t SEQ_MEMORY_CHAIN4 = 0x08;

constexpr uint8_t GC_SET_RESET = 0x00, GC_ENABLE_SET_RESET = 0x01, GC_COLOR_COMPARE = 0x02;
constexpr uint8_t GC_DATA_ROTATE = 0x03;
constexpr uint8_t GC_ROTATE_COUNT = 0x07;  // bits 0-2; bits 3-4 the logical operation
constexpr int GC_ROTATE_FUNCTION_SHIFT = 3;
constexpr uint8_t GC_ROTATE_FUNCTION = 0x03;  // after the shift: 0 none, 1 and, 2 or, 3 xor
constexpr uint8_t GC_READ_MAP_SELECT = 0x04;
constexpr uint8_t GC_MODE = 0x05;
constexpr uint8_t GC_MODE_WRITE_MODE = 0x03;   // bits 0-1: write mode 0-3
constexpr uint8_t GC_MODE_READ_MODE_1 = 0x08;  // colour compare reads
constexpr uint8_t GC_MISC = 0x06, GC_COLOR_DONT_CARE = 0x07, GC_BIT_MASK = 0x08;
constexpr uint8_t PLANE_BITS = 0x0F;  // one bit a plane, in Map Mask, Set/Reset and the like

constexpr uint8_t CRTC_H_TOTAL = 0x00, CRTC_H_DISPLAY_END = 0x01, CRTC_V_TOTAL = 0x06;
constexpr uint8_t CRTC_OVERFLOW = 0x07;
constexpr uint8_t CRTC_OVERFLOW_LINE_COMPARE_8 = 0x10;  // bit 8 of the line compare
constexpr uint8_t CRTC_PRESET_ROW_SCAN = 0x08;
constexpr uint8_t CRTC_PRESET_ROW = 0x1F;  // bits 0-4: first scan line; bits 5-6: byte panning
constexpr int CRTC_BYTE_PAN_SHIFT = 5;
constexpr uint8_t CRTC_BYTE_PAN = 0x03;  // after the shift
constexpr uint8_t CRTC_MAX_SCAN_LINE = 0x09;
constexpr uint8_t CRTC_MAX_SCAN_LINES = 0x1F;           // bits 0-4: scan lines a row, less one
constexpr uint8_t CRTC_MAX_SCAN_LINE_COMPARE_9 = 0x40;  // bit 9 of the line compare
constexpr uint8_t CRTC_MAX_SCAN_DOUBLE = 0x80;          // every line scanned twice
constexpr uint8_t CRTC_START_HIGH = 0x0C, CRTC_START_LOW = 0x0D;
constexpr uint8_t CRTC_V_RETRACE_START = 0x10;
constexpr uint8_t CRTC_V_RETRACE_END = 0x11;
constexpr uint8_t CRTC_RETRACE_END_LINE = 0x0F;  // the low four bits of the line the retrace ends on
constexpr uint8_t CRTC_PROTECT = 0x80;           // registers 0x00-0x07 read-only
constexpr uint8_t CRTC_V_DISPLAY_END = 0x12, CRTC_OFFSET = 0x13;
constexpr uint8_t CRTC_UNDERLINE = 0x14;
constexpr uint8_t CRTC_UNDERLINE_COUNT_BY_4 = 0x20;
constexpr uint8_t CRTC_UNDERLINE_DOUBLEWORD = 0x40;
constexpr uint8_t CRTC_MODE_CONTROL = 0x17;
constexpr uint8_t CRTC_MODE_COUNT_BY_2 = 0x08;
constexpr uint8_t CRTC_MODE_ADDRESS_WRAP = 0x20;  // word mode takes MA15, not MA13
constexpr uint8_t CRTC_MODE_BYTE = 0x40;          // clear: word mode
constexpr uint8_t CRTC_LINE_COMPARE = 0x18;

// The Attribute Controller's index port keeps six bits: the register in bits 0-4, and bit 5,
// which gives the palette back to the display.
constexpr uint8_t ATTR_INDEX_BITS = 0x3F;
constexpr uint8_t ATTR_INDEX = 0x1F;
constexpr uint8_t ATTR_PALETTE_SOURCE = 0x20;
constexpr uint8_t ATTR_PALETTE_ENTRY = 0x3F;  // registers 0x00-0x0F: the index sent on to the DAC
constexpr uint8_t ATTR_MODE_CONTROL = 0x10;
constexpr uint8_t ATTR_MODE_GRAPHICS = 0x01;
constexpr uint8_t ATTR_MODE_SPLIT_UNPANNED = 0x20;  // the split area ignores pel panning
constexpr uint8_t ATTR_MODE_8BIT_COLOUR = 0x40;     // two dots a pixel
constexpr uint8_t ATTR_MODE_P54_SELECT = 0x80;      // palette bits 5-4 from Colour Select
constexpr uint8_t ATTR_OVERSCAN = 0x11, ATTR_PLANE_ENABLE = 0x12, ATTR_PEL_PANNING = 0x13;
constexpr uint8_t ATTR_COLOUR_SELECT = 0x14;
constexpr uint8_t ATTR_COLOUR_SELECT_54 = 0x03;  // bits 5-4 of the index, with P54 select
constexpr uint8_t ATTR_COLOUR_SELECT_76 = 0x0C;  // bits 7-6 of the index

// Input Status 1.
constexpr uint8_t STATUS_DISPLAY_OFF = 0x01;  // outside the active display
constexpr uint8_t STATUS_V_RETRACE = 0x08;

// The DAC keeps six bits a component. Reading the read-index port tells which index was
// written last: DAC_STATE_READ after the read index, 0 after the write index.
constexpr uint8_t DAC_COMPONENT = 0x3F;
constexpr uint8_t DAC_STATE_READ = 0x03;
}  // namespace reg

constexpr size_t PLANE_SIZE = 0x10000;
constexpr int CRTC_REGISTERS = 0x19;
constexpr int ATTRIBUTE_REGISTERS = 0x15;

class VgaAdapter {
 public:
  VgaAdapter();

  // Port access. Unknown ports read 0xFF and ignore writes. `now` is the model time of the
  // access, used by Input Status 1.
  uint8_t read_port(uint16_t port, Nanos now);
  void write_port(uint16_t port, uint8_t value);

  // The memory window, offset 0..0xFFFF, with the effects of the Graphics Controller and
  // Sequencer settings of the moment.
  uint8_t read_memory(uint16_t offset);
  void write_memory(uint16_t offset, uint8_t value);
  // Row forms of the byte loops, same effect; offsets wrap within the window.
  void write_memory_row(uint16_t offset, const uint8_t* source, size_t count);
  void write_memory_row_masked(uint16_t offset, const uint8_t* source, size_t count);
  void fill_memory_row(uint16_t offset, uint8_t value, size_t count);
  void read_memory_row(uint16_t offset, uint8_t* destination, size_t count);
  void copy_memory_row(uint16_t destination, uint16_t source, size_t count);

  // ---- Beam timing, derived from the registers ----------------------------------------------
  struct Timing {
    int64_t dot_clock_hz;  // 25.175 or 28.322 MHz from Miscellaneous Output bits 2-3
    int dots_per_char;     // 8 or 9 (Clocking Mode bit 0)
    int h_total_chars;     // CRTC 0x00 + 5
    int h_display_chars;   // CRTC 0x01 + 1
    int v_total_lines;     // CRTC 0x06 with its overflow bits, + 2
    int v_display_lines;   // CRTC 0x12 with its overflow bits, + 1
    int v_retrace_start;   // CRTC 0x10 with its overflow bits
    int v_retrace_end;     // first line after the start whose low 4 bits equal CRTC 0x11's
    int64_t dots_per_line() const { return int64_t(h_total_chars) * dots_per_char; }
    int64_t dots_per_frame() const { return dots_per_line() * v_total_lines; }
    double refresh_hz() const { return double(dot_clock_hz) / double(dots_per_frame()); }
  };
  // Derived again only when one of the registers it comes from has changed since the last
  // call: polls of the status ask for it all the time.
  const Timing& timing() const {
    TimingSource source = timing_source();
    if (timing_differs(source)) refresh_timing(source);
    return timing_;
  }
  // Whether the registers the timing comes from differ from those it was last derived from:
  // asked after a port write, whether that write moved the beam.
  bool timing_stale() const { return timing_differs(timing_source()); }
  // Input Status 1 as a read at `now` finds it: bit 0 outside the active display, bit 3 in
  // vertical retrace.
  uint8_t input_status(Nanos now) const {
    if (!in_status_span(now)) find_status_span(now);
    return status_;
  }
  // The first time after `now` at which input_status changes.
  Nanos next_status_change(Nanos now) const;
  // The first start of a vertical retrace strictly after `now`.
  Nanos next_retrace_start(Nanos now) const;
  // The first time after `now` at which the beam begins the top line of a frame: from then on
  // it draws the picture the last retrace set up, with the palette and panning written during
  // the blanking.
  Nanos next_frame_top(Nanos now) const;
  // Called by the machine at each start of vertical retrace: the CRTC takes over the Start
  // Address written since the last one.
  void on_retrace_start();

  // ---- Scan-out -----------------------------------------------------------------------------
  // The picture on the monitor, from the display start latched at the last retrace, the Offset,
  // addressing mode, maximum scan line and double scan, pel panning, line compare and chain-4.
  // Text mode is not drawn: its frame is black at the text screen's size. So is a screen the
  // Sequencer has turned off; with the Attribute Controller's palette access open (index bit 5
  // clear) the screen shows the overscan colour, as the card does.
  IndexedFrame scan_out() const;
  // The same into a frame whose buffer is reused from call to call.
  void scan_out(IndexedFrame& frame) const;
  // The width and height a scan-out would give now, without scanning.
  struct ScreenSize {
    int width, height;
  };
  ScreenSize screen_size() const;
  bool in_graphics_mode() const;

  // ---- State, for the BIOS, the scan-out and tests ------------------------------------------
  std::array<std::array<uint8_t, PLANE_SIZE>, 4> planes{};
  std::array<uint8_t, 4> latches{};
  std::array<uint8_t, 5> sequencer{};
  std::array<uint8_t, 9> graphics{};
  std::array<uint8_t, CRTC_REGISTERS> crtc{};
  std::array<uint8_t, ATTRIBUTE_REGISTERS> attribute{};
  uint8_t misc_output = 0;
  uint8_t sequencer_index = 0;
  uint8_t graphics_index = 0;
  uint8_t crtc_index = 0;
  uint8_t attribute_index = 0;  // with bit 5, palette address source, as written
  bool attribute_expects_data = false;
  Palette dac{};
  uint8_t dac_pel_mask = 0xFF;
  uint8_t dac_read_index = 0;
  uint8_t dac_write_index = 0;
  int dac_read_phase = 0;   // 0..2: which component the next data read returns
  int dac_write_phase = 0;  // 0..2: which component the next data write sets
  std::array<uint8_t, 3> dac_write_pending{};
  bool dac_last_was_read = false;
  uint16_t latched_start_address = 0;

  uint16_t start_address() const { return uint16_t(crtc[reg::CRTC_START_HIGH] << 8 | crtc[reg::CRTC_START_LOW]); }

 private:
  void write_crtc(uint8_t index, uint8_t value);
  void write_attribute(uint8_t value);
  void write_dac_data(uint8_t value);
  uint8_t read_dac_data();
  bool chain4() const { return sequencer[reg::SEQ_MEMORY_MODE] & reg::SEQ_MEMORY_CHAIN4; }
  // The registers the timing comes from, packed so that a change shows in two compares: CRTC
  // 0x00-0x07 as they lie in memory (0x02-0x05, not used, come along), then 0x10-0x12,
  // Miscellaneous Output and Clocking Mode.
  struct TimingSource {
    uint64_t crtc_00_07 = 0;
    uint64_t others = 0;
  };
  TimingSource timing_source() const {
    TimingSource source;
    std::memcpy(&source.crtc_00_07, &crtc[reg::CRTC_H_TOTAL], sizeof source.crtc_00_07);
    source.others = uint64_t(crtc[reg::CRTC_V_RETRACE_START]) | uint64_t(crtc[reg::CRTC_V_RETRACE_END]) << 8 |
                    uint64_t(crtc[reg::CRTC_V_DISPLAY_END]) << 16 | uint64_t(misc_output) << 24 |
                    uint64_t(sequencer[reg::SEQ_CLOCKING_MODE]) << 32;
    return source;
  }
  bool timing_differs(const TimingSource& source) const {
    return !timing_known_ || source.crtc_00_07 != timing_source_.crtc_00_07 || source.others != timing_source_.others;
  }
  void refresh_timing(const TimingSource& source) const;
  uint8_t latch_result(int plane, uint8_t value) const;
  bool simple_write_path() const;

  // The timing as derived from timing_source_; the registers are public and may be written
  // directly, so the source is compared on every call rather than trusted to be told.
  mutable TimingSource timing_source_{};
  mutable Timing timing_{};
  mutable bool timing_known_ = false;
  mutable uint64_t timing_serial_ = 0;  // counts the derivations

  // The status of Input Status 1 as last found, and the span of model time from the moment it
  // was asked for up to its next change, over which it holds: a poll reads the same status
  // many times over before the beam moves on. Found under the timing of derivation
  // status_serial_; steady when the status never changes.
  bool in_status_span(Nanos now) const {
    timing();  // brings timing_serial_ up to date with the registers
    return status_serial_ == timing_serial_ && now >= status_from_ && now < status_until_;
  }
  void find_status_span(Nanos now) const;
  mutable uint8_t status_ = 0;
  mutable Nanos status_from_ = 0;
  mutable Nanos status_until_ = 0;
  mutable uint64_t status_serial_ = 0;
  mutable bool status_steady_ = false;
  // Where the beam is when the span ends: its dot, line and column.
  mutable int64_t status_edge_dot_ = 0;
  mutable int64_t status_edge_column_ = 0;
  mutable int status_edge_line_ = 0;
};

}  // namespace pc
