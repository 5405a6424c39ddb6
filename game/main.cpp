// The program's entry: settings, graphics start-up, and the main loop between the title screen
// and one game until the player leaves.
#include <cstdlib>
#include <ctime>

#include "game/game.h"
#include "rules/rules.h"
#include "screens/DRAW.h"

// The search depth of each computer choice on the title screen (choice 0 is a person).
static const int choicedepth[5] = {0, 1, 2, 4, 6};

// Title choice -> player kind, setting the difficulty of a computer side.
static void choicetokind(int& side, int& difficulty) {
  if (side > 0) {
    difficulty = choicedepth[side];
    side = 1;
  }
}

// Player kind -> title choice, so the next title screen shows what the last one did.
static void kindtochoice(int& side, int difficulty) {
  if (side != 1) return;
  for (int choice = 1; choice <= 4; choice++) {
    if (choicedepth[choice] == difficulty) side = choice;
  }
}

int main(int argc, char* argv[]) {
  Board theboard(start);  // the opening position every game starts from
  int red, black;         // player kinds in a game, title choices on the title screen
  int reddiff = 0;        // difficulties: search depths of the computer players
  int blackdiff = 0;
  int boardmode = 0;  // 0 flat board, 1 three-dimensional
  int exitcode = 0;   // set by the title screen: 1 leaves the program
  int winner;

  ParseArgs(argc, argv, red, black, reddiff);
  std::srand(std::time(NULL));
  setupgraphics();

  while (exitcode == 0) {
    checkx = 50;
    checky = 50;
    checkz = 0;
    checkup = 1;
    checkdirx = 0;
    checkdiry = 0;

    exitcode = title(red, black, boardmode);
    choicetokind(red, reddiff);
    choicetokind(black, blackdiff);

    if (exitcode == 0) {
      theboard.Draw(boardmode, 2);
      winner = Drive(theboard, red, black, boardmode, reddiff, blackdiff);
      (void)winner;  // the result has been shown; nothing else uses it
    }

    kindtochoice(red, reddiff);
    kindtochoice(black, blackdiff);
  }

  deinitgraphics();
  return 0;
}
