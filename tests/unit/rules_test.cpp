// Positions, move generation and move checking.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "rules/rules.h"
#include "tests/support/board_text.h"
#include "tests/support/reference_rules.h"

namespace {

constexpr int kRed = 1;
constexpr int kBlack = 0;

const char* const kEmpty = "oooo oooo oooo oooo oooo oooo oooo oooo";

std::vector<MoveText> Moves(const char* layout, int side) {
  Board board = Layout(layout);
  GameTreeNode node;
  node.GenerateMoves(board, side);
  return ListedMoves(board, node);
}

// ---- Board --------------------------------------------------------------------------------

TEST(Board, OpeningLayoutPutsTwelveMenOnEachSide) {
  for (int row = 0; row < 8; row++) {
    char expected = row <= 2 ? 'r' : row >= 5 ? 'b' : 'o';
    for (int column = 0; column < 4; column++)
      EXPECT_EQ(start[row][column], expected) << "row " << row << " column " << column;
  }
  Board board(start);
  EXPECT_EQ(board.positions, 0xFFF00FFFu);  // squares 0-11 and 20-31
  EXPECT_EQ(board.owner, 0x00000FFFu);      // red on 0-11
  EXPECT_EQ(board.type, 0u);
  EXPECT_EQ(board.Evaluate(kRed), 0);
  EXPECT_EQ(board.Evaluate(kBlack), 0);
}

TEST(Board, EmptyBoardAndCopiesHoldTheirBitmaps) {
  Board empty;
  EXPECT_EQ(empty.positions, 0u);
  EXPECT_EQ(empty.owner, 0u);
  EXPECT_EQ(empty.type, 0u);

  Board original;
  original.positions = 0x80000001u;
  original.owner = 0x00000001u;
  original.type = 0x80000000u;
  Board copy(original);
  Board assigned;
  assigned = original;
  for (const Board* b : {&copy, &assigned}) {
    EXPECT_EQ(b->positions, 0x80000001u);
    EXPECT_EQ(b->owner, 0x00000001u);
    EXPECT_EQ(b->type, 0x80000000u);
  }
}

// Each layout character, placed on a corner, an inner square and the last square.
TEST(Board, LayoutCharactersSetOccupiedSideAndKing) {
  struct Case {
    char c;
    unsigned long filled, color, piece;
  };
  const Case kCases[] = {
      {'r', 1, 1, 0}, {'R', 1, 1, 1}, {'b', 1, 0, 0}, {'B', 1, 0, 1}, {'o', 0, 0, 0}, {'O', 0, 0, 0},
  };
  for (const Case& c : kCases) {
    for (int square : {0, 13, 31}) {
      char spots[8][4];
      for (auto& row : spots)
        for (char& s : row) s = 'o';
      spots[square / 4][square % 4] = c.c;
      Board board(spots);
      unsigned long filled = 9, color = 9, piece = 9;
      board.GetPosition(square, filled, color, piece);
      EXPECT_EQ(filled, c.filled) << "'" << c.c << "' on " << square;
      EXPECT_EQ(color, c.color) << "'" << c.c << "' on " << square;
      EXPECT_EQ(piece, c.piece) << "'" << c.c << "' on " << square;
      uint32_t others = ~(uint32_t(1) << square);
      EXPECT_EQ(board.positions & others, 0u) << "'" << c.c << "' on " << square;
      EXPECT_EQ(board.owner & others, 0u) << "'" << c.c << "' on " << square;
      EXPECT_EQ(board.type & others, 0u) << "'" << c.c << "' on " << square;
    }
  }
}

// A character outside the table leaves its square as it was; a board being built starts
// empty, so such a square stays empty while the others follow the layout.
TEST(Board, UnknownLayoutCharacterLeavesTheSquareEmptyOnANewBoard) {
  for (char c : {'x', '.', ' ', '\0', 'K', char(0xFF)}) {
    char spots[8][4];
    for (auto& row : spots)
      for (char& s : row) s = 'R';
    spots[2][1] = c;  // square 9
    Board board(spots);
    EXPECT_EQ(board.positions, ~(uint32_t(1) << 9)) << "character " << int(c);
    EXPECT_EQ(board.owner, ~(uint32_t(1) << 9)) << "character " << int(c);
    EXPECT_EQ(board.type, ~(uint32_t(1) << 9)) << "character " << int(c);
  }
}

TEST(Board, SetPositionWritesOneSquareInArgumentOrder) {
  Board board;
  board.SetPosition(7, 1, 0, 1);  // square, occupied, side (black), king
  EXPECT_EQ(board.positions, 1u << 7);
  EXPECT_EQ(board.owner, 0u);
  EXPECT_EQ(board.type, 1u << 7);
  unsigned long filled, color, piece;
  board.GetPosition(7, filled, color, piece);
  EXPECT_EQ(filled, 1u);
  EXPECT_EQ(color, 0u);
  EXPECT_EQ(piece, 1u);

  for (int s = 0; s < 32; s++) {
    Board full;
    full.positions = full.owner = full.type = 0xFFFFFFFFu;
    full.SetPosition(s, 0, 0, 0);
    uint32_t expected = ~(uint32_t(1) << s);
    EXPECT_EQ(full.positions, expected) << "emptying " << s;
    EXPECT_EQ(full.owner, expected) << "emptying " << s;
    EXPECT_EQ(full.type, expected) << "emptying " << s;

    Board lone;
    lone.SetPosition(s, 1, 1, 0);
    EXPECT_EQ(lone.positions, uint32_t(1) << s) << "red man on " << s;
    EXPECT_EQ(lone.owner, uint32_t(1) << s) << "red man on " << s;
    EXPECT_EQ(lone.type, 0u) << "red man on " << s;
  }
}

TEST(Board, GetPositionReadsEverySquareOfTheOpening) {
  Board board(start);
  for (int s = 0; s < 32; s++) {
    unsigned long filled, color, piece;
    board.GetPosition(s, filled, color, piece);
    EXPECT_EQ(filled, (s < 12 || s >= 20) ? 1u : 0u) << "square " << s;
    EXPECT_EQ(color, s < 12 ? 1u : 0u) << "square " << s;
    EXPECT_EQ(piece, 0u) << "square " << s;
  }
}

TEST(Board, EvaluateCountsMenOnceAndKingsTwice) {
  struct Case {
    const char* layout;
    int red, black;  // Evaluate(1), Evaluate(0)
  };
  const Case kCases[] = {
      {"rrrr rrrr rrrr oooo oooo bbbb bbbb bbbb", 0, 0},
      // Nobody has a piece: the other side's total is asked first, so both views win.
      {kEmpty, 30, 30},
      {"oooo oroo oooo oooo oooo oooo oooo oooo", 30, -30},
      {"oooo oooo oooo oooo oooo oooo oBoo oooo", -30, 30},
      // Two red men and a red king against three black men.
      {"rroo Rooo oooo oooo oooo bbbo oooo oooo", 1, -1},
      {"oooo oooo oooo Rooo oooo ooob oooo oooo", 1, -1},
      {"RRRR RRRR RRRR oooo oooo oooo oooo ooob", 23, -23},
      {"rooo oooo oooo oooo oooo oooo BBBB BBBB", -15, 15},
  };
  for (const Case& c : kCases) {
    Board board = Layout(c.layout);
    EXPECT_EQ(board.Evaluate(kRed), c.red) << c.layout;
    EXPECT_EQ(board.Evaluate(kBlack), c.black) << c.layout;
    // Any side value other than 1 is black's view.
    EXPECT_EQ(board.Evaluate(2), c.black) << c.layout;
    EXPECT_EQ(board.Evaluate(-1), c.black) << c.layout;
  }
}

TEST(Board, EvaluateIgnoresBitsOfEmptySquares) {
  Board board = Layout("rooo oooo oooo oooo oooo oooo oooo ooob");
  board.owner |= 0x0FF00000u;  // stale side and king bits where no piece stands
  board.type |= 0x00FFF000u;
  EXPECT_EQ(board.Evaluate(kRed), 0);
  EXPECT_EQ(board.Evaluate(kBlack), 0);
}

TEST(Board, DoBinaryPrintsBit31First) {
  struct Case {
    long value;
    std::string text;
  };
  const Case kCases[] = {
      {0, std::string(32, '0')},
      {5, std::string(29, '0') + "101"},
      {-1, std::string(32, '1')},
      {0x80000000L, "1" + std::string(31, '0')},
      {0x00F0000FL, "00000000111100000000000000001111"},
  };
  for (const Case& c : kCases) {
    testing::internal::CaptureStdout();
    DoBinary(c.value);
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.text + "\n") << c.value;
  }
}

// ---- Move generation ------------------------------------------------------------------------

TEST(MoveGeneration, NewNodeIsEmpty) {
  GameTreeNode node;
  EXPECT_EQ(node.nummoves, 0);
  for (const Board& b : node.moves) EXPECT_TRUE(SamePosition(Board(), b));
}

TEST(MoveGeneration, OpeningMovesOfBothSidesInOrder) {
  const char* opening = "rrrr rrrr rrrr oooo oooo bbbb bbbb bbbb";
  EXPECT_EQ(Moves(opening, kRed), (std::vector<MoveText>{Step(8, 12), Step(8, 13), Step(9, 13), Step(9, 14),
                                                         Step(10, 14), Step(10, 15), Step(11, 15)}));
  EXPECT_EQ(Moves(opening, kBlack), (std::vector<MoveText>{Step(20, 16), Step(21, 17), Step(21, 16), Step(22, 18),
                                                           Step(22, 17), Step(23, 19), Step(23, 18)}));
  GameTreeNode node;
  EXPECT_EQ(node.GenerateMoves(Board(start), kRed), 7);
  EXPECT_EQ(node.nummoves, 7);
}

// The neighbours and jumps of a king, in the order they are tried: forward (toward row 7)
// before backward, and within each the two diagonals in a fixed order. Worked out by hand on
// the board picture; a king alone shows the steps, a king surrounded by the other side's men
// shows the jumps.
TEST(MoveGeneration, KingNeighboursAndJumpsFollowTheBoardWithoutWrapping) {
  struct Case {
    int square;
    std::vector<int> steps;                  // targets, in order
    std::vector<std::pair<int, int>> jumps;  // over, land, in order
  };
  const Case kCases[] = {
      {0, {4, 5}, {{5, 9}}},
      {3, {7}, {{7, 10}}},
      {4, {8, 0}, {{8, 13}}},
      {7, {11, 10, 3, 2}, {{10, 14}}},
      {8, {12, 13, 4, 5}, {{13, 17}, {5, 1}}},
      {13, {17, 16, 9, 8}, {{17, 22}, {16, 20}, {8, 4}, {9, 6}}},
      {27, {31, 23}, {{23, 18}}},
      {31, {27, 26}, {{26, 22}}},
  };
  for (int side : {kRed, kBlack}) {
    for (const Case& c : kCases) {
      Board alone;
      alone.SetPosition(c.square, 1, side, 1);
      GameTreeNode node;
      node.GenerateMoves(alone, side);
      std::vector<MoveText> steps;
      for (int to : c.steps) steps.push_back(Step(c.square, to, true));
      EXPECT_EQ(ListedMoves(alone, node), steps) << "side " << side << " king on " << c.square;

      // Surround it: the other side's men on every neighbour.
      Board surrounded = alone;
      for (int to : c.steps) surrounded.SetPosition(to, 1, 1 - side, 0);
      node.GenerateMoves(surrounded, side);
      std::vector<MoveText> jumps;
      for (auto [over, land] : c.jumps) jumps.push_back(Jump(c.square, over, land, true));
      EXPECT_EQ(ListedMoves(surrounded, node), jumps) << "side " << side << " king on " << c.square;
    }
  }
}

// Men use only their own half of the king's moves: red forward, black backward.
TEST(MoveGeneration, MenMoveAndCaptureOnlyForward) {
  EXPECT_EQ(Moves("oooo oooo oooo oroo oooo oooo oooo oooo", kRed),
            (std::vector<MoveText>{Step(13, 17), Step(13, 16)}));
  EXPECT_EQ(Moves("oooo oooo oooo oboo oooo oooo oooo oooo", kBlack),
            (std::vector<MoveText>{Step(13, 9), Step(13, 8)}));
  // Opposing men all round: a red man takes forward only, a black man backward only.
  EXPECT_EQ(Moves("oooo oooo bboo oroo bboo oooo oooo oooo", kRed),
            (std::vector<MoveText>{Jump(13, 17, 22), Jump(13, 16, 20)}));
  EXPECT_EQ(Moves("oooo oooo rroo oboo rroo oooo oooo oooo", kBlack),
            (std::vector<MoveText>{Jump(13, 8, 4), Jump(13, 9, 6)}));
}

TEST(MoveGeneration, SquaresAtTheSidesHaveNoWrappedMoves) {
  struct Case {
    const char* layout;
    int side;
    std::vector<MoveText> moves;
  };
  const std::vector<Case> kCases = {
      {"ooor oooo oooo oooo oooo oooo oooo oooo", kRed, {Step(3, 7)}},
      {"oooo rooo oooo oooo oooo oooo oooo oooo", kRed, {Step(4, 8)}},
      {"oooo oooo ooor oooo oooo oooo oooo oooo", kRed, {Step(11, 15)}},
      {"oooo oooo oooo rooo oooo oooo oooo oooo", kRed, {Step(12, 16)}},
      {"oooo oooo oooo oooo oooo oooo oooo booo", kBlack, {Step(28, 24)}},
      {"oooo oooo oooo oooo oooo oooo oooo ooob", kBlack, {Step(31, 27), Step(31, 26)}},
      {"oooo oooo oooo oooo ooob oooo oooo oooo", kBlack, {Step(19, 15)}},
      // From 7 (right edge) over 11 would leave the board; only the jump over 10 is real.
      {"oooo ooor oobb oooo oooo oooo oooo oooo", kRed, {Jump(7, 10, 14)}},
      // From 12 (left edge): over 16 to 21 is real; over 17 does not exist (17 is not a
      // neighbour of 12).
      {"oooo oooo oooo rooo bboo oooo oooo oooo", kRed, {Jump(12, 16, 21)}},
      // From 20 (left edge) black: backward over 16 to 13; nothing wraps to 11 or 15.
      {"oooo oooo oooo oooo rooo booo oooo oooo", kBlack, {Jump(20, 16, 13)}},
  };
  for (const Case& c : kCases) EXPECT_EQ(Moves(c.layout, c.side), c.moves) << c.layout;
}

TEST(MoveGeneration, CaptureIsCompulsoryAndEndsTheMove) {
  // A red man on 9, black men on 13 and 21: the only move takes 13 and lands on 16, from
  // where it could take 21 - but only on a later turn.
  Board board = Layout("oooo oooo oroo oboo oooo oboo oooo oooo");
  GameTreeNode node;
  ASSERT_EQ(node.GenerateMoves(board, kRed), 1);
  EXPECT_TRUE(SamePosition(Layout("oooo oooo oooo oooo rooo oboo oooo oooo"), node.moves[0]));

  GameTreeNode next;
  next.GenerateMoves(node.moves[0], kRed);
  EXPECT_EQ(ListedMoves(node.moves[0], next), (std::vector<MoveText>{Jump(16, 21, 25)}));

  // A second red man with steps of its own makes no difference: steps are not offered.
  EXPECT_EQ(Moves("rooo oooo oroo oboo oooo oboo oooo oooo", kRed), (std::vector<MoveText>{Jump(9, 13, 16)}));
}

TEST(MoveGeneration, CapturesAreListedByOriginThenDirection) {
  // Red man on 11 with a black man below it, red king on 13 with black men all round.
  EXPECT_EQ(Moves("oooo oooo bbor oRob bboo oooo oooo oooo", kRed),
            (std::vector<MoveText>{Jump(11, 15, 18, false), Jump(13, 17, 22, true), Jump(13, 16, 20, true),
                                   Jump(13, 8, 4, true), Jump(13, 9, 6, true)}));
}

TEST(MoveGeneration, NeverJumpsOwnPiecesOrOntoOccupiedSquares) {
  struct Case {
    const char* layout;
    int side;
    std::vector<MoveText> moves;
  };
  const std::vector<Case> kCases = {
      // Own man on 13 in the way: only the step to 14.
      {"oooo oooo oroo oroo oooo oooo oooo oooo", kRed, {Step(9, 14), Step(13, 17), Step(13, 16)}},
      // Black men on 13 and 16: the landing square is taken, so no capture.
      {"oooo oooo oroo oboo booo oooo oooo oooo", kRed, {Step(9, 14)}},
      // Black man on 13, red on 16: the same for the other side.
      {"oooo oooo oroo oboo rooo oooo oooo oooo", kRed, {Step(9, 14), Step(16, 20), Step(16, 21)}},
  };
  for (const Case& c : kCases) EXPECT_EQ(Moves(c.layout, c.side), c.moves) << c.layout;
}

TEST(MoveGeneration, MenAreCrownedOnTheFarRowAndKingsStayKings) {
  struct Case {
    const char* what;
    const char* layout;
    int side;
    std::vector<MoveText> moves;
  };
  const std::vector<Case> kCases = {
      {"red man steps onto row 7",
       "oooo oooo oooo oooo oooo oooo rooo oooo",
       kRed,
       {Step(24, 28, true), Step(24, 29, true)}},
      {"red man jumps onto row 7", "oooo oooo oooo oooo oooo oroo oboo oooo", kRed, {Jump(21, 25, 30, true)}},
      {"black man steps onto row 0", "oooo booo oooo oooo oooo oooo oooo oooo", kBlack, {Step(4, 0, true)}},
      {"black man jumps onto row 0", "oooo oroo oboo oooo oooo oooo oooo oooo", kBlack, {Jump(9, 5, 0, true)}},
      {"red man short of row 7 stays a man",
       "oooo oooo oooo oooo oooo oroo oooo oooo",
       kRed,
       {Step(21, 25), Step(21, 24)}},
      {"black king moving forward onto row 7 stays a king",
       "oooo oooo oooo oooo oooo oooo Booo oooo",
       kBlack,
       {Step(24, 28, true), Step(24, 29, true), Step(24, 20, true), Step(24, 21, true)}},
      {"red king moving backward onto row 0 stays a king",
       "oooo oRoo oooo oooo oooo oooo oooo oooo",
       kRed,
       {Step(5, 9, true), Step(5, 8, true), Step(5, 1, true), Step(5, 0, true)}},
      {"red king in mid-board stays a king",
       "oooo oooo oooo oRoo oooo oooo oooo oooo",
       kRed,
       {Step(13, 17, true), Step(13, 16, true), Step(13, 9, true), Step(13, 8, true)}},
  };
  for (const Case& c : kCases) EXPECT_EQ(Moves(c.layout, c.side), c.moves) << c.what;
}

TEST(MoveGeneration, SideWithoutPiecesOrBlockedHasNoMove) {
  struct Case {
    const char* what;
    const char* layout;
    int side;
  };
  const Case kCases[] = {
      {"empty board, red", kEmpty, kRed},
      {"empty board, black", kEmpty, kBlack},
      {"red has no pieces", "oooo oooo oooo oooo oooo bbbb oooo oooo", kRed},
      // Red man on 27 faces a black man on 31 with nowhere to land.
      {"red blocked at the edge", "oooo oooo oooo oooo oooo oooo ooor ooob", kRed},
      // Black men on 28 and 29 against red men on 24 and 25, backed by red men on 20-22.
      {"black blocked", "oooo oooo oooo oooo rroo rrro rroo bboo", kBlack},
      {"side code that is neither", "rrrr rrrr rrrr oooo oooo bbbb bbbb bbbb", 2},
  };
  for (const Case& c : kCases) {
    GameTreeNode node;
    node.GenerateMoves(Layout("rrrr rrrr rrrr oooo oooo bbbb bbbb bbbb"), kRed);
    EXPECT_EQ(node.GenerateMoves(Layout(c.layout), c.side), 0) << c.what;
    EXPECT_EQ(node.nummoves, 0) << c.what;
  }
}

// A position set up with more pieces than a game can have may have more moves than a list
// holds: sixteen red kings on rows 1, 3, 5 and 7 have 49. The list keeps the first 48.
TEST(MoveGeneration, OverfullBoardFillsTheListWithoutOverrunningIt) {
  Board board = Layout("oooo RRRR oooo RRRR oooo RRRR oooo RRRR");
  reference::MoveList all;
  reference::Generate(board, kRed, all);
  ASSERT_EQ(all.count, 49);
  GameTreeNode node;
  EXPECT_EQ(node.GenerateMoves(board, kRed), 48);
  for (int i = 0; i < 48; i++)
    EXPECT_TRUE(SamePosition(reference::FromGrid(all.move[i].after), node.moves[i])) << "move " << i;
}

// Any position, either side: the same successors in the same order as the plain generator,
// which works on an 8 x 8 grid with row and column steps. The bitmaps are compared whole:
// a square a move empties keeps no side or king bit.
TEST(MoveGeneration, AgreesWithThePlainGeneratorOnManyPositions) {
  std::vector<reference::Position> positions = reference::MiddleGamePositions(300);
  uint32_t state = 12345;
  auto next = [&state]() {
    state = state * 1103515245u + 12345u;
    return state >> 8;
  };
  for (int i = 0; i < 3000; i++) {
    Board board;
    int pieces[2] = {0, 0};
    for (int s = 0; s < 32; s++) {
      uint32_t r = next() % 8;
      if (r < 5) continue;
      int side = int(next() % 2);
      if (pieces[side] == 12) continue;
      pieces[side]++;
      board.SetPosition(s, 1, side, next() % 3 == 0 ? 1 : 0);
    }
    positions.push_back({board, int(next() % 2)});
  }

  int compared = 0;
  for (const reference::Position& p : positions) {
    for (int side : {kRed, kBlack}) {
      reference::MoveList expected;
      reference::Generate(p.board, side, expected);
      GameTreeNode node;
      int count = node.GenerateMoves(p.board, side);
      ASSERT_EQ(count, expected.count) << ToText(p.board) << " side " << side;
      for (int m = 0; m < count; m++) {
        Board want = reference::FromGrid(expected.move[m].after);
        const Board& got = node.moves[m];
        ASSERT_TRUE(want.positions == got.positions && want.owner == got.owner && want.type == got.type)
            << ToText(p.board) << " side " << side << " move " << m << "\n"
            << std::hex << "expected " << want.positions << " " << want.owner << " " << want.type << "\n  actual "
            << got.positions << " " << got.owner << " " << got.type;
      }
      compared += count;
    }
  }
  EXPECT_GT(compared, 10000);
}

// ---- Move checking --------------------------------------------------------------------------

TEST(MoveChecking, OkMoveAcceptsListedMovesAndRefusesOthers) {
  struct Case {
    const char* what;
    const char* before;
    int color, from, to;
    const char* after;  // null: refused
  };
  const char* opening = "rrrr rrrr rrrr oooo oooo bbbb bbbb bbbb";
  const char* capture = "rooo oooo oroo oboo oooo oboo oooo oooo";
  const Case kCases[] = {
      {"red step", opening, kRed, 9, 13, "rrrr rrrr rorr oroo oooo bbbb bbbb bbbb"},
      {"black step", opening, kBlack, 22, 17, "rrrr rrrr rrrr oooo oboo bbob bbbb bbbb"},
      {"man stepping backward", "oooo oooo oooo oroo oooo oooo oooo oooo", kRed, 13, 9, nullptr},
      {"two rows away with nothing between", opening, kRed, 9, 18, nullptr},
      {"not a neighbour", opening, kRed, 8, 14, nullptr},
      // Moving 9 leaves 9 empty and black's piece on 20 in place, but 20 is not red's.
      {"destination holds the other side's piece", opening, kRed, 9, 20, nullptr},
      {"the capture", capture, kRed, 9, 16, "rooo oooo oooo oooo rooo oboo oooo oooo"},
      {"step of another piece while a capture exists", capture, kRed, 0, 4, nullptr},
      {"step of the capturing piece while a capture exists", capture, kRed, 9, 14, nullptr},
      {"crowning step", "oooo oooo oooo oooo oooo oooo rooo oooo", kRed, 24, 29,
       "oooo oooo oooo oooo oooo oooo oooo oRoo"},
  };
  for (const Case& c : kCases) {
    Board board = Layout(c.before);
    Board kept = board;
    GameTreeNode node;
    int result = node.OkMove(board, c.color, c.from, c.to);
    if (c.after) {
      EXPECT_EQ(result, 0) << c.what;
      EXPECT_TRUE(SamePosition(Layout(c.after), board)) << c.what;
    } else {
      EXPECT_EQ(result, -1) << c.what;
      EXPECT_EQ(board.positions, kept.positions) << c.what;
      EXPECT_EQ(board.owner, kept.owner) << c.what;
      EXPECT_EQ(board.type, kept.type) << c.what;
    }
    // The list is left holding the successors of the position before the move.
    GameTreeNode fresh;
    fresh.GenerateMoves(kept, c.color);
    ASSERT_EQ(node.nummoves, fresh.nummoves) << c.what;
    for (int i = 0; i < node.nummoves; i++)
      EXPECT_TRUE(SamePosition(fresh.moves[i], node.moves[i])) << c.what << " entry " << i;
  }
}

}  // namespace
