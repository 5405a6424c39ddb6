// The rules of draughts as this game plays them, and its computer player.
//
// Squares are numbered 0..31, four playable squares to a row, row 0 at the top of the screen:
// square s lies in row s / 4, at board column 2 * (s % 4) + 1 in an even row and 2 * (s % 4)
// in an odd row. Side codes: 1 = red (starts on 0..11, moves toward higher squares),
// 0 = black (starts on 20..31, moves toward lower squares).
#pragma once

#include <cstdint>

// One position: bit s of each bitmap describes square s. `owner` and `type` mean something only
// where `positions` is set; every reader tests `positions` first.
class Board {
 public:
  uint32_t positions;  // 1: the square holds a piece
  uint32_t owner;      // 1: the piece is red, 0: black
  uint32_t type;       // 1: the piece is a king, 0: a man

  Board();
  // Copying takes the three bitmaps as they are. Left to the compiler so that a position stays
  // trivially copyable and travels in registers.
  Board(const Board& from) = default;
  // Builds a position from 8 rows of 4 layout characters, row 0 first: "r" red man, "R" red
  // king, "b" black man, "B" black king, "o"/"O" empty; any other character leaves its square
  // as it was on the new, empty board. A layout names every square it means to set.
  Board(char spots[][4]);
  Board& operator=(const Board& from) = default;

  // Square first, then occupied, side, king; each value 0 or 1.
  void GetPosition(int pos, unsigned long& filled, unsigned long& color, unsigned long& piece) const;
  void SetPosition(int pos, unsigned long filled, unsigned long color, unsigned long piece);

  // Material from side `color`'s view: a man 1, a king 2. 30 when the other side has no piece
  // left (tested first), -30 when `color` has none, else own total minus the other's.
  int Evaluate(int color) const;

  // Draws the position into the hidden page; lives with the screens.
  void Draw(int boardstyle, int thewinner);
};

// The opening layout: red men on rows 0-2, black men on rows 5-7.
extern char start[8][4];

// Debugging aid: prints the low 32 bits of `l`, bit 31 first, and an end of line.
void DoBinary(long l);

// The positions one side can reach in one move. Captures are compulsory, a move is one step or
// one single jump, men go forward only (red down, black up), kings both ways, and a piece that
// ends a forward move on row 7 or a backward move on row 0 is a king from then on.
class GameTreeNode {
 public:
  Board moves[48];  // entries 0 .. nummoves - 1, in generation order
  int nummoves;

  GameTreeNode();

  // Replaces the list with the successors of `theboard` for side `whosturn` and returns their
  // number. Order: captures only, if there is any, else steps; by origin square ascending;
  // forward before backward; jumps landing +9 then +7 (forward), -9 then -7 (backward); steps
  // to +4 then the other forward neighbour, -4 then the other backward neighbour.
  int GenerateMoves(Board theboard, int whosturn);

  // Plays the move of side `color` from `from` to `to` when a successor has `from` empty and
  // a piece of `color` on `to` (the first such one). Returns 0 and replaces `theboard` when it
  // did, -1 and leaves `theboard` alone when not. The list holds the successors of the old
  // position afterwards.
  int OkMove(Board& theboard, int color, int from, int to);
};

// The computer player of one side: a depth-limited search over material scores.
class GameTree {
 public:
  GameTreeNode* head;  // the root list while SelectNextMove runs, null otherwise
  int self;            // the side this player moves for
  int opponent;
  int maxdepth;  // plies; the position after the computer's own move is at depth 1

  GameTree(int maxdep);

  // Replaces `theboard` by the chosen move of side `color` and returns 0, or returns -1 and
  // leaves it alone when `color` has no move. Ties at the root are broken with rand().
  int SelectNextMove(Board& theboard, int color);

  // The value of `theboard` at `depth`, from `self`'s view, searched in the window alpha..beta.
  int EvaluateMove(Board theboard, int depth, int alpha, int beta);
};
