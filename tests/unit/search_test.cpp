// The computer player's search: its scores, its choices and its use of random numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "rules/rules.h"
#include "tests/support/board_text.h"
#include "tests/support/reference_rules.h"

namespace {

constexpr int kRed = 1;
constexpr int kBlack = 0;

// How many numbers `run` drew from rand() after the generator was seeded with `seed`: the
// numbers drawn after it are looked up in the seeded sequence.
template <class Run>
int CountDraws(unsigned seed, Run run) {
  std::vector<int> sequence;
  std::srand(seed);
  for (int i = 0; i < 4100; i++) sequence.push_back(std::rand());
  std::srand(seed);
  run();
  int after[4];
  for (int& a : after) a = std::rand();
  for (int i = 0; i + 4 <= int(sequence.size()); i++) {
    if (sequence[i] == after[0] && sequence[i + 1] == after[1] && sequence[i + 2] == after[2] &&
        sequence[i + 3] == after[3])
      return i;
  }
  ADD_FAILURE() << "more than 4096 numbers drawn";
  return -1;
}

struct Choice {
  int result;
  Board board;
  int draws;
};

Choice Select(const Board& position, int color, int maxdepth, unsigned seed = 1) {
  Choice c{0, position, 0};
  GameTree tree(maxdepth);
  c.draws = CountDraws(seed, [&] { c.result = tree.SelectNextMove(c.board, color); });
  EXPECT_EQ(tree.head, nullptr) << "the root list is gone once the choice is made";
  return c;
}

// The value the search gives the position after one of `self`'s moves (depth 1).
int ValueAfterMove(const Board& after, int self, int maxdepth) {
  GameTree tree(maxdepth);
  tree.self = self;
  tree.opponent = 1 - self;
  return tree.EvaluateMove(after, 1, -32000, 32000);
}

Board After(const Board& position, int color, int index) {
  GameTreeNode node;
  EXPECT_GT(node.GenerateMoves(position, color), index);
  return node.moves[index];
}

// Red man on 9; black king on 13, black men on 14 and 30. Red must capture: 9x14 to 18 is
// listed first and leaves red a man against a king and a man (-2); 9x13 to 16 takes the king
// (-1).
const char* const kTakeTheKing = "oooo oooo oroo oBbo oooo oooo oooo oobo";

// Red man on 21, red king on 22, red man on 24; black men on 25 and 28. Both of red's moves
// take 25. 21x25 to 30 crowns a man (red 5 against 1: +4), but then black's 28 takes 24,
// landing on the square 21 just left (+3 after the reply). 22x25 to 29 keeps 21 occupied, so
// black's 28 can neither step to 24 nor jump it: black has no move (+3 by material).
const char* const kBlockTheOpponent = "oooo oooo oooo oooo oooo orRo rboo booo";

// Red men on 22 and 27; black men on 29 and 31. Red's 27 faces 31 and cannot move. 22 to 26
// invites 31x26 to 22, after which 27 can step to 31 and be crowned (0 after red's reply).
// 22 to 25 invites 29x25 to 22, after which 27 is still stuck: red has no move (-1 by
// material).
const char* const kAvoidBeingBlocked = "oooo oooo oooo oooo oooo ooro ooor obob";

TEST(Search, SideWithoutMoveLeavesThePositionAndDrawsNothing) {
  Board blocked = Layout("oooo oooo oooo oooo oooo oooo ooor ooob");
  for (int depth : {1, 2, 6}) {
    Choice c = Select(blocked, kRed, depth);
    EXPECT_EQ(c.result, -1);
    EXPECT_TRUE(SamePosition(blocked, c.board));
    EXPECT_EQ(c.draws, 0);
  }
}

TEST(Search, SingleMoveIsMadeAtOnceWithoutDrawing) {
  // The only move is the compulsory capture 9x13 to 16.
  Board position = Layout("oooo oooo oroo oboo oooo oboo oooo oooo");
  Board expected = Layout("oooo oooo oooo oooo rooo oboo oooo oooo");
  for (int depth : {-1, 0, 1, 2, 6}) {
    Choice c = Select(position, kRed, depth);
    EXPECT_EQ(c.result, 0) << "depth " << depth;
    EXPECT_TRUE(SamePosition(expected, c.board)) << "depth " << depth;
    EXPECT_EQ(c.draws, 0) << "depth " << depth;
  }
}

TEST(Search, TreeRemembersItsSidesAndHoldsNoListBetweenMoves) {
  GameTree tree(4);
  EXPECT_EQ(tree.head, nullptr);
  EXPECT_EQ(tree.maxdepth, 4);
  Board board(start);
  EXPECT_EQ(tree.SelectNextMove(board, kBlack), 0);
  EXPECT_EQ(tree.self, kBlack);
  EXPECT_EQ(tree.opponent, kRed);
  EXPECT_EQ(tree.head, nullptr);
  EXPECT_EQ(tree.SelectNextMove(board, kRed), 0);
  EXPECT_EQ(tree.self, kRed);
  EXPECT_EQ(tree.opponent, kBlack);
}

TEST(Search, DepthOneTakesTheBetterCaptureWithoutDrawing) {
  Board position = Layout(kTakeTheKing);
  GameTreeNode node;
  node.GenerateMoves(position, kRed);
  ASSERT_EQ(ListedMoves(position, node), (std::vector<MoveText>{Jump(9, 14, 18), Jump(9, 13, 16)}));
  EXPECT_EQ(ValueAfterMove(node.moves[0], kRed, 1), -2);
  EXPECT_EQ(ValueAfterMove(node.moves[1], kRed, 1), -1);

  Choice c = Select(position, kRed, 1);
  EXPECT_EQ(c.result, 0);
  EXPECT_TRUE(SamePosition(Layout("oooo oooo oooo oobo rooo oooo oooo oobo"), c.board));
  EXPECT_EQ(c.draws, 0);
}

TEST(Search, LeavingTheOpponentWithoutMoveScoresThirtyAndBeatsMaterial) {
  Board position = Layout(kBlockTheOpponent);
  Board crown = After(position, kRed, 0);  // 21x25 to 30
  Board block = After(position, kRed, 1);  // 22x25 to 29
  ASSERT_EQ(ReadMove(position, crown), Jump(21, 25, 30, true));
  ASSERT_EQ(ReadMove(position, block), Jump(22, 25, 29, true));

  // At depth 1 both are leaves, scored by material: the blocked opponent is not seen.
  EXPECT_EQ(ValueAfterMove(crown, kRed, 1), 4);
  EXPECT_EQ(ValueAfterMove(block, kRed, 1), 3);
  Choice shallow = Select(position, kRed, 1);
  EXPECT_TRUE(SamePosition(crown, shallow.board));
  EXPECT_EQ(shallow.draws, 0);

  for (int depth : {2, 3}) {
    EXPECT_EQ(ValueAfterMove(crown, kRed, depth), 3) << "depth " << depth;
    EXPECT_EQ(ValueAfterMove(block, kRed, depth), 30) << "depth " << depth;
    Choice deep = Select(position, kRed, depth);
    EXPECT_TRUE(SamePosition(block, deep.board)) << "depth " << depth;
    EXPECT_EQ(deep.draws, 0) << "depth " << depth;
  }
}

TEST(Search, LineWhereOwnSideCannotMoveScoresMinusThirty) {
  Board position = Layout(kAvoidBeingBlocked);
  Board open = After(position, kRed, 0);   // 22 to 26
  Board stuck = After(position, kRed, 1);  // 22 to 25
  ASSERT_EQ(ReadMove(position, open), Step(22, 26));
  ASSERT_EQ(ReadMove(position, stuck), Step(22, 25));

  // Depth 3: red is to move after black's reply and has none on the 22-25 line.
  EXPECT_EQ(ValueAfterMove(stuck, kRed, 3), -30);
  EXPECT_EQ(ValueAfterMove(open, kRed, 3), 0);
  Choice c = Select(position, kRed, 3);
  EXPECT_TRUE(SamePosition(open, c.board));
  EXPECT_EQ(c.draws, 0);

  // Depth 2: the position with red stuck is a leaf and scored by material like the other,
  // so the two tie and one number is drawn.
  EXPECT_EQ(ValueAfterMove(stuck, kRed, 2), -1);
  EXPECT_EQ(ValueAfterMove(open, kRed, 2), -1);
  EXPECT_EQ(Select(position, kRed, 2).draws, 1);
}

TEST(Search, DepthZeroOrLessSearchesLikeDepthOne) {
  std::vector<reference::Position> positions = reference::MiddleGamePositions(20);
  positions.push_back({Board(start), kBlack});
  positions.push_back({Layout(kBlockTheOpponent), kRed});
  positions.push_back({Layout(kTakeTheKing), kRed});
  unsigned seed = 7;
  for (const reference::Position& p : positions) {
    Choice one = Select(p.board, p.side, 1, seed);
    for (int depth : {0, -1, -100}) {
      Choice c = Select(p.board, p.side, depth, seed);
      EXPECT_EQ(c.result, one.result) << ToText(p.board) << " depth " << depth;
      EXPECT_TRUE(SamePosition(one.board, c.board)) << ToText(p.board) << " depth " << depth;
      EXPECT_EQ(c.draws, one.draws) << ToText(p.board) << " depth " << depth;
    }
    seed++;
  }
}

// From the opening every move of black scores 0 at depth 1: six numbers are drawn, one for
// each move after the first, and the last move whose number was odd is taken (the first move
// when none was).
TEST(Search, RootTiesFollowTheDrawnNumbers) {
  Board opening(start);
  GameTreeNode node;
  ASSERT_EQ(node.GenerateMoves(opening, kBlack), 7);
  for (unsigned seed = 1; seed <= 300; seed++) {
    std::srand(seed);
    int expected = 0;
    for (int i = 1; i < 7; i++)
      if (std::rand() % 2 == 1) expected = i;
    Choice c = Select(opening, kBlack, 1, seed);
    EXPECT_EQ(c.draws, 6) << "seed " << seed;
    EXPECT_TRUE(SamePosition(node.moves[expected], c.board)) << "seed " << seed;
  }
}

// Over many choices from the opening: the last move half of the time, the one before a
// quarter, ..., the first and the second each 1/64. The bound is six standard deviations, and
// the sequence is seeded, so the outcome is fixed; a tie rule that is off by one move or
// draws a different number of times lands far outside it.
TEST(Search, RootTiesFavourLaterMovesByHalves) {
  Board opening(start);
  GameTreeNode node;
  ASSERT_EQ(node.GenerateMoves(opening, kBlack), 7);
  const double kShare[7] = {1.0 / 64, 1.0 / 64, 1.0 / 32, 1.0 / 16, 1.0 / 8, 1.0 / 4, 1.0 / 2};
  const int kTrials = 64000;
  int counts[7] = {};
  GameTree tree(1);
  std::srand(2024);
  for (int t = 0; t < kTrials; t++) {
    Board board = opening;
    tree.SelectNextMove(board, kBlack);
    int chosen = -1;
    for (int i = 0; i < 7; i++)
      if (reference::SameBoard(board, node.moves[i])) chosen = i;
    ASSERT_GE(chosen, 0);
    counts[chosen]++;
  }
  for (int i = 0; i < 7; i++) {
    double expected = kTrials * kShare[i];
    double bound = 6 * std::sqrt(kTrials * kShare[i] * (1 - kShare[i]));
    EXPECT_NEAR(counts[i], expected, bound) << "move " << i;
  }
}

// Middle-game positions at every depth the game offers and those between: the same move and
// the same count of drawn numbers as the search written out plainly over the grid generator.
TEST(Search, AgreesWithThePlainSearchOnMiddleGamePositions) {
  std::vector<reference::Position> positions = reference::MiddleGamePositions();
  ASSERT_GE(positions.size(), 50u);
  unsigned seed = 100;
  for (int depth = 1; depth <= 6; depth++) {
    for (const reference::Position& p : positions) {
      Choice c = Select(p.board, p.side, depth, seed);

      reference::Search plain{depth};
      reference::MoveList list;
      int winner = -1;
      int draws = CountDraws(seed, [&] { winner = plain.Choose(p.board, p.side, list); });
      ASSERT_GE(winner, 0);
      EXPECT_EQ(c.result, 0);
      EXPECT_TRUE(SamePosition(reference::FromGrid(list.move[winner].after), c.board))
          << ToText(p.board) << " side " << p.side << " depth " << depth;
      EXPECT_EQ(c.draws, draws) << ToText(p.board) << " side " << p.side << " depth " << depth;
      seed++;
    }
  }
}

// Values inside the search are searched with every kind of window, not only those the root
// hands out: any window, starting at either kind of node, gives the value the plain search
// gives.
TEST(Search, EvaluateMoveAgreesWithThePlainSearchForAnyWindow) {
  std::vector<reference::Position> positions = reference::MiddleGamePositions(150);
  uint32_t state = 99;
  auto next = [&state]() {
    state = state * 1103515245u + 12345u;
    return int(state >> 16);
  };
  int compared = 0;
  for (const reference::Position& p : positions) {
    for (int maxdepth = 2; maxdepth <= 5; maxdepth++) {
      for (int depth : {1, 2}) {
        int alpha = -12 + next() % 16;
        int beta = alpha + 1 + next() % 10;
        if (next() % 4 == 0) {
          alpha = -32000;
          beta = 32000;
        }
        GameTree tree(maxdepth);
        tree.self = 1 - p.side;  // the side that just moved into this position
        tree.opponent = p.side;
        if (depth == 2) std::swap(tree.self, tree.opponent);
        reference::Search plain{maxdepth};
        plain.self = tree.self;
        plain.opponent = tree.opponent;
        int expected = plain.Value(reference::ToGrid(p.board), depth, alpha, beta);
        EXPECT_EQ(tree.EvaluateMove(p.board, depth, alpha, beta), expected)
            << ToText(p.board) << " self " << tree.self << " depth " << depth << " of " << maxdepth << " window "
            << alpha << ".." << beta;
        compared++;
      }
    }
  }
  EXPECT_EQ(compared, 150 * 4 * 2);
}

// The cases above are worth something only if they tell this game's window rules from the
// textbook ones (each value narrowing the window only when it is better, and the root keeping
// its best value as the lower bound). With the textbook rules some root choices and some
// values inside the search come out differently.
TEST(Search, TheCasesTellTheWindowRulesApart) {
  std::vector<reference::Position> positions = reference::MiddleGamePositions();
  int choices = 0;
  unsigned seed = 500;
  for (int depth : {4, 6}) {
    for (const reference::Position& p : positions) {
      reference::Search game{depth};
      reference::Search textbook{depth};
      textbook.outright = false;
      reference::MoveList a, b;
      int wa = -1, wb = -1;
      int da = CountDraws(seed, [&] { wa = game.Choose(p.board, p.side, a); });
      int db = CountDraws(seed, [&] { wb = textbook.Choose(p.board, p.side, b); });
      if (da != db ||
          !reference::SameBoard(reference::FromGrid(a.move[wa].after), reference::FromGrid(b.move[wb].after)))
        choices++;
      seed++;
    }
  }
  EXPECT_GE(choices, 5);

  int values = 0;
  for (const reference::Position& p : reference::MiddleGamePositions(150)) {
    for (int window = 0; window < 8; window++) {
      reference::Search game{5};
      reference::Search textbook{5};
      textbook.outright = false;
      game.self = textbook.self = 1 - p.side;
      game.opponent = textbook.opponent = p.side;
      int alpha = -4 + window, beta = alpha + 2;
      reference::Grid grid = reference::ToGrid(p.board);
      if (game.Value(grid, 1, alpha, beta) != textbook.Value(grid, 1, alpha, beta)) values++;
    }
  }
  EXPECT_GE(values, 5);
}

}  // namespace
