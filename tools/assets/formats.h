// The byte layouts of the archive and its members, as the game reads them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/art/image.h"

namespace assets {

using Bytes = std::vector<uint8_t>;

// 256 entries of red, green, blue, each 0-63.
Bytes palette_member(const art::Palette& palette);

// A 16-bit little-endian count, then each image's pixels row by row. All images must have the
// member's fixed size.
Bytes sprite_member(const std::vector<art::Indexed>& images);

// A ZSoft PCX picture of 256 colours: version 5, one plane of 8 bits, run-length encoded lines
// of an even number of bytes, and the palette (8-bit components) in the block at the end.
Bytes pcx_member(const art::Indexed& image, const art::Palette& palette);

struct Member {
  std::string name;  // at most 15 characters; stored upper case
  Bytes data;
};

// Header (id, count), the table of 20-byte records, then the members in the given order.
Bytes archive(const std::vector<Member>& members);

}  // namespace assets
