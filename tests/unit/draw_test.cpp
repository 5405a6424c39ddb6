// The square under the pointer (GetSquare), checked at every pointer position against the flat
// board as it is drawn: the board picture at page point (45, 5), eight rows and eight columns of
// 29-pixel squares, the playable squares where row and column differ in parity, numbered four to
// a row from the top left.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "screens/DRAW.h"

namespace {

constexpr int BOARD_LEFT = 45, BOARD_TOP = 5, SQUARE = 29, SIDE = 8;

// The square a person sees under page point (x, y), or -1. One thing more than the picture
// shows: the 28 pixels left of each row's first playable square answer with that square (the
// light square before it in the even rows, the margin left of the board in the odd rows), as
// the pointer mapping has always done.
int SquareUnder(int x, int y) {
  if (y < BOARD_TOP || y >= BOARD_TOP + SIDE * SQUARE) return -1;
  int row = (y - BOARD_TOP) / SQUARE;
  int first_left = BOARD_LEFT + (row % 2 == 0 ? SQUARE : 0);
  if (x >= first_left - 28 && x < first_left) return 4 * row;
  if (x < BOARD_LEFT || x >= BOARD_LEFT + SIDE * SQUARE) return -1;
  int column = (x - BOARD_LEFT) / SQUARE;
  if ((row + column) % 2 == 0) return -1;
  return 4 * row + column / 2;
}

// Every pointer position, 0..320 by 0..240 (the driver's ranges, both ends included).
TEST(GetSquare, AnswersTheSquareUnderEveryPointerPosition) {
  std::ostringstream wrong;
  int count = 0;
  int seen[32] = {};
  for (int y = 0; y <= 240; ++y) {
    for (int x = 0; x <= 320; ++x) {
      int want = SquareUnder(x, y), got = GetSquare(x, y);
      if (got != want && count++ < 8) wrong << " (" << x << ", " << y << "): " << got << ", want " << want << ";";
      if (want >= 0) ++seen[want];
    }
  }
  EXPECT_EQ(count, 0) << count << " positions answer wrongly:" << wrong.str();
  // The expectation itself: every square is reached, over its own 29 x 29 pixels, and the first
  // square of each row over the strip left of it too.
  for (int s = 0; s < 32; ++s) EXPECT_EQ(seen[s], SQUARE * (s % 4 == 0 ? 2 * SQUARE - 1 : SQUARE)) << "square " << s;
}

// A few positions worked out by hand, at the edges where a wrong bound shows first.
TEST(GetSquare, NamedPositions) {
  const struct {
    int x, y, square;
    const char* where;
  } cases[] = {
      {5, 5, -1, "the top left corner of the screen"},
      {46, 5, 0, "the light square left of square 0"},
      {45, 5, -1, "the left edge of the board in row 0"},
      {45, 34, 4, "the first square of row 1"},
      {103, 5, -1, "the light square right of square 0"},
      {276, 5, 3, "the last pixel of square 3"},
      {277, 5, -1, "right of the board in row 0"},
      {247, 34, 7, "the last pixel of square 7"},
      {248, 34, -1, "the light square right of square 7"},
      {310, 5, -1, "right of the board in row 0, where a fifth square would start"},
      {320, 40, -1, "the right edge of the screen in row 1"},
      {300, 220, -1, "right of the board in row 7"},
      {276, 236, -1, "the light square at the bottom right"},
      {230, 236, 31, "the bottom line of square 31"},
      {230, 237, -1, "below the board"},
      {100, 240, -1, "the bottom edge of the screen"},
      {100, 4, -1, "above the board"},
  };
  for (const auto& c : cases) EXPECT_EQ(GetSquare(c.x, c.y), c.square) << c.where << " (" << c.x << ", " << c.y << ")";
}

}  // namespace
