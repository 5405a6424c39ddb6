// The computer player: a depth-limited search over material scores.
//
// FAITHFUL: the window rules are this player's own and decide its moves, so they are kept exactly:
// each value found replaces the bound outright (not the better of the two), at the root each
// successor's value becomes the lower bound of the next one, and a node returns the best (or
// worst) of the values it saw, kept apart from the window.
#include <cstdlib>

#include "rules/rules.h"

namespace {

// Starting values of the bounds and of the best and worst values, outside every real score.
constexpr int kLowest = -32000;
constexpr int kHighest = 32000;

// Scores of a node at which the side to move has no move.
constexpr int kOpponentBlocked = 30;
constexpr int kSelfBlocked = -30;

}  // namespace

GameTree::GameTree(int maxdep) : head(nullptr), self(0), opponent(1), maxdepth(maxdep) {}

int GameTree::SelectNextMove(Board& theboard, int color) {
  self = color;
  opponent = color == 1 ? 0 : 1;

  GameTreeNode root;
  head = &root;
  root.GenerateMoves(theboard, self);

  if (root.nummoves == 0) {
    head = nullptr;
    return -1;
  }
  if (root.nummoves == 1) {
    theboard = root.moves[0];
    head = nullptr;
    return 0;
  }

  int winner = 0;
  int bestnumber = kLowest;
  int alpha = kLowest;
  int beta = kHighest;
  for (int i = 0; i < root.nummoves; i++) {
    alpha = EvaluateMove(root.moves[i], 1, alpha, beta);
    if (alpha > bestnumber) {
      bestnumber = alpha;
      winner = i;
    } else if (alpha == bestnumber) {
      // Among k equal values the last is kept with chance 1/2, the one before with 1/4, ...
      if (std::rand() % 2 == 1) winner = i;
    }
  }

  theboard = root.moves[winner];
  head = nullptr;
  return 0;
}

int GameTree::EvaluateMove(Board theboard, int depth, int alpha, int beta) {
  int best = kLowest;
  int worst = kHighest;

  // Leaves are scored by material alone, even when the side to move there is blocked.
  if (depth >= maxdepth) return theboard.Evaluate(self);

  // One list per interior node, on the stack for as long as its loop runs.
  GameTreeNode node;
  const bool leaves = depth + 1 >= maxdepth;

  if (depth % 2 != 0) {
    // The opponent moves: each reply's value becomes the upper bound.
    if (node.GenerateMoves(theboard, opponent) == 0) return kOpponentBlocked;
    for (int i = 0; i < node.nummoves && alpha < beta; i++) {
      beta = leaves ? node.moves[i].Evaluate(self) : EvaluateMove(node.moves[i], depth + 1, alpha, beta);
      if (beta < worst) worst = beta;
    }
    return worst;
  }

  // The computer's side moves: each value becomes the lower bound.
  if (node.GenerateMoves(theboard, self) == 0) return kSelfBlocked;
  for (int i = 0; i < node.nummoves && alpha < beta; i++) {
    alpha = leaves ? node.moves[i].Evaluate(self) : EvaluateMove(node.moves[i], depth + 1, alpha, beta);
    if (alpha > best) best = alpha;
  }
  return best;
}
