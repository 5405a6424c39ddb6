// Writes the archive fuzzer's seeds into a folder: a few small archives made here, with members
// of every kind the game reads and PCX pictures that use runs, literals, padding and a palette
// block; the archive the build made, as it is; and that archive damaged in the ways a file can
// go wrong: cut short in its table and in every member, every member missing in turn, every
// sprite set counting one image more or less than it holds or a negative number, member offsets
// past the end, and board pictures with impossible sizes or damaged lines.
//
// Usage: make_seeds DIR ARCHIVE
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

using Bytes = std::vector<uint8_t>;

static void put16(Bytes& b, int v) {
  b.push_back(v & 0xFF);
  b.push_back((v >> 8) & 0xFF);
}

static void set16(Bytes& b, size_t at, int v) {
  b[at] = v & 0xFF;
  b[at + 1] = (v >> 8) & 0xFF;
}

static void set32(Bytes& b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + k] = (v >> (8 * k)) & 0xFF;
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

// A member record of the table: where it lies in the file, its name, and where its data runs.
struct Record {
  size_t at;
  std::string name;
  size_t begin, end;
};

// The records of a well-formed archive; a member runs from its offset to the next one's.
static std::vector<Record> records_of(const Bytes& file) {
  std::vector<Record> records;
  int files = file[2] | file[3] << 8;
  for (int k = 0; k < files; ++k) {
    size_t at = 4 + 20 * static_cast<size_t>(k);
    std::string name(reinterpret_cast<const char*>(&file[at]), 16);
    name.resize(std::min(name.find('\0'), name.size()));
    // The name becomes part of seed file names: only letters, digits and dots stay.
    for (char& c : name) {
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.') c = '_';
    }
    size_t offset = file[at + 16] | file[at + 17] << 8 | file[at + 18] << 16 | size_t(file[at + 19]) << 24;
    records.push_back({at, name, offset, file.size()});
  }
  for (Record& r : records) {
    for (const Record& other : records) {
      if (other.begin > r.begin) r.end = std::min(r.end, other.begin);
    }
  }
  return records;
}

static bool ends_with(const std::string& name, const std::string& suffix) {
  return name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_seeds DIR ARCHIVE\n");
    return 2;
  }
  const std::string dir = argv[1];
  std::vector<std::pair<std::string, Bytes>> seeds;

  // 8 x 2 picture, lines of 10 bytes: a run, a literal 0xC0, a run over the line end, padding.
  Bytes lines = {0xC3, 0x05, 0xC0, 0xC1, 0xC8, 0xC8, 0x07, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x00, 0x00};
  Bytes small_pcx = pcx(8, 2, 10, lines, true);
  Bytes sprites = {2, 0};
  sprites.resize(2 + 2 * 400, 3);
  Bytes palette(768, 21);
  seeds.emplace_back("small-0", archive({{"FORGAME1.PCX", small_pcx}, {"MOUSE.DAT", sprites}, {"TITLE.PAL", palette}}));
  seeds.emplace_back("small-1",
                     archive({{"FORGAME6.PCX", pcx(4, 3, 4, {0xCC, 0x09}, false)}, {"FORGAME6.PCX", small_pcx}}));
  seeds.emplace_back("small-2", archive({{"CHECKER4.DAT", {8, 0, 1, 2, 3}}, {"forgame1.pcx", small_pcx}}));

  std::ifstream in(argv[2], std::ios::binary);
  const Bytes real((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (real.size() < 4) {
    std::fprintf(stderr, "make_seeds: %s is no archive\n", argv[2]);
    return 1;
  }
  const std::vector<Record> records = records_of(real);
  seeds.emplace_back("real", real);
  auto damaged = [&](const std::string& name, auto damage) {
    Bytes b = real;
    damage(b);
    seeds.emplace_back(name, b);
  };
  damaged("cut-in-header", [](Bytes& b) { b.resize(3); });
  damaged("cut-in-table", [&](Bytes& b) { b.resize(4 + 20 * records.size() / 2); });
  for (const Record& r : records) {
    damaged("cut-in-" + r.name, [&](Bytes& b) { b.resize((r.begin + r.end) / 2); });
    damaged("missing-" + r.name, [&](Bytes& b) { b[r.at] = 'Z'; });
    if (ends_with(r.name, ".DAT")) {
      int count = real[r.begin] | real[r.begin + 1] << 8;
      damaged("count-over-" + r.name, [&](Bytes& b) { set16(b, r.begin, count + 1); });
      damaged("count-under-" + r.name, [&](Bytes& b) { set16(b, r.begin, count - 1); });
      damaged("count-negative-" + r.name, [&](Bytes& b) { set16(b, r.begin, 0xFFFF); });
    }
    if (ends_with(r.name, ".PCX")) {
      // Header fields: xmax at 8, ymax at 10, bytes per line at 66.
      damaged("wide-" + r.name, [&](Bytes& b) {
        set16(b, r.begin + 8, 299);
        set16(b, r.begin + 66, 300);
      });
      damaged("tall-" + r.name, [&](Bytes& b) { set16(b, r.begin + 10, 299); });
      damaged("huge-" + r.name, [&](Bytes& b) { set16(b, r.begin + 8, 0x7FFF); });
      damaged("short-lines-" + r.name, [&](Bytes& b) { set16(b, r.begin + 66, 1); });
      damaged("long-runs-" + r.name, [&](Bytes& b) { std::fill(b.begin() + r.begin + 128, b.begin() + r.end, 0xFF); });
    }
  }
  damaged("offset-past-end", [&](Bytes& b) { set32(b, records.back().at + 16, real.size() + 100); });
  damaged("offset-negative", [&](Bytes& b) { set32(b, records.front().at + 16, 0x80000000u); });

  for (const auto& [name, bytes] : seeds) {
    std::string path = dir + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
      std::fprintf(stderr, "make_seeds: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
