// Move generation over the three bitmaps.
//
// Every rule is applied to all squares at once with shifts and masks: for each of the eight
// ways a piece can move (four jumps, four steps) one bitmap holds the squares from which that
// move is possible. The moves are then listed origin by origin, ascending, each origin's moves
// in the fixed order, which gives exactly the order of a square-by-square generator.
//
// Neighbours by row parity (s % 4 is the square's place in its row, 0..3):
//
//                  even row (0, 2, 4, 6)     odd row (1, 3, 5, 7)
//   down-right     +5   (not place 3)        +4
//   down-left      +4                        +3   (not place 0)
//   up-left        -4                        -5   (not place 0)
//   up-right       -3   (not place 3)        -4
//
// A jump goes two rows along one diagonal: +9 down-right, +7 down-left, -9 up-left,
// -7 up-right; it leaves the board sideways from place 3 (+9, -7) or place 0 (+7, -9) in
// either parity, so one column mask serves both.
#include <cstdint>

#include "rules/rules.h"

namespace {

constexpr uint32_t kEvenRows = 0x0F0F0F0F;
constexpr uint32_t kOddRows = 0xF0F0F0F0;
constexpr uint32_t kPlace0 = 0x11111111;        // leftmost playable square of every row
constexpr uint32_t kPlace3 = 0x88888888;        // rightmost
constexpr uint32_t kCrowningRows = 0xF000000F;  // rows 0 and 7

constexpr int kMaxMoves = sizeof(GameTreeNode::moves) / sizeof(GameTreeNode::moves[0]);

}  // namespace

// The 48 entries start as empty boards.
GameTreeNode::GameTreeNode() : nummoves(0) {}

int GameTreeNode::GenerateMoves(Board theboard, int whosturn) {
  nummoves = 0;
  if (whosturn != 0 && whosturn != 1) return 0;  // no piece belongs to any other side
  int n = 0;                                     // counted locally: stores into the list could otherwise alias nummoves

  const uint32_t side = whosturn == 1 ? ~uint32_t(0) : 0;  // owner bits of the mover's pieces
  const uint32_t occupied = theboard.positions;
  const uint32_t empty = ~occupied;
  const uint32_t mine = occupied & ~(theboard.owner ^ side);
  const uint32_t theirs = occupied & ~mine;
  const uint32_t kings = mine & theboard.type;
  // Red goes toward higher squares (forward), black toward lower ones (backward); kings of
  // either side go both ways.
  const uint32_t forward = whosturn == 1 ? mine : kings;
  const uint32_t backward = whosturn == 1 ? kings : mine;

  // Writes one successor: origin and captured square emptied, the mover on its landing square.
  // `keep` holds the king bits the mover may take: all of them for a king, rows 0 and 7 for a
  // man (a forward move can only end on row 7 and a backward one only on row 0). Twelve pieces
  // have at most 48 moves; a board set up with more pieces than a game can have may have more,
  // and those beyond the list's room are left out rather than written past its end.
  auto add = [&](uint32_t origin, uint32_t captured, uint32_t landing, uint32_t keep) {
    if (n == kMaxMoves) return;
    const uint32_t cleared = ~(origin | captured | landing);
    Board& next = moves[n++];
    next.positions = (occupied & cleared) | landing;
    next.owner = (theboard.owner & cleared) | (side & landing);
    next.type = (theboard.type & cleared) | (keep & landing);
  };

  // Origins of each jump: an opposing piece on the neighbour and an empty landing square.
  const uint32_t jumpdownright =
      forward & ~kPlace3 & (empty >> 9) & ((kEvenRows & (theirs >> 5)) | (kOddRows & (theirs >> 4)));
  const uint32_t jumpdownleft =
      forward & ~kPlace0 & (empty >> 7) & ((kEvenRows & (theirs >> 4)) | (kOddRows & (theirs >> 3)));
  const uint32_t jumpupleft =
      backward & ~kPlace0 & (empty << 9) & ((kEvenRows & (theirs << 4)) | (kOddRows & (theirs << 5)));
  const uint32_t jumpupright =
      backward & ~kPlace3 & (empty << 7) & ((kEvenRows & (theirs << 3)) | (kOddRows & (theirs << 4)));

  uint32_t jumpers = jumpdownright | jumpdownleft | jumpupleft | jumpupright;
  if (jumpers) {
    // Captures are compulsory: when there is one, no step is listed.
    do {
      const uint32_t bit = jumpers & -jumpers;
      const int odd = (bit & kOddRows) != 0;
      const uint32_t keep = kings & bit ? ~uint32_t(0) : kCrowningRows;
      if (jumpdownright & bit) add(bit, bit << (5 - odd), bit << 9, keep);
      if (jumpdownleft & bit) add(bit, bit << (4 - odd), bit << 7, keep);
      if (jumpupleft & bit) add(bit, bit >> (4 + odd), bit >> 9, keep);
      if (jumpupright & bit) add(bit, bit >> (3 + odd), bit >> 7, keep);
      jumpers ^= bit;
    } while (jumpers);
    return nummoves = n;
  }

  // Steps: +4 first (down-left from an even row, down-right from an odd one), then the other
  // forward neighbour; -4 first, then the other backward neighbour.
  const uint32_t stepfour = forward & (empty >> 4);
  const uint32_t stepforward = forward & ((kEvenRows & ~kPlace3 & (empty >> 5)) | (kOddRows & ~kPlace0 & (empty >> 3)));
  const uint32_t stepbackfour = backward & (empty << 4);
  const uint32_t stepback = backward & ((kEvenRows & ~kPlace3 & (empty << 3)) | (kOddRows & ~kPlace0 & (empty << 5)));

  uint32_t steppers = stepfour | stepforward | stepbackfour | stepback;
  while (steppers) {
    const uint32_t bit = steppers & -steppers;
    const int odd = (bit & kOddRows) != 0;
    const uint32_t keep = kings & bit ? ~uint32_t(0) : kCrowningRows;
    if (stepfour & bit) add(bit, 0, bit << 4, keep);
    if (stepforward & bit) add(bit, 0, bit << (5 - 2 * odd), keep);
    if (stepbackfour & bit) add(bit, 0, bit >> 4, keep);
    if (stepback & bit) add(bit, 0, bit >> (3 + 2 * odd), keep);
    steppers ^= bit;
  }
  return nummoves = n;
}

int GameTreeNode::OkMove(Board& theboard, int color, int from, int to) {
  GenerateMoves(theboard, color);
  for (int i = 0; i < nummoves; i++) {
    unsigned long filled, side, piece;
    moves[i].GetPosition(from, filled, side, piece);
    if (filled) continue;
    moves[i].GetPosition(to, filled, side, piece);
    if (filled && side == (unsigned long)color) {
      theboard = moves[i];
      return 0;
    }
  }
  return -1;
}
