// A person's move: pick a piece up and put it down with the mouse.
#include "platform/dos.h"

#include "game/game.h"
#include "mouse/XMOUSE.h"
#include "rules/rules.h"
#include "screens/DRAW.h"

Board GetUserInput(Board theboard, int color, int boardmode) {
  int from = -1;
  GameTreeNode node;

  // The click that ended the previous screen or move must not count here.
  while (MouseButtonRef != 0) {
  }

  for (;;) {
    if (kbhit()) break;
    int s = GetSquare(MouseX, MouseY);
    if (MouseButtonRef == 1) {
      if (s != -1) {
        unsigned long filled, owner, type;
        theboard.GetPosition(s, filled, owner, type);
        if (s == from) {
          from = -1;
          mousepointer = pointerimage(POINTER_NORMAL);
        } else if (from == -1 && filled == 1 && owner == (unsigned long)color) {
          from = s;
          mousepointer = pointerimage(POINTER_HOLDING);
        } else if (from != -1 && filled == 0) {
          mousepointer = pointerimage(POINTER_NORMAL);
          if (node.OkMove(theboard, color, from, s) == 0) break;
          from = -1;
        }
      }
      while (MouseButtonRef != 0) theboard.Draw(boardmode, 2);
    }
    theboard.Draw(boardmode, 2);
  }
  return theboard;
}
