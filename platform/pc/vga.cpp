#include "platform/pc/vga.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace pc {

namespace {

constexpr int64_t DOT_CLOCK_25MHZ = 25'175'000;
constexpr int64_t DOT_CLOCK_28MHZ = 28'322'000;

// Dot number since the start of time at model time t, and the first time at which dot n runs.
// Both split off whole seconds first, so that every product fits in 64 bits (polls ask for
// these all the time, and 128-bit division is slow): the results are exact all the same.
int64_t dot_at(Nanos t, int64_t clock_hz) {
  return t / NANOS_PER_SECOND * clock_hz + t % NANOS_PER_SECOND * clock_hz / NANOS_PER_SECOND;
}
template <int64_t CLOCK_HZ>
Nanos time_of_dot_at(int64_t n) {
  return n / CLOCK_HZ * NANOS_PER_SECOND + (n % CLOCK_HZ * NANOS_PER_SECOND + CLOCK_HZ - 1) / CLOCK_HZ;
}
// The clock is one of the two the card has: divided by a constant, the division becomes a
// multiplication (the poll of a program waiting for the retrace asks this at every edge).
Nanos time_of_dot(int64_t n, int64_t clock_hz) {
  if (clock_hz == DOT_CLOCK_25MHZ) return time_of_dot_at<DOT_CLOCK_25MHZ>(n);
  if (clock_hz == DOT_CLOCK_28MHZ) return time_of_dot_at<DOT_CLOCK_28MHZ>(n);
  return n / clock_hz * NANOS_PER_SECOND + (n % clock_hz * NANOS_PER_SECOND + clock_hz - 1) / clock_hz;
}

// dst[i] = source[i] wherever source[i] is not 0. Sprites switch between transparent and
// opaque bytes unpredictably, so this selects eight bytes at a time instead of branching on
// each: the top bit of every byte of `opaque` tells whether that source byte is non-zero.
void store_nonzero_bytes(uint8_t* dst, const uint8_t* source, size_t count) {
  constexpr uint64_t LOW7 = 0x7F7F7F7F7F7F7F7Full;
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    uint64_t in, out;
    std::memcpy(&in, source + i, 8);
    std::memcpy(&out, dst + i, 8);
    uint64_t opaque = (((in & LOW7) + LOW7) | in) & ~LOW7;
    uint64_t mask = (opaque >> 7) * 0xFF;
    out = (in & mask) | (out & ~mask);
    std::memcpy(dst + i, &out, 8);
  }
  for (; i < count; ++i) dst[i] = source[i] ? source[i] : dst[i];
}

uint8_t rotate_right(uint8_t v, int count) {
  count &= 7;
  return count ? static_cast<uint8_t>(v >> count | v << (8 - count)) : v;
}

}  // namespace

VgaAdapter::VgaAdapter() {
  // Until the BIOS sets a mode, the registers hold the timing of the power-on text mode, so
  // that the beam runs from the first moment.
  misc_output = 0x67;
  sequencer[reg::SEQ_RESET] = 0x03;
  sequencer[reg::SEQ_CLOCKING_MODE] = 0x00;
  sequencer[reg::SEQ_MAP_MASK] = 0x03;
  sequencer[reg::SEQ_MEMORY_MODE] = 0x02;
  crtc[reg::CRTC_H_TOTAL] = 0x5F;
  crtc[reg::CRTC_H_DISPLAY_END] = 0x4F;
  crtc[reg::CRTC_V_TOTAL] = 0xBF;
  crtc[reg::CRTC_OVERFLOW] = 0x1F;
  crtc[reg::CRTC_V_RETRACE_START] = 0x9C;
  crtc[reg::CRTC_V_RETRACE_END] = 0x8E;
  crtc[reg::CRTC_V_DISPLAY_END] = 0x8F;
  graphics[reg::GC_BIT_MASK] = 0xFF;
}

// ---- Ports -----------------------------------------------------------------------------------

uint8_t VgaAdapter::read_port(uint16_t p, Nanos now) {
  switch (p) {
    case port::ATTRIBUTE: return attribute_index;
    case port::ATTRIBUTE_READ: {
      unsigned index = attribute_index & reg::ATTR_INDEX;
      return index < ATTRIBUTE_REGISTERS ? attribute[index] : 0xFF;
    }
    case port::SEQUENCER_INDEX: return sequencer_index;
    case port::SEQUENCER_DATA: return sequencer_index < sequencer.size() ? sequencer[sequencer_index] : 0xFF;
    case port::DAC_PEL_MASK: return dac_pel_mask;
    case port::DAC_READ_INDEX: return dac_last_was_read ? reg::DAC_STATE_READ : 0x00;
    case port::DAC_WRITE_INDEX: return dac_write_index;
    case port::DAC_DATA: return read_dac_data();
    case port::MISC_OUTPUT_READ: return misc_output;
    case port::GRAPHICS_INDEX: return graphics_index;
    case port::GRAPHICS_DATA: return graphics_index < graphics.size() ? graphics[graphics_index] : 0xFF;
    case port::CRTC_INDEX: return crtc_index;
    case port::CRTC_DATA: return crtc_index < CRTC_REGISTERS ? crtc[crtc_index] : 0xFF;
    case port::INPUT_STATUS_1:
      attribute_expects_data = false;  // the read resets the attribute flip-flop to "index"
      return input_status(now);
    default: return 0xFF;
  }
}

void VgaAdapter::write_port(uint16_t p, uint8_t value) {
  switch (p) {
    case port::ATTRIBUTE: write_attribute(value); break;
    case port::MISC_OUTPUT_WRITE: misc_output = value; break;
    case port::SEQUENCER_INDEX: sequencer_index = value; break;
    case port::SEQUENCER_DATA:
      if (sequencer_index < sequencer.size()) sequencer[sequencer_index] = value;
      break;
    case port::DAC_PEL_MASK: dac_pel_mask = value; break;
    case port::DAC_READ_INDEX:
      dac_read_index = value;
      dac_read_phase = 0;
      dac_last_was_read = true;
      break;
    case port::DAC_WRITE_INDEX:
      dac_write_index = value;
      dac_write_phase = 0;
      dac_last_was_read = false;
      break;
    case port::DAC_DATA: write_dac_data(value); break;
    case port::GRAPHICS_INDEX: graphics_index = value; break;
    case port::GRAPHICS_DATA:
      if (graphics_index < graphics.size()) graphics[graphics_index] = value;
      break;
    case port::CRTC_INDEX: crtc_index = value; break;
    case port::CRTC_DATA: write_crtc(crtc_index, value); break;
    default: break;
  }
}

void VgaAdapter::write_crtc(uint8_t index, uint8_t value) {
  if (index >= CRTC_REGISTERS) return;
  // Under the protect bit, registers 0x00-0x07 are write-protected, except the line compare's
  // bit 8 in the overflow register, which stays writable.
  bool locked = crtc[reg::CRTC_V_RETRACE_END] & reg::CRTC_PROTECT;
  if (locked && index <= reg::CRTC_OVERFLOW) {
    if (index == reg::CRTC_OVERFLOW) {
      constexpr uint8_t bit8 = reg::CRTC_OVERFLOW_LINE_COMPARE_8;
      crtc[index] = static_cast<uint8_t>((crtc[index] & ~bit8) | (value & bit8));
    }
    return;
  }
  crtc[index] = value;
}

void VgaAdapter::write_attribute(uint8_t value) {
  if (!attribute_expects_data) {
    attribute_index = value & reg::ATTR_INDEX_BITS;
  } else {
    uint8_t index = attribute_index & reg::ATTR_INDEX;
    if (index < ATTRIBUTE_REGISTERS) attribute[index] = value;
  }
  attribute_expects_data = !attribute_expects_data;
}

// The DAC takes three writes per colour (red, green, blue) and stores the colour after the
// third, then moves its write index on; reads run the same cycle over the read index.
void VgaAdapter::write_dac_data(uint8_t value) {
  dac_write_pending[dac_write_phase] = value & reg::DAC_COMPONENT;
  if (++dac_write_phase == 3) {
    dac[dac_write_index] = Rgb6{dac_write_pending[0], dac_write_pending[1], dac_write_pending[2]};
    dac_write_index = static_cast<uint8_t>(dac_write_index + 1);
    dac_write_phase = 0;
  }
  dac_last_was_read = false;
}

uint8_t VgaAdapter::read_dac_data() {
  const Rgb6& c = dac[dac_read_index];
  uint8_t value = dac_read_phase == 0 ? c.r : dac_read_phase == 1 ? c.g : c.b;
  if (++dac_read_phase == 3) {
    dac_read_index = static_cast<uint8_t>(dac_read_index + 1);
    dac_read_phase = 0;
  }
  dac_last_was_read = true;
  return value;
}

// ---- Memory ----------------------------------------------------------------------------------
// Chain-4 (mode 0x13): address bits 0-1 choose the plane, the plane offset keeps the rest.
// Unchained: every write goes to the planes enabled in Map Mask, at the same offset.

uint8_t VgaAdapter::read_memory(uint16_t offset) {
  uint16_t plane_offset = chain4() ? static_cast<uint16_t>(offset & ~3u) : offset;
  for (int p = 0; p < 4; ++p) latches[p] = planes[p][plane_offset];
  if (graphics[reg::GC_MODE] & reg::GC_MODE_READ_MODE_1) {
    // Read mode 1: a bit is set where every plane not masked by Color Don't Care matches Color
    // Compare.
    uint8_t result = 0xFF;
    for (int p = 0; p < 4; ++p) {
      if (!(graphics[reg::GC_COLOR_DONT_CARE] >> p & 1)) continue;
      uint8_t want = (graphics[reg::GC_COLOR_COMPARE] >> p & 1) ? 0xFF : 0x00;
      result &= static_cast<uint8_t>(~(latches[p] ^ want));
    }
    return result;
  }
  int plane = chain4() ? (offset & 3) : (graphics[reg::GC_READ_MAP_SELECT] & 3);
  return latches[plane];
}

// The byte that plane `plane` receives from a CPU write of `value`, in the current write mode.
uint8_t VgaAdapter::latch_result(int plane, uint8_t value) const {
  uint8_t mode = graphics[reg::GC_MODE] & reg::GC_MODE_WRITE_MODE;
  uint8_t bit_mask = graphics[reg::GC_BIT_MASK];
  uint8_t latch = latches[plane];
  uint8_t set_reset = (graphics[reg::GC_SET_RESET] >> plane & 1) ? 0xFF : 0x00;
  uint8_t data;
  switch (mode) {
    case 1: return latch;
    case 2: data = (value >> plane & 1) ? 0xFF : 0x00; break;
    case 3: {
      bit_mask &= rotate_right(value, graphics[reg::GC_DATA_ROTATE] & reg::GC_ROTATE_COUNT);
      data = set_reset;
      break;
    }
    default: {
      data = rotate_right(value, graphics[reg::GC_DATA_ROTATE] & reg::GC_ROTATE_COUNT);
      if (graphics[reg::GC_ENABLE_SET_RESET] >> plane & 1) data = set_reset;
      break;
    }
  }
  switch (graphics[reg::GC_DATA_ROTATE] >> reg::GC_ROTATE_FUNCTION_SHIFT & reg::GC_ROTATE_FUNCTION) {
    case 1: data &= latch; break;
    case 2: data |= latch; break;
    case 3: data ^= latch; break;
    default: break;
  }
  return static_cast<uint8_t>((data & bit_mask) | (latch & ~bit_mask));
}

void VgaAdapter::write_memory(uint16_t offset, uint8_t value) {
  uint8_t map_mask = sequencer[reg::SEQ_MAP_MASK];
  if (chain4()) {
    int plane = offset & 3;
    if (map_mask >> plane & 1) planes[plane][offset & ~3u] = latch_result(plane, value);
    return;
  }
  for (int p = 0; p < 4; ++p) {
    if (map_mask >> p & 1) planes[p][offset] = latch_result(p, value);
  }
}

// True when a write stores the CPU byte unchanged into the enabled planes: the case the row
// operations can do with block moves.
bool VgaAdapter::simple_write_path() const {
  constexpr uint8_t rotate_and_function = reg::GC_ROTATE_COUNT | reg::GC_ROTATE_FUNCTION
                                                                     << reg::GC_ROTATE_FUNCTION_SHIFT;
  return !chain4() && (graphics[reg::GC_MODE] & reg::GC_MODE_WRITE_MODE) == 0 && graphics[reg::GC_BIT_MASK] == 0xFF &&
         (graphics[reg::GC_DATA_ROTATE] & rotate_and_function) == 0 &&
         (graphics[reg::GC_ENABLE_SET_RESET] & reg::PLANE_BITS) == 0;
}

void VgaAdapter::write_memory_row(uint16_t offset, const uint8_t* source, size_t count) {
  if (simple_write_path() && offset + count <= PLANE_SIZE) {
    uint8_t map_mask = sequencer[reg::SEQ_MAP_MASK];
    for (int p = 0; p < 4; ++p) {
      if (map_mask >> p & 1) std::memcpy(&planes[p][offset], source, count);
    }
    return;
  }
  for (size_t i = 0; i < count; ++i) write_memory(static_cast<uint16_t>(offset + i), source[i]);
}

void VgaAdapter::write_memory_row_masked(uint16_t offset, const uint8_t* source, size_t count) {
  if (simple_write_path() && offset + count <= PLANE_SIZE) {
    uint8_t map_mask = sequencer[reg::SEQ_MAP_MASK];
    for (int p = 0; p < 4; ++p) {
      if (!(map_mask >> p & 1)) continue;
      store_nonzero_bytes(&planes[p][offset], source, count);
    }
    return;
  }
  for (size_t i = 0; i < count; ++i) {
    if (source[i]) write_memory(static_cast<uint16_t>(offset + i), source[i]);
  }
}

void VgaAdapter::fill_memory_row(uint16_t offset, uint8_t value, size_t count) {
  if (simple_write_path() && offset + count <= PLANE_SIZE) {
    uint8_t map_mask = sequencer[reg::SEQ_MAP_MASK];
    for (int p = 0; p < 4; ++p) {
      if (map_mask >> p & 1) std::memset(&planes[p][offset], value, count);
    }
    return;
  }
  for (size_t i = 0; i < count; ++i) write_memory(static_cast<uint16_t>(offset + i), value);
}

void VgaAdapter::read_memory_row(uint16_t offset, uint8_t* destination, size_t count) {
  bool plain = !chain4() && !(graphics[reg::GC_MODE] & reg::GC_MODE_READ_MODE_1);
  if (plain && count > 0 && offset + count <= PLANE_SIZE) {
    std::memcpy(destination, &planes[graphics[reg::GC_READ_MAP_SELECT] & 3][offset], count);
    uint16_t last = static_cast<uint16_t>(offset + count - 1);
    for (int p = 0; p < 4; ++p) latches[p] = planes[p][last];
    return;
  }
  for (size_t i = 0; i < count; ++i) destination[i] = read_memory(static_cast<uint16_t>(offset + i));
}

void VgaAdapter::copy_memory_row(uint16_t destination, uint16_t source, size_t count) {
  // The latch copy (Bit Mask 0, write mode 0 or 1) moves all enabled planes at once; done with
  // block moves when the ranges do not overlap in a way the ascending byte loop would see.
  const uint8_t write_mode = graphics[reg::GC_MODE] & reg::GC_MODE_WRITE_MODE;
  bool latch_copy = !chain4() && (write_mode == 1 || (write_mode == 0 && graphics[reg::GC_BIT_MASK] == 0));
  bool in_window = source + count <= PLANE_SIZE && destination + count <= PLANE_SIZE;
  bool safe_overlap = destination <= source || destination >= source + count;
  if (latch_copy && count > 0 && in_window && safe_overlap && !(graphics[reg::GC_MODE] & reg::GC_MODE_READ_MODE_1)) {
    uint8_t map_mask = sequencer[reg::SEQ_MAP_MASK];
    for (int p = 0; p < 4; ++p) {
      if (map_mask >> p & 1) std::memmove(&planes[p][destination], &planes[p][source], count);
    }
    uint16_t last = static_cast<uint16_t>(source + count - 1);
    for (int p = 0; p < 4; ++p) latches[p] = planes[p][last];
    return;
  }
  for (size_t i = 0; i < count; ++i) {
    uint8_t value = read_memory(static_cast<uint16_t>(source + i));
    write_memory(static_cast<uint16_t>(destination + i), value);
  }
}

// ---- Beam timing -----------------------------------------------------------------------------

void VgaAdapter::refresh_timing(const TimingSource& source) const {
  Timing t{};
  t.dot_clock_hz =
      (misc_output >> reg::MISC_CLOCK_SELECT_SHIFT & reg::MISC_CLOCK_SELECT) == 1 ? DOT_CLOCK_28MHZ : DOT_CLOCK_25MHZ;
  t.dots_per_char = (sequencer[reg::SEQ_CLOCKING_MODE] & reg::SEQ_CLOCKING_8_DOTS) ? 8 : 9;
  t.h_total_chars = crtc[reg::CRTC_H_TOTAL] + 5;
  t.h_display_chars = crtc[reg::CRTC_H_DISPLAY_END] + 1;
  uint8_t overflow = crtc[reg::CRTC_OVERFLOW];
  auto ten_bits = [overflow](uint8_t low, int bit8, int bit9) {
    return low | (overflow >> bit8 & 1) << 8 | (overflow >> bit9 & 1) << 9;
  };
  t.v_total_lines = ten_bits(crtc[reg::CRTC_V_TOTAL], 0, 5) + 2;
  t.v_display_lines = ten_bits(crtc[reg::CRTC_V_DISPLAY_END], 1, 6) + 1;
  t.v_retrace_start = ten_bits(crtc[reg::CRTC_V_RETRACE_START], 2, 7);
  // The retrace ends at the first line after its start whose low four bits match.
  int end_low = crtc[reg::CRTC_V_RETRACE_END] & reg::CRTC_RETRACE_END_LINE;
  t.v_retrace_end = t.v_retrace_start + 1;
  while ((t.v_retrace_end & reg::CRTC_RETRACE_END_LINE) != end_low) ++t.v_retrace_end;
  t.h_display_chars = std::min(t.h_display_chars, t.h_total_chars);
  timing_ = t;
  timing_source_ = source;
  timing_known_ = true;
  ++timing_serial_;
}

namespace {

// The status on line `line` of a frame, in the line's display part or after it.
uint8_t status_on_line(const VgaAdapter::Timing& t, int line, bool in_display_part) {
  // A retrace that starts near the end of the frame may run on into the next one; one that
  // starts past the last line never comes.
  bool in_retrace = (line >= t.v_retrace_start && line < t.v_retrace_end) ||
                    (t.v_retrace_start < t.v_total_lines && line + t.v_total_lines < t.v_retrace_end);
  bool display_off = line >= t.v_display_lines || !in_display_part;
  return static_cast<uint8_t>((display_off ? reg::STATUS_DISPLAY_OFF : 0) | (in_retrace ? reg::STATUS_V_RETRACE : 0));
}

}  // namespace

Nanos VgaAdapter::next_status_change(Nanos now) const {
  if (!in_status_span(now)) find_status_span(now);
  if (status_steady_) {
    // A poll waits a frame at a time, from wherever it is.
    const Timing& t = timing();
    return time_of_dot(dot_at(now, t.dot_clock_hz) + t.dots_per_frame(), t.dot_clock_hz);
  }
  return status_until_;
}

void VgaAdapter::find_status_span(Nanos now) const {
  const Timing& t = timing();
  const int64_t per_line = t.dots_per_line();
  const int64_t display_end = int64_t(t.h_display_chars) * t.dots_per_char;  // at most per_line
  int64_t dot, column;
  int line;
  if (status_serial_ == timing_serial_ && !status_steady_ && now == status_until_) {
    // A poll that waited for the last change asks at its very moment: the beam is at the
    // edge found then.
    dot = status_edge_dot_;
    column = status_edge_column_;
    line = status_edge_line_;
  } else {
    dot = dot_at(now, t.dot_clock_hz);
    column = dot % per_line;
    line = static_cast<int>(dot / per_line % t.v_total_lines);
  }
  const uint8_t current = status_on_line(t, line, column < display_end);
  status_ = current;
  status_from_ = now;
  status_serial_ = timing_serial_;
  auto changes_at = [&](int64_t edge, int edge_line, int64_t edge_column) {
    status_until_ = time_of_dot(edge, t.dot_clock_hz);
    status_steady_ = false;
    status_edge_dot_ = edge;
    status_edge_line_ = edge_line;
    status_edge_column_ = edge_column;
  };
  // The status can only change where a line's display part ends or the next line starts.
  // Registers can describe a beam whose status never changes (no blanking, no retrace); a poll
  // then waits a whole frame at a time, as it would spin for ever on the card.
  int64_t line_start = dot - column;
  for (int lines = 0; lines <= t.v_total_lines; ++lines) {
    if (line_start + display_end > dot && display_end < per_line && status_on_line(t, line, false) != current) {
      return changes_at(line_start + display_end, line, display_end);
    }
    line_start += per_line;
    line = line + 1 == t.v_total_lines ? 0 : line + 1;
    if (status_on_line(t, line, true) != current) return changes_at(line_start, line, 0);
  }
  status_until_ = std::numeric_limits<Nanos>::max();
  status_steady_ = true;
}

Nanos VgaAdapter::next_retrace_start(Nanos now) const {
  const Timing& t = timing();
  int64_t dot = dot_at(now, t.dot_clock_hz);
  int64_t frame_start = dot - dot % t.dots_per_frame();
  int64_t start = frame_start + int64_t(t.v_retrace_start % t.v_total_lines) * t.dots_per_line();
  Nanos when = time_of_dot(start, t.dot_clock_hz);
  while (when <= now) {
    start += t.dots_per_frame();
    when = time_of_dot(start, t.dot_clock_hz);
  }
  return when;
}

Nanos VgaAdapter::next_frame_top(Nanos now) const {
  const Timing& t = timing();
  int64_t dot = dot_at(now, t.dot_clock_hz);
  return time_of_dot(dot - dot % t.dots_per_frame() + t.dots_per_frame(), t.dot_clock_hz);
}

void VgaAdapter::on_retrace_start() { latched_start_address = start_address(); }

bool VgaAdapter::in_graphics_mode() const { return attribute[reg::ATTR_MODE_CONTROL] & reg::ATTR_MODE_GRAPHICS; }

}  // namespace pc
