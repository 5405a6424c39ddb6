// The command line: /r and /b followed by H (person) or C (computer), /d followed by the
// difficulty. FAITHFUL: only the second character of an argument names the option, so its first
// one may be anything ("-rH" and "xrH" work like "/rH"), and the first argument naming an option
// wins. Anything else on the line is ignored, nothing is checked, and "?" gives the usage text
// only when it stands alone.
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "game/game.h"

namespace {

// The first argument after the program name whose second character is `letter` in either
// case, or null. An empty argument has no second character to look at.
const char* FindOption(int argc, char* argv[], char letter) {
  for (int i = 1; i < argc; i++) {
    const char* arg = argv[i];
    if (arg[0] == '\0') continue;
    if (std::toupper((unsigned char)arg[1]) == letter) return arg;
  }
  return nullptr;
}

// Decimal value from the third character on: optional sign, leading digits, 0 when there are
// none. A value beyond the range of int gives INT_MAX or INT_MIN instead of undefined behaviour.
int DifficultyValue(const char* digits) {
  long value = std::strtol(digits, nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return (int)value;
}

}  // namespace

void ParseArgs(int argc, char* argv[], int& red, int& black, int& diff) {
  if (argc == 2 && std::strcmp(argv[1], "?") == 0) {
    std::cout << "USAGE: Velkaran /d# /r[H/C] /b[H/C]" << std::endl;
    std::cout << "       Where # is difficulty level" << std::endl;
    std::cout << "       H is for human and C is for computer." << std::endl;
    std::exit(0);
  }

  red = 1;
  black = 0;
  diff = 2;

  // The option letter is the second character, so the third always exists (it may be the
  // terminator, which means computer for /r and /b and 0 for /d).
  if (const char* arg = FindOption(argc, argv, 'R')) red = std::toupper((unsigned char)arg[2]) == 'H' ? 0 : 1;
  if (const char* arg = FindOption(argc, argv, 'B')) black = std::toupper((unsigned char)arg[2]) == 'H' ? 0 : 1;
  if (const char* arg = FindOption(argc, argv, 'D')) diff = DifficultyValue(arg + 2);

  std::cout << "Red = " << red << std::endl;
  std::cout << "Black = " << black << std::endl;
  std::cout << "Diff = " << diff << std::endl;
}
