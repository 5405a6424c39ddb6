// The VGA model's hot paths: making the picture of one frame, and a frame loop that flips pages
// as fast as the virtual clock lets it.
#include <benchmark/benchmark.h>

#include "modex/xmain.h"
#include "platform/pc/machine.h"

namespace {

// Mode 1 with two 280-line pages, both full of a pattern, the second shown from (5, 5).
void game_screen(pc::Machine& machine) {
  x_set_mode(1, 320);
  x_set_doublebuffer(280);
  for (int p = 0; p < 4; ++p) {
    for (size_t o = 0; o < pc::PLANE_SIZE; ++o) machine.vga().planes[p][o] = static_cast<uint8_t>(o * 13 + p);
  }
  x_page_flip(5, 5);
}

void BM_ScanOut320x240(benchmark::State& state) {
  pc::Machine machine;
  pc::MachineScope scope(machine);
  game_screen(machine);
  pc::IndexedFrame frame;
  for (auto _ : state) {
    machine.vga().scan_out(frame);
    benchmark::DoNotOptimize(frame.pixels.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScanOut320x240);

void BM_ScanOut320x240NewFrame(benchmark::State& state) {
  pc::Machine machine;
  pc::MachineScope scope(machine);
  game_screen(machine);
  for (auto _ : state) {
    pc::IndexedFrame frame = machine.vga().scan_out();
    benchmark::DoNotOptimize(frame.pixels.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScanOut320x240NewFrame);

void BM_ScanOutSplitScreen(benchmark::State& state) {
  pc::Machine machine;
  pc::MachineScope scope(machine);
  x_set_mode(1, 320);
  x_set_splitscreen(200);
  x_set_start_addr(3, 7);
  pc::IndexedFrame frame;
  for (auto _ : state) {
    machine.vga().scan_out(frame);
    benchmark::DoNotOptimize(frame.pixels.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScanOutSplitScreen);

void BM_ScanOutMode13h(benchmark::State& state) {
  pc::Machine machine;
  pc::MachineScope scope(machine);
  REGS r{};
  r.h.al = 0x13;
  int86(0x10, &r, &r);
  pc::IndexedFrame frame;
  for (auto _ : state) {
    machine.vga().scan_out(frame);
    benchmark::DoNotOptimize(frame.pixels.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScanOutMode13h);

// Frames per second of CPU time when a program only flips pages: the cost of the polls the
// machine turns into clock jumps. Items are frames.
void BM_PageFlipVirtualClock(benchmark::State& state) {
  pc::Machine machine;
  pc::MachineScope scope(machine);
  x_set_mode(1, 320);
  x_set_doublebuffer(280);
  uint64_t first = machine.frame();
  for (auto _ : state) x_page_flip(5, 5);
  state.SetItemsProcessed(static_cast<int64_t>(machine.frame() - first));
}
BENCHMARK(BM_PageFlipVirtualClock);

void BM_WaitVsyncVirtualClock(benchmark::State& state) {
  pc::Machine machine;
  pc::MachineScope scope(machine);
  x_set_mode(1, 320);
  uint64_t first = machine.frame();
  for (auto _ : state) x_wait_vsync();
  state.SetItemsProcessed(static_cast<int64_t>(machine.frame() - first));
}
BENCHMARK(BM_WaitVsyncVirtualClock);

void BM_ClearVideoMemory(benchmark::State& state) {
  pc::Machine machine;
  pc::MachineScope scope(machine);
  x_set_mode(1, 320);
  for (auto _ : state) ClearVideoMemory();
}
BENCHMARK(BM_ClearVideoMemory);

}  // namespace
