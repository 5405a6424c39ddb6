// Archive lookup: read the member table anew on every call and hand back a stream positioned
// at the member, so several members can be open at once on separate streams.
#include "screens/WAD.h"

#include <cstdlib>
#include <cstring>

static int16_t get16(const unsigned char* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }

static int32_t get32(const unsigned char* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// Decodes record k of a member table as read from the file.
static member_tag read_member_tag(const unsigned char* table, int k) {
  const unsigned char* record = table + static_cast<long>(k) * MEMBER_TAG_SIZE;
  member_tag tag;
  memcpy(tag.filename, record, sizeof tag.filename);
  tag.offset = get32(record + 16);
  return tag;
}

// Bytes in the stream, or -1 when its size cannot be told.
static long stream_size(FILE* wad) {
  if (fseek(wad, 0, SEEK_END) != 0) return -1;
  long size = ftell(wad);
  if (fseek(wad, WAD_HEADER_SIZE, SEEK_SET) != 0) return -1;
  return size;
}

FILE* wopen(const char* wadname, const char* filename) {
  // A stored name has at most 15 characters, so a longer request can match nothing.
  char upfilename[16];
  size_t length = strnlen(filename, sizeof upfilename);
  if (length >= sizeof upfilename) return nullptr;
  for (size_t i = 0; i <= length; ++i) {
    char c = filename[i];
    upfilename[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }

  // The archive is only ever read, so a read-only installed copy must do.
  FILE* wad = fopen(wadname, "rb");
  if (wad == nullptr) return nullptr;

  unsigned char header_bytes[WAD_HEADER_SIZE];
  if (fread(header_bytes, 1, sizeof header_bytes, wad) != sizeof header_bytes) {
    fclose(wad);
    return nullptr;
  }
  WAD header;
  header.id = get16(header_bytes);
  header.files = get16(header_bytes + 2);

  // A table that the file cannot hold is refused before anything is allocated for it.
  long table_size = static_cast<long>(header.files) * MEMBER_TAG_SIZE;
  long file_size = stream_size(wad);
  if (header.files <= 0 || file_size < 0 || WAD_HEADER_SIZE + table_size > file_size) {
    fclose(wad);
    return nullptr;
  }

  unsigned char* members = static_cast<unsigned char*>(malloc(table_size));
  if (members == nullptr) {
    fclose(wad);
    return nullptr;
  }
  if (fread(members, MEMBER_TAG_SIZE, header.files, wad) != static_cast<size_t>(header.files)) {
    free(members);
    fclose(wad);
    return nullptr;
  }

  // First match in table order wins. The stored name is compared as it is, so a record kept in
  // lower case is never found; one without a terminator in its 16 bytes matches nothing.
  for (int k = 0; k < header.files; ++k) {
    member_tag tag = read_member_tag(members, k);
    if (strncmp(upfilename, tag.filename, sizeof tag.filename) == 0) {
      free(members);
      if (tag.offset < 0 || fseek(wad, tag.offset, SEEK_SET) != 0) {
        fclose(wad);
        return nullptr;
      }
      return wad;
    }
  }

  free(members);
  fclose(wad);
  return nullptr;
}
