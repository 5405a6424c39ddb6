// Writes a few small archives for the fuzzer to start from: members of every kind the game
// reads, with PCX pictures that use runs, literals, padding and a palette block.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

static void put16(Bytes& b, int v) {
  b.push_back(v & 0xFF);
  b.push_back((v >> 8) & 0xFF);
}

static Bytes pcx(int width, int height, int bytes_per_line, const Bytes& encoded, bool palette_block) {
  Bytes b = {10, 5, 1, 8};
  put16(b, 0);
  put16(b, 0);
  put16(b, width - 1);
  put16(b, height - 1);
  b.resize(65, 0);
  b.push_back(1);
  put16(b, bytes_per_line);
  b.resize(128, 0);
  b.insert(b.end(), encoded.begin(), encoded.end());
  if (palette_block) {
    b.push_back(0x0C);
    for (int k = 0; k < 768; ++k) b.push_back(k & 0xFF);
  }
  return b;
}

static Bytes archive(const std::vector<std::pair<std::string, Bytes>>& members) {
  Bytes b;
  put16(b, 0);
  put16(b, static_cast<int>(members.size()));
  uint32_t offset = 4 + 20 * members.size();
  for (const auto& [name, data] : members) {
    for (size_t k = 0; k < 16; ++k) b.push_back(k < name.size() ? name[k] : 0);
    for (int k = 0; k < 4; ++k) b.push_back((offset >> (8 * k)) & 0xFF);
    offset += data.size();
  }
  for (const auto& m : members) b.insert(b.end(), m.second.begin(), m.second.end());
  return b;
}

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::string dir = argv[1];
  // 8 x 2 picture, lines of 10 bytes: a run, a literal 0xC0, a run over the line end, padding.
  Bytes lines = {0xC3, 0x05, 0xC0, 0xC1, 0xC8, 0xC8, 0x07, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x00, 0x00};
  Bytes small_pcx = pcx(8, 2, 10, lines, true);
  Bytes sprites = {2, 0};
  sprites.resize(2 + 2 * 400, 3);
  Bytes palette(768, 21);
  const std::vector<std::pair<std::string, Bytes>> seeds[] = {
      {{"FORGAME1.PCX", small_pcx}, {"MOUSE.DAT", sprites}, {"TITLE.PAL", palette}},
      {{"FORGAME6.PCX", pcx(4, 3, 4, {0xCC, 0x09}, false)}, {"FORGAME6.PCX", small_pcx}},
      {{"CHECKER4.DAT", {8, 0, 1, 2, 3}}, {"forgame1.pcx", small_pcx}},
  };
  int n = 0;
  for (const auto& members : seeds) {
    Bytes b = archive(members);
    std::string path = dir + "/seed" + std::to_string(n++);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || std::fwrite(b.data(), 1, b.size(), f) != b.size() || std::fclose(f) != 0) return 1;
  }
  return 0;
}
