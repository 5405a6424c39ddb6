// Game flow: the command line and the game settings.
//
// Settings codes: player kind 0 = person, 1 = computer; side codes 1 = red, 0 = black;
// difficulty = search depth of the computer player.
#pragma once

// Reads the command line into the settings and prints them ("Red = ", "Black = ", "Diff = "),
// or prints the usage text and ends the program with status 0 when the only argument is "?".
// Defaults: red computer, black person, difficulty 2.
void ParseArgs(int argc, char *argv[], int &red, int &black, int &diff);
