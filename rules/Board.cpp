// A position as three bitmaps over the 32 playable squares.
#include <bitset>
#include <cstdio>

#include "rules/rules.h"

// clang-format off
char start[8][4] = {
  {'r', 'r', 'r', 'r'},
  {'r', 'r', 'r', 'r'},
  {'r', 'r', 'r', 'r'},
  {'o', 'o', 'o', 'o'},
  {'o', 'o', 'o', 'o'},
  {'b', 'b', 'b', 'b'},
  {'b', 'b', 'b', 'b'},
  {'b', 'b', 'b', 'b'},
};
// clang-format on

Board::Board() : positions(0), owner(0), type(0) {}

// The layout is applied to an empty board: a character outside the table leaves its square as
// it was, and on a board being built that is empty (never indeterminate memory).
Board::Board(char spots[][4]) : Board() {
  for (int i = 0; i < 8; i++) {
    for (int j = 0; j < 4; j++) {
      int pos = i * 4 + j;
      switch (spots[i][j]) {
        case 'r': SetPosition(pos, 1, 1, 0); break;
        case 'R': SetPosition(pos, 1, 1, 1); break;
        case 'b': SetPosition(pos, 1, 0, 0); break;
        case 'B': SetPosition(pos, 1, 0, 1); break;
        case 'o':
        case 'O': SetPosition(pos, 0, 0, 0); break;
        default: break;  // an unknown character keeps whatever the square held
      }
    }
  }
}

void Board::GetPosition(int pos, unsigned long& filled, unsigned long& color, unsigned long& piece) const {
  filled = (positions >> pos) & 1;
  color = (owner >> pos) & 1;
  piece = (type >> pos) & 1;
}

void Board::SetPosition(int pos, unsigned long filled, unsigned long color, unsigned long piece) {
  uint32_t bit = uint32_t(1) << pos;
  positions = (positions & ~bit) | (uint32_t(filled & 1) << pos);
  owner = (owner & ~bit) | (uint32_t(color & 1) << pos);
  type = (type & ~bit) | (uint32_t(piece & 1) << pos);
}

int Board::Evaluate(int color) const {
  // A man counts once and a king twice: count every piece, then the kings again.
  uint32_t red = positions & owner;
  uint32_t black = positions & ~owner;
  int totalred = int(std::bitset<32>(red).count() + std::bitset<32>(red & type).count());
  int totalblack = int(std::bitset<32>(black).count() + std::bitset<32>(black & type).count());

  if (color == 1) {
    if (totalblack == 0) return 30;
    if (totalred == 0) return -30;
    return totalred - totalblack;
  }
  if (totalred == 0) return 30;
  if (totalblack == 0) return -30;
  return totalblack - totalred;
}

void DoBinary(long l) {
  char text[33];
  for (int bit = 31; bit >= 0; bit--) text[31 - bit] = ((unsigned long)l >> bit) & 1 ? '1' : '0';
  text[32] = '\0';
  std::puts(text);
}
