#include "tools/assets/formats.h"

#include <cctype>
#include <stdexcept>

namespace assets {

namespace {

void put16(Bytes& out, int v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

void put32(Bytes& out, uint32_t v) {
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
}

uint8_t widen(uint8_t six_bit) { return static_cast<uint8_t>((six_bit * 255 + 31) / 63); }

// One line: runs of up to 63 equal bytes as (0xC0 + count, value). A single byte below 0xC0 is
// stored as it is; anything from 0xC0 up goes as a run, since a bare 0xC0 reads as an empty
// run to most readers.
void encode_line(Bytes& out, const uint8_t* line, int length) {
  int x = 0;
  while (x < length) {
    int run = 1;
    while (x + run < length && run < 63 && line[x + run] == line[x]) ++run;
    if (run > 1 || line[x] >= 0xC0) out.push_back(static_cast<uint8_t>(0xC0 + run));
    out.push_back(line[x]);
    x += run;
  }
}

}  // namespace

Bytes palette_member(const art::Palette& palette) {
  Bytes out;
  for (const auto& entry : palette.rgb) out.insert(out.end(), entry, entry + 3);
  return out;
}

Bytes sprite_member(const std::vector<art::Indexed>& images) {
  Bytes out;
  put16(out, static_cast<int>(images.size()));
  for (const art::Indexed& image : images) out.insert(out.end(), image.px.begin(), image.px.end());
  return out;
}

Bytes pcx_member(const art::Indexed& image, const art::Palette& palette) {
  if (image.w < 1 || image.h < 1 || image.w > 0xFFFF || image.h > 0xFFFF)
    throw std::invalid_argument("picture size does not fit a PCX header");
  const int bytes_per_line = (image.w + 1) & ~1;
  Bytes out;
  out.push_back(10);  // manufacturer: ZSoft
  out.push_back(5);   // version: with a 256-colour palette
  out.push_back(1);   // encoding: run-length
  out.push_back(8);   // bits per pixel
  put16(out, 0);      // xmin
  put16(out, 0);      // ymin
  put16(out, image.w - 1);
  put16(out, image.h - 1);
  put16(out, 72);  // resolution, dots per inch
  put16(out, 72);
  for (int k = 0; k < 16; ++k)  // the 16-colour palette: the first 16 entries
    for (int c = 0; c < 3; ++c) out.push_back(widen(palette.rgb[k][c]));
  out.push_back(0);  // reserved
  out.push_back(1);  // colour planes
  put16(out, bytes_per_line);
  put16(out, 1);  // palette type: colour
  out.resize(128, 0);

  Bytes line(bytes_per_line, 0);
  for (int y = 0; y < image.h; ++y) {
    for (int x = 0; x < image.w; ++x) line[x] = image.at(x, y);
    encode_line(out, line.data(), bytes_per_line);
  }

  out.push_back(0x0C);
  for (const auto& entry : palette.rgb)
    for (int c = 0; c < 3; ++c) out.push_back(widen(entry[c]));
  return out;
}

Bytes archive(const std::vector<Member>& members) {
  const uint32_t table_end = 4 + 20 * static_cast<uint32_t>(members.size());
  Bytes out;
  put16(out, 0);  // id
  put16(out, static_cast<int>(members.size()));
  uint32_t offset = table_end;
  for (const Member& m : members) {
    if (m.name.empty() || m.name.size() > 15) throw std::invalid_argument("member name must have 1-15 characters");
    for (size_t k = 0; k < 16; ++k)
      out.push_back(k < m.name.size() ? static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(m.name[k]))) : 0);
    put32(out, offset);
    offset += static_cast<uint32_t>(m.data.size());
  }
  for (const Member& m : members) out.insert(out.end(), m.data.begin(), m.data.end());
  return out;
}

}  // namespace assets
