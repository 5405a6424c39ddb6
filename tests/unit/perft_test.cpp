// Counting move sequences (perft) with the game's generator against the plain grid generator.
//
// perft(d) is the number of move sequences of exactly d plies; the sides alternate, and a line
// on which the side to move has no move ends there and is not counted.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "rules/rules.h"
#include "tests/support/board_text.h"
#include "tests/support/reference_rules.h"

namespace {

constexpr int kRed = 1;
constexpr int kBlack = 0;

TEST(Perft, FirstPliesFromTheOpeningByHand) {
  // Black has seven moves; none of them touches red's seven, so 7 x 7 after two plies.
  EXPECT_EQ(reference::GamePerft(Board(start), kBlack, 1), 7u);
  EXPECT_EQ(reference::GamePerft(Board(start), kBlack, 2), 49u);
}

TEST(Perft, LineEndsWhereASideHasNoMove) {
  // Red men on 22 and 27, black men on 29 and 31, red to move. 22-26 31x26 27-31 is the only
  // line of three plies; after 22-25 29x25 red is stuck and that line stops at two.
  Board position = Layout("oooo oooo oooo oooo oooo ooro ooor obob");
  EXPECT_EQ(reference::GamePerft(position, kRed, 1), 2u);
  EXPECT_EQ(reference::GamePerft(position, kRed, 2), 2u);
  EXPECT_EQ(reference::GamePerft(position, kRed, 3), 1u);
  EXPECT_EQ(reference::ReferencePerft(position, kRed, 3), 1u);
}

TEST(Perft, OpeningToNinePliesAgreesWithThePlainGenerator) {
  Board opening(start);
  for (int depth = 1; depth <= 9; depth++) {
    uint64_t game = reference::GamePerft(opening, kBlack, depth);
    uint64_t plain = reference::ReferencePerft(reference::OpeningGrid(), kBlack, depth);
    EXPECT_EQ(game, plain) << "depth " << depth;
  }
}

// Kings, captures and crowning come up more often from the middle of a game.
TEST(Perft, MiddleGamePositionsAgreeWithThePlainGenerator) {
  std::vector<reference::Position> positions = reference::MiddleGamePositions(40);
  for (const reference::Position& p : positions) {
    uint64_t game = reference::GamePerft(p.board, p.side, 5);
    uint64_t plain = reference::ReferencePerft(p.board, p.side, 5);
    EXPECT_EQ(game, plain) << ToText(p.board) << " side " << p.side;
  }
}

}  // namespace
