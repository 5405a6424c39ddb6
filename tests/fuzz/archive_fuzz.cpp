// Fuzzes reading the game's archive: the member lookup, both PCX decoders and the sprite
// members' layout (a 16-bit count, then fixed-size images), on archives made of arbitrary bytes.
//
// draw_pcx draws through the pixel routine defined here, which stops the run if a pixel would
// land outside the logical line or the 64 KB video memory window.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "modex/XPOINT.h"
#include "screens/PCX.h"
#include "screens/WAD.h"

// The graphics layer's screen geometry, as the game's 320-pixel-wide mode sets it.
int32_t ScrnLogicalPixelWidth = 320;
int32_t ScrnLogicalByteWidth = 80;

void x_put_pix(xScreenCoord_t x, xScreenCoord_t y, xPageHandle_t pageOffset, xColor_t) {
  long address = pageOffset + static_cast<long>(y) * ScrnLogicalByteWidth + x / 4;
  if (x < 0 || y < 0 || x >= ScrnLogicalPixelWidth || address >= 0x10000) {
    std::fprintf(stderr, "pixel (%d, %d) on page %d lies outside video memory\n", x, y, pageOffset);
    std::abort();
  }
}

namespace {

// The archive under test lives in a file of its own, removed when the fuzzer exits.
struct ArchiveFile {
  std::string path = "/tmp/velkaran_fuzz_" + std::to_string(getpid()) + ".dat";
  ~ArchiveFile() { std::remove(path.c_str()); }
};

const std::string& archive_path() {
  static const ArchiveFile file;
  return file.path;
}

// Reads a member as the game's loader does; at most `limit` images, like its fixed counts.
void read_sprites(const char* name, long image_size, int limit) {
  FILE* f = wopen(archive_path().c_str(), name);
  if (f == nullptr) return;
  unsigned char count_bytes[2];
  if (std::fread(count_bytes, 1, 2, f) == 2) {
    int count = static_cast<int16_t>(count_bytes[0] | count_bytes[1] << 8);
    if (count > limit) count = limit;
    static unsigned char tile[2 + 1600];
    for (int k = 0; k < count; ++k)
      if (std::fread(tile + 2, 1, image_size, f) != static_cast<size_t>(image_size)) break;
  }
  std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = std::fopen(archive_path().c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  const char* path = archive_path().c_str();

  for (const char* name : {"title.pal", "CHESS.PAL", "Chess3d.pal"}) {
    FILE* m = wopen(path, name);
    if (m == nullptr) continue;
    unsigned char palette[768];
    if (std::fread(palette, 1, sizeof palette, m) != sizeof palette) palette[0] = 0;
    std::fclose(m);
  }
  read_sprites("titlpict.dat", 1600, 48);
  read_sprites("checker4.dat", 1600, 8);
  read_sprites("mouse.dat", 400, 3);
  for (const char* name : {"forgame1.pcx", "forgame6.pcx"}) {
    std::free(PCXtoPBM(path, name));
    draw_pcx(path, name, 0);
    draw_pcx(path, name, 0xC000);
  }
  if (wopen(path, "A-NAME-OF-SIXTEEN") != nullptr) std::abort();
  return 0;
}
