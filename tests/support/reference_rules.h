// A second, deliberately plain implementation of the game's rules and search, for tests and
// benchmarks to hold the real ones against. It works on an 8 x 8 grid of characters with
// row and column steps, not on square-number offsets or bitmaps, so the geometry is derived
// again from the board picture rather than shared with rules/.
//
// Also here: perft counters over both generators, and a fixed set of middle-game positions.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "rules/rules.h"

namespace reference {

// ---- Grid and square numbers -----------------------------------------------------------------

// '.' empty, 'r' red man, 'R' red king, 'b' black man, 'B' black king.
struct Grid {
  char cell[8][8];
};

// Square s is the (s % 4)-th dark square of row s / 4; dark squares are at odd columns in
// even rows and even columns in odd rows.
inline int RowOf(int s) { return s / 4; }
inline int ColumnOf(int s) { return 2 * (s % 4) + (RowOf(s) % 2 == 0 ? 1 : 0); }
inline bool OnBoard(int row, int column) { return row >= 0 && row < 8 && column >= 0 && column < 8; }
inline int SquareAt(int row, int column) { return row * 4 + column / 2; }

// Red men on rows 0-2, black men on rows 5-7.
inline Grid OpeningGrid() {
  Grid grid;
  for (int row = 0; row < 8; row++)
    for (int column = 0; column < 8; column++) {
      bool dark = (row + column) % 2 == 1;
      grid.cell[row][column] = !dark ? '.' : row <= 2 ? 'r' : row >= 5 ? 'b' : '.';
    }
  return grid;
}

inline Grid ToGrid(const Board& board) {
  Grid grid;
  for (auto& row : grid.cell)
    for (char& c : row) c = '.';
  for (int s = 0; s < 32; s++) {
    if (!((board.positions >> s) & 1)) continue;
    bool red = (board.owner >> s) & 1;
    bool king = (board.type >> s) & 1;
    grid.cell[RowOf(s)][ColumnOf(s)] = red ? (king ? 'R' : 'r') : (king ? 'B' : 'b');
  }
  return grid;
}

// Canonical bitmaps: owner and type bits only where a piece stands.
inline Board FromGrid(const Grid& grid) {
  Board board;
  for (int s = 0; s < 32; s++) {
    char c = grid.cell[RowOf(s)][ColumnOf(s)];
    if (c == '.') continue;
    board.positions |= uint32_t(1) << s;
    if (c == 'r' || c == 'R') board.owner |= uint32_t(1) << s;
    if (c == 'R' || c == 'B') board.type |= uint32_t(1) << s;
  }
  return board;
}

// A position from a picture of the 32 dark squares, row 0 first, four characters a row
// ('.' or 'o' empty); whitespace is skipped.
inline Board FromText(const char* text) {
  Board board;
  int s = 0;
  for (const char* p = text; *p && s < 32; p++) {
    char c = *p;
    if (c == ' ' || c == '\n' || c == '|') continue;
    if (c == 'r' || c == 'R' || c == 'b' || c == 'B') {
      board.positions |= uint32_t(1) << s;
      if (c == 'r' || c == 'R') board.owner |= uint32_t(1) << s;
      if (c == 'R' || c == 'B') board.type |= uint32_t(1) << s;
    }
    s++;
  }
  return board;
}

inline bool SameBoard(const Board& a, const Board& b) {
  return a.positions == b.positions && a.owner == b.owner && a.type == b.type;
}

// ---- Moves -----------------------------------------------------------------------------------

struct Move {
  int from, to;
  int captured;  // square jumped over, or -1 for a step
  Grid after;
};

struct MoveList {
  Move move[64];
  int count = 0;
};

inline bool IsSide(char c, int side) { return side == 1 ? (c == 'r' || c == 'R') : (c == 'b' || c == 'B'); }
inline bool IsOpponent(char c, int side) { return c != '.' && !IsSide(c, side); }

// Place of a move in its origin's list. Forward moves (toward row 7) come before backward ones.
// Jumps: forward the one landing 9 squares on first, backward the one landing 9 back first.
// Steps: in each direction the neighbour 4 squares away first.
inline int OrderRank(int from, int to, bool jump) {
  bool forward = to > from;
  int distance = forward ? to - from : from - to;
  int first = jump ? 9 : 4;
  return (forward ? 0 : 2) + (distance == first ? 0 : 1);
}

inline int OrderKey(const Move& m) { return m.from * 4 + OrderRank(m.from, m.to, m.captured >= 0); }

// All moves of `side` in the order the game lists them.
inline void Generate(const Grid& grid, int side, MoveList& list) {
  list.count = 0;
  if (side != 0 && side != 1) return;

  MoveList jumps, steps;
  for (int s = 0; s < 32; s++) {
    int row = RowOf(s), column = ColumnOf(s);
    char piece = grid.cell[row][column];
    if (!IsSide(piece, side)) continue;
    bool king = piece == 'R' || piece == 'B';
    char crowned = side == 1 ? 'R' : 'B';
    // Red men go down the board (row + 1), black men up; kings both ways. A piece ending a
    // move down on row 7 or up on row 0 is a king.
    for (int dr : {1, -1}) {
      bool allowed = king || (side == 1 ? dr == 1 : dr == -1);
      if (!allowed) continue;
      for (int dc : {1, -1}) {
        int r1 = row + dr, c1 = column + dc;
        if (!OnBoard(r1, c1)) continue;
        int r2 = row + 2 * dr, c2 = column + 2 * dc;
        if (grid.cell[r1][c1] == '.') {
          Move& m = steps.move[steps.count++];
          m = {s, SquareAt(r1, c1), -1, grid};
          m.after.cell[row][column] = '.';
          bool crown = (dr == 1 && r1 == 7) || (dr == -1 && r1 == 0);
          m.after.cell[r1][c1] = crown ? crowned : piece;
        } else if (IsOpponent(grid.cell[r1][c1], side) && OnBoard(r2, c2) && grid.cell[r2][c2] == '.') {
          Move& m = jumps.move[jumps.count++];
          m = {s, SquareAt(r2, c2), SquareAt(r1, c1), grid};
          m.after.cell[row][column] = '.';
          m.after.cell[r1][c1] = '.';
          bool crown = (dr == 1 && r2 == 7) || (dr == -1 && r2 == 0);
          m.after.cell[r2][c2] = crown ? crowned : piece;
        }
      }
    }
  }

  // Captures are compulsory. Put each origin's moves into the game's order (insertion sort:
  // stable, and the lists are short).
  const MoveList& chosen = jumps.count > 0 ? jumps : steps;
  for (int i = 0; i < chosen.count; i++) {
    int key = OrderKey(chosen.move[i]);
    int j = list.count;
    while (j > 0 && OrderKey(list.move[j - 1]) > key) {
      list.move[j] = list.move[j - 1];
      j--;
    }
    list.move[j] = chosen.move[i];
    list.count++;
  }
}

inline void Generate(const Board& board, int side, MoveList& list) { Generate(ToGrid(board), side, list); }

// Material from `color`'s view: man 1, king 2; 30 when the other side has nothing left (asked
// first), -30 when `color` has nothing.
inline int Material(const Grid& grid, int color) {
  int own = 0, other = 0;
  for (int s = 0; s < 32; s++) {
    char c = grid.cell[RowOf(s)][ColumnOf(s)];
    if (c == '.') continue;
    int weight = (c == 'R' || c == 'B') ? 2 : 1;
    bool red = c == 'r' || c == 'R';
    if (red == (color == 1))
      own += weight;
    else
      other += weight;
  }
  if (other == 0) return 30;
  if (own == 0) return -30;
  return own - other;
}

// ---- Perft -----------------------------------------------------------------------------------
// The number of move sequences of exactly `depth` plies from a position, `side` moving first
// and the sides alternating; a line on which a side has no move before the last ply ends
// there and is not counted.

inline uint64_t ReferencePerft(const Grid& grid, int side, int depth) {
  if (depth <= 0) return 1;
  MoveList list;
  Generate(grid, side, list);
  if (depth == 1) return uint64_t(list.count);
  uint64_t total = 0;
  for (int i = 0; i < list.count; i++) total += ReferencePerft(list.move[i].after, 1 - side, depth - 1);
  return total;
}

inline uint64_t ReferencePerft(const Board& board, int side, int depth) {
  return ReferencePerft(ToGrid(board), side, depth);
}

// The same count with the game's generator. `nodes` holds one list per remaining ply, reused
// across calls. Every position is generated, the last ply included: the count at the last ply
// is the number of positions GenerateMoves wrote.
inline uint64_t GamePerft(GameTreeNode* nodes, const Board& board, int side, int depth) {
  if (depth <= 0) return 1;
  GameTreeNode& node = nodes[0];
  int count = node.GenerateMoves(board, side);
  if (depth == 1) return uint64_t(count);
  uint64_t total = 0;
  for (int i = 0; i < count; i++) total += GamePerft(nodes + 1, node.moves[i], 1 - side, depth - 1);
  return total;
}

inline uint64_t GamePerft(const Board& board, int side, int depth) {
  std::vector<GameTreeNode> nodes(depth > 0 ? depth : 1);
  return GamePerft(nodes.data(), board, side, depth);
}

// ---- Search ----------------------------------------------------------------------------------
// The computer player's search written out plainly. With `outright` false the bounds are
// updated the textbook way (max/min, and the root keeps the best value as its lower bound),
// which this game does not do: tests use it to show that a set of positions tells the two
// apart.

struct Search {
  int maxdepth;
  bool outright = true;
  int self = 1, opponent = 0;

  int Value(const Grid& grid, int depth, int alpha, int beta) const {
    if (depth >= maxdepth) return Material(grid, self);
    bool opponentmoves = depth % 2 == 1;
    MoveList list;
    Generate(grid, opponentmoves ? opponent : self, list);
    if (list.count == 0) return opponentmoves ? 30 : -30;
    int result = opponentmoves ? 32000 : -32000;
    for (int i = 0; i < list.count && alpha < beta; i++) {
      int v = Value(list.move[i].after, depth + 1, alpha, beta);
      if (opponentmoves) {
        beta = outright ? v : (v < beta ? v : beta);
        if (v < result) result = v;
      } else {
        alpha = outright ? v : (v > alpha ? v : alpha);
        if (v > result) result = v;
      }
    }
    return result;
  }

  // The index of the chosen move in `list` (filled here), or -1 when there is none. Draws
  // rand() for each tie at the root after the first move, as the game does.
  int Choose(const Board& board, int color, MoveList& list) {
    self = color;
    opponent = color == 1 ? 0 : 1;
    Generate(board, self, list);
    if (list.count == 0) return -1;
    if (list.count == 1) return 0;
    int winner = 0, bestnumber = -32000, alpha = -32000;
    for (int i = 0; i < list.count; i++) {
      int v = Value(list.move[i].after, 1, alpha, 32000);
      alpha = outright ? v : (v > alpha ? v : alpha);
      if (v > bestnumber) {
        bestnumber = v;
        winner = i;
      } else if (v == bestnumber && std::rand() % 2 == 1) {
        winner = i;
      }
    }
    return winner;
  }
};

// ---- Middle-game positions -------------------------------------------------------------------

struct Position {
  Board board;
  int side;  // to move
};

// Positions reached by random games from the opening (black first), taken 12 to 35 plies in
// when the side to move has at least two moves. Deterministic: a fixed xorshift generator.
inline std::vector<Position> MiddleGamePositions(int count = 60) {
  std::vector<Position> positions;
  uint32_t state = 0x9E3779B9u;
  auto next = [&state]() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  };
  while (int(positions.size()) < count) {
    Grid grid = OpeningGrid();
    int side = 0;
    int plies = 12 + int(next() % 24);
    MoveList list;
    for (int ply = 0; ply < plies; ply++) {
      Generate(grid, side, list);
      if (list.count == 0) break;
      grid = list.move[next() % uint32_t(list.count)].after;
      side = 1 - side;
    }
    Generate(grid, side, list);
    if (list.count < 2) continue;
    positions.push_back({FromGrid(grid), side});
  }
  return positions;
}

}  // namespace reference
