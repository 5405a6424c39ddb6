// The graphics layer's drawing routines, per call, on the model of the PC in the unchained
// 320-pixel-wide mode.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "modex/XLINE.h"
#include "modex/XPBITMAP.h"
#include "modex/XRECT.h"
#include "modex/XTEXT.h"
#include "platform/pc/machine.h"

namespace {

// A machine in mode 0x13 made unchained, 80 bytes a line, all planes enabled.
struct UnchainedScreen {
  pc::Machine machine;
  pc::MachineScope scope{machine};
  UnchainedScreen() {
    REGS r{};
    r.h.al = 0x13;
    int86(0x10, &r, &r);
    outpw(0x3C4, 0x0604);
    outpw(0x3C4, 0x0F02);
    // At four pixels per byte address, one in each plane, a 320-pixel line takes 320 / 4 = 80
    // bytes.
    ScrnLogicalByteWidth = 80;
  }
};

// A 40 x 40 sprite: a disc of colours on a transparent (0) background.
std::vector<unsigned char> Sprite() {
  std::vector<unsigned char> pbm(2 + 40 * 40);
  // The header holds the width in bytes per plane (40 / 4 = 10), then the height.
  pbm[0] = 10;
  pbm[1] = 40;
  for (int r = 0; r < 40; ++r) {
    for (int j = 0; j < 40; ++j) {
      int dx = j - 20, dy = r - 20;
      // Columns are stored plane by plane, each plane 10 x 40 = 400 bytes. For example, column 6
      // of row 3 lands in plane 2 at 2 + 800 + 30 + 1 = 833.
      pbm[2 + (j % 4) * 400 + r * 10 + j / 4] =
          dx * dx + dy * dy < 400 ? static_cast<unsigned char>(1 + (j + r) % 200) : 0;
    }
  }
  return pbm;
}

void BM_PutPbm40x40(benchmark::State& state) {
  UnchainedScreen screen;
  std::vector<unsigned char> sprite = Sprite();
  int x = 0;
  for (auto _ : state) {
    // x runs 5 to 12 and repeats, so the sprite starts at every one of the four plane alignments.
    x_put_pbm(5 + (x++ & 7), 100, 22400, sprite.data());
  }
}
BENCHMARK(BM_PutPbm40x40);

void BM_PutMaskedPbm40x40(benchmark::State& state) {
  UnchainedScreen screen;
  std::vector<unsigned char> sprite = Sprite();
  int x = 0;
  for (auto _ : state) {
    x_put_masked_pbm(5 + (x++ & 7), 100, 22400, sprite.data());
  }
}
BENCHMARK(BM_PutMaskedPbm40x40);

void BM_RectFillWholePage(benchmark::State& state) {
  UnchainedScreen screen;
  for (auto _ : state) {
    x_rect_fill(0, 0, 319, 239, 22400, 7);
  }
}
BENCHMARK(BM_RectFillWholePage);

void BM_RectFillBoardClear(benchmark::State& state) {
  UnchainedScreen screen;
  for (auto _ : state) {
    x_rect_fill(0, 5, 325, 245, 22400, 0);
  }
}
BENCHMARK(BM_RectFillBoardClear);

void BM_LineRandom(benchmark::State& state) {
  UnchainedScreen screen;
  std::mt19937 random(7);
  std::vector<int> ends(4 * 1024);
  // Each pair is a point (x below 320, y below 240); two consecutive points make one line.
  for (size_t i = 0; i < ends.size(); i += 2) {
    ends[i] = int(random() % 320);
    ends[i + 1] = int(random() % 240);
  }
  size_t i = 0;
  for (auto _ : state) {
    x_line(ends[i], ends[i + 1], ends[i + 2], ends[i + 3], 9, 22400);
    // The size is a multiple of 4, so i + 3 stays in range and 4096 entries give 1024 lines before
    // repeating.
    i = (i + 4) % ends.size();
  }
}
BENCHMARK(BM_LineRandom);

void BM_CharPut8x8(benchmark::State& state) {
  UnchainedScreen screen;
  x_text_init();
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(x_char_put(static_cast<char>('A' + (i & 15)), 8 + (i & 3), 10, 22400, 15));
    ++i;
  }
}
BENCHMARK(BM_CharPut8x8);

}  // namespace
