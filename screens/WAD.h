// The resource archive: one file holding every palette, sprite set and picture of the game.
//
// Layout, all numbers little-endian: a 4-byte header (WAD), then `files` member records of
// 20 bytes (member_tag), then the members' bytes wherever the records say. A record stores no
// length; each member's own format tells how much to read.
#pragma once

#include <cstdint>
#include <cstdio>

struct WAD {
  int16_t id;     // not interpreted
  int16_t files;  // number of member records behind the header
};

struct member_tag {
  char filename[16];  // upper case, zero-terminated inside the 16 bytes
  int32_t offset;     // first byte of the member, from the start of the archive
};

// Sizes of the two records as stored in the file (the structs may be padded in memory).
constexpr long WAD_HEADER_SIZE = 4;
constexpr long MEMBER_TAG_SIZE = 20;

// Opens `wadname` and positions the returned stream at the first byte of the member `filename`
// (any letter case; stored names are upper case). The caller reads the member with ordinary
// stream reads and closes the stream. Null if the archive or the member cannot be found; on
// failure nothing stays open or allocated.
FILE* wopen(const char* wadname, const char* filename);
