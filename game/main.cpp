// The program's entry.
#include <cstdlib>
#include <ctime>

#include "game/game.h"
#include "rules/rules.h"

int main(int argc, char *argv[])
{
  Board theboard(start);  // the opening position every game starts from
  int red, black;         // player kinds: 0 person, 1 computer
  int reddiff = 0;        // difficulties: search depths of the computer players
  int blackdiff = 0;
  int boardmode = 0;      // 0 flat board, 1 three-dimensional
  int exitcode = 0;       // set by the title screen: 1 leaves the program

  ParseArgs(argc, argv, red, black, reddiff);
  std::srand(std::time(NULL));

  // Graphics start-up and the main loop between title screen and game come here; until they
  // do, the program ends after printing its settings.
  (void)theboard;
  (void)blackdiff;
  (void)boardmode;
  (void)exitcode;
  return 0;
}
