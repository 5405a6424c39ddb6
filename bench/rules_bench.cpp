// Move generation and search speed.
//
// Perft counts every position from the opening to a depth with GameTreeNode::GenerateMoves,
// writing each one, the last ply included (no bulk counting): "positions/s" is that count over
// the CPU time. The same count with the plain grid generator of the tests gives the yardstick,
// and PerftGameOverPlain times both on the same tree and reports the ratio.
//
// SelectNextMove is timed at the game's four depths over a fixed set of middle-game positions
// (random games from the opening, 12 to 35 plies in): "us/move" is CPU microseconds per move.
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdint>
#include <vector>

#include "rules/rules.h"
#include "tests/support/reference_rules.h"

namespace {

constexpr int kBlack = 0;

double ThreadSeconds() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

void PerftGame(benchmark::State& state) {
  const int depth = int(state.range(0));
  std::vector<GameTreeNode> nodes(depth);
  const Board opening(start);
  uint64_t positions = 0;
  for (auto _ : state) {
    uint64_t n = reference::GamePerft(nodes.data(), opening, kBlack, depth);
    benchmark::DoNotOptimize(n);
    positions += n;
  }
  state.counters["positions"] = double(positions / state.iterations());
  state.counters["positions/s"] = benchmark::Counter(double(positions), benchmark::Counter::kIsRate);
}
BENCHMARK(PerftGame)->Arg(10)->Unit(benchmark::kMillisecond);

void PerftPlain(benchmark::State& state) {
  const int depth = int(state.range(0));
  const reference::Grid opening = reference::OpeningGrid();
  uint64_t positions = 0;
  for (auto _ : state) {
    uint64_t n = reference::ReferencePerft(opening, kBlack, depth);
    benchmark::DoNotOptimize(n);
    positions += n;
  }
  state.counters["positions"] = double(positions / state.iterations());
  state.counters["positions/s"] = benchmark::Counter(double(positions), benchmark::Counter::kIsRate);
}
BENCHMARK(PerftPlain)->Arg(10)->Unit(benchmark::kMillisecond);

// Both generators on the same tree in each iteration, each timed on the thread's CPU clock.
void PerftGameOverPlain(benchmark::State& state) {
  const int depth = int(state.range(0));
  std::vector<GameTreeNode> nodes(depth);
  const Board opening(start);
  const reference::Grid grid = reference::OpeningGrid();
  double game = 0, plain = 0;
  for (auto _ : state) {
    double t0 = ThreadSeconds();
    uint64_t a = reference::GamePerft(nodes.data(), opening, kBlack, depth);
    double t1 = ThreadSeconds();
    uint64_t b = reference::ReferencePerft(grid, kBlack, depth);
    double t2 = ThreadSeconds();
    if (a != b) state.SkipWithError("the generators disagree");
    game += t1 - t0;
    plain += t2 - t1;
  }
  state.counters["speedup"] = plain / game;
}
BENCHMARK(PerftGameOverPlain)->Arg(9)->Unit(benchmark::kMillisecond);

void SearchMiddleGame(benchmark::State& state) {
  const int depth = int(state.range(0));
  static const std::vector<reference::Position> positions = reference::MiddleGamePositions(60);
  GameTree tree(depth);
  uint64_t moves = 0;
  double seconds = 0;
  for (auto _ : state) {
    double t0 = ThreadSeconds();
    for (const reference::Position& p : positions) {
      Board board = p.board;
      tree.SelectNextMove(board, p.side);
      benchmark::DoNotOptimize(board);
    }
    seconds += ThreadSeconds() - t0;
    moves += positions.size();
  }
  state.counters["positions"] = double(positions.size());
  state.counters["us/move"] = seconds * 1e6 / double(moves);
}
BENCHMARK(SearchMiddleGame)->Arg(1)->Arg(2)->Arg(4)->Arg(6)->Unit(benchmark::kMicrosecond);

}  // namespace
