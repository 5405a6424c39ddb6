// Frames as PNG files: an 8-bit palette picture holding the frame's indexes, with the DAC's 256
// colours expanded to 8 bits a component. Reading one back gives the same indexes and
// colours, so pictures can be compared exactly. Full-colour pictures with coverage (the
// program's icons) are written too.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/pc/vga.h"

namespace pc {

// Writes `frame` to `path`. On a fault, returns false and sets `error`.
bool write_png(const std::string& path, const IndexedFrame& frame, std::string& error);

// Writes a full-colour picture with coverage: `rgba` holds 4 bytes a pixel, row by row, the
// colour not premultiplied. On a fault, returns false and sets `error`.
bool write_rgba_png(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
                    std::string& error);

// Reads a palette PNG written by write_png (or any 8-bit palette PNG with colours that are
// expansions of 6-bit values). On a fault, returns nothing and sets `error`.
std::optional<IndexedFrame> read_png(const std::string& path, std::string& error);

}  // namespace pc
