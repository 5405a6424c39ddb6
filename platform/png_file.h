// Frames as PNG files: an 8-bit palette picture holding the frame's indexes, with the DAC's 256
// colours expanded to 8 bits a component. Reading one back gives the same indexes and
// colours, so pictures can be compared exactly.
#pragma once

#include <optional>
#include <string>

#include "platform/vga.h"

namespace pc {

// Writes `frame` to `path`. On a fault, returns false and sets `error`.
bool write_png(const std::string& path, const IndexedFrame& frame, std::string& error);

// Reads a palette PNG written by write_png (or any 8-bit palette PNG with colours that are
// expansions of 6-bit values). On a fault, returns nothing and sets `error`.
std::optional<IndexedFrame> read_png(const std::string& path, std::string& error);

}  // namespace pc
