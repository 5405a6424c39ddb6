// Positions written as text for tests, and moves read back from two positions.
//
// A position is 32 layout characters, row 0 first, four to a row ("r" red man, "R" red king,
// "b" black man, "B" black king, "o" empty); spaces between rows are for the eye.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "rules/rules.h"

// Through the game's own layout constructor, so the tests read positions the way the game does.
inline Board Layout(const char* text) {
  char spots[8][4];
  int k = 0;
  for (const char* p = text; *p; p++) {
    if (*p == ' ') continue;
    if (k < 32) spots[k / 4][k % 4] = *p;
    k++;
  }
  EXPECT_EQ(k, 32) << "layout \"" << text << "\" must name 32 squares";
  for (; k < 32; k++) spots[k / 4][k % 4] = 'o';
  return Board(spots);
}

// The same text, read straight from the bitmaps.
inline std::string ToText(const Board& board) {
  std::string text;
  for (int s = 0; s < 32; s++) {
    if (s > 0 && s % 4 == 0) text += ' ';
    if (!((board.positions >> s) & 1)) {
      text += 'o';
      continue;
    }
    bool red = (board.owner >> s) & 1;
    bool king = (board.type >> s) & 1;
    text += red ? (king ? 'R' : 'r') : (king ? 'B' : 'b');
  }
  return text;
}

inline void PrintTo(const Board& board, std::ostream* os) { *os << '"' << ToText(board) << '"'; }

// Equal as positions: same pieces on the same squares (bits of empty squares are ignored).
inline ::testing::AssertionResult SamePosition(const Board& expected, const Board& actual) {
  if (ToText(expected) == ToText(actual)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "expected \"" << ToText(expected) << "\"\n"
                                       << "  actual \"" << ToText(actual) << "\"";
}

// A move as origin, destination, captured square (-1 for none) and whether the piece arrives
// as a king, read from the position before and after it.
struct MoveText {
  int from = -1, to = -1, captured = -1;
  bool king = false;
  bool operator==(const MoveText& o) const {
    return from == o.from && to == o.to && captured == o.captured && king == o.king;
  }
};

inline std::ostream& operator<<(std::ostream& os, const MoveText& m) {
  os << m.from << (m.captured >= 0 ? "x" : "-") << m.to;
  if (m.captured >= 0) os << "(over " << m.captured << ")";
  if (m.king) os << "K";
  return os;
}

inline MoveText ReadMove(const Board& before, const Board& after) {
  MoveText m;
  for (int s = 0; s < 32; s++) {
    bool was = (before.positions >> s) & 1;
    bool is = (after.positions >> s) & 1;
    if (was && !is) {
      // The mover left its square; the other emptied square is the captured piece. They are
      // told apart by which of them the landing piece's side owned.
      if (m.from < 0)
        m.from = s;
      else
        m.captured = s;
    }
    if (!was && is) {
      m.to = s;
      m.king = (after.type >> s) & 1;
    }
  }
  if (m.captured >= 0 && m.to >= 0) {
    bool moverred = (after.owner >> m.to) & 1;
    bool firstred = (before.owner >> m.from) & 1;
    if (firstred != moverred) std::swap(m.from, m.captured);
  }
  return m;
}

inline std::vector<MoveText> ListedMoves(const Board& before, const GameTreeNode& node) {
  std::vector<MoveText> moves;
  for (int i = 0; i < node.nummoves; i++) moves.push_back(ReadMove(before, node.moves[i]));
  return moves;
}

// Shorthand for expected moves: step(from, to), jump(from, over, to), with a king flag.
inline MoveText Step(int from, int to, bool king = false) { return {from, to, -1, king}; }
inline MoveText Jump(int from, int over, int to, bool king = false) { return {from, to, over, king}; }
