// The turn driver: one game from a position to its end, black first, and the result display.
#include "platform/dos.h"

#include "game/game.h"
#include "rules/rules.h"
#include "screens/DRAW.h"

// A side that cannot move has lost if the other side still can; otherwise nobody has won.
static int resultwhenblocked(GameTreeNode& node, const Board& theboard, int blocked, int winnerifother) {
  int other = blocked == 1 ? 0 : 1;
  return node.GenerateMoves(theboard, other) > 0 ? winnerifother : 0;
}

// One side's move. Returns 0 when it moved (or a person's turn was ended by a key) and -1 when
// the side had no move.
static int playturn(Board& theboard, int color, int kind, GameTree& tree, GameTreeNode& node, int boardmode) {
  if (kind == 1) {
    mousepointer = pointerimage(POINTER_BUSY);
    theboard.Draw(boardmode, 2);
    if (tree.SelectNextMove(theboard, color) == -1) return -1;
    mousepointer = pointerimage(POINTER_NORMAL);
    return 0;
  }
  if (node.GenerateMoves(theboard, color) == 0) return -1;
  theboard = GetUserInput(theboard, color, boardmode);
  return 0;
}

int Drive(Board theboard, int red, int black, int boardmode, int reddiff, int blackdiff) {
  GameTree redtree(reddiff);
  GameTree blacktree(blackdiff);
  GameTreeNode node;
  int winner = 0;

  for (;;) {
    if (kbhit()) break;

    if (playturn(theboard, 0, black, blacktree, node, boardmode) == -1) {
      winner = resultwhenblocked(node, theboard, 0, -1);
      break;
    }
    theboard.Draw(boardmode, 2);

    // FAITHFUL: a key found here is read, so the result display (the no-winner figure) runs
    // until the next key; one found at the top of the cycle is left waiting and ends the
    // display at once.
    if (kbhit()) {
      getch();
      if (kbhit()) getch();  // the second code of an extended key
      break;
    }

    if (playturn(theboard, 1, red, redtree, node, boardmode) == -1) {
      winner = resultwhenblocked(node, theboard, 1, 1);
      break;
    }
    theboard.Draw(boardmode, 2);
  }

  mousepointer = pointerimage(POINTER_NORMAL);
  while (!kbhit()) theboard.Draw(boardmode, winner);
  while (kbhit()) getch();
  return winner;
}
