// Game flow: the command line and the game settings.
//
// Settings codes: player kind 0 = person, 1 = computer; side codes 1 = red, 0 = black;
// difficulty = search depth of the computer player.
#pragma once

// Reads the command line into the settings and prints them ("Red = ", "Black = ", "Diff = "),
// or prints the usage text and ends the program with status 0 when the only argument is "?".
// Defaults: red computer, black person, difficulty 2.
void ParseArgs(int argc, char* argv[], int& red, int& black, int& diff);

class Board;

// Plays one game from `theboard` (a copy) to its end, black first; shows the result until a key
// is pressed. Player kinds: exactly 1 is the computer. Returns -1 red won, 1 black won, 0 none.
int Drive(Board theboard, int red, int black, int boardmode, int reddiff, int blackdiff);

// A person's move for `color`: the position after it, or the unchanged position when a key was
// pressed first (the key is left waiting).
Board GetUserInput(Board theboard, int color, int boardmode);
