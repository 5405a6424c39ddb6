// A first program on the graphics library: mode 1 (320 x 240) with two pages, each frame drawn
// whole into the hidden page and shown by a page flip. A ball follows the mouse, a click leaves
// a mark where the ball is, a line of text says where the pointer is, and Escape quits.
#include <cstdio>
#include <cstring>

#include "modex/XPAL.h"
#include "modex/XPBITMAP.h"
#include "modex/XRECT.h"
#include "modex/XTEXT.h"
#include "modex/xbmtools.h"
#include "modex/xmain.h"
#include "mouse/XMOUSE.h"
#include "platform/dos.h"

namespace {

// Colours: the BIOS's first sixteen, and two ramps of our own, set in main.
constexpr int BLUE = 1, WHITE = 15, YELLOW = 14, LIGHTGREY = 7;
constexpr int SKY = 64;   // 64..79: deep to pale blue
constexpr int BALL = 80;  // 80..95: dark to bright red

constexpr int SIZE = 20;  // the ball's width and height (a multiple of 4, as planar bitmaps are)
unsigned char ball[2 + SIZE * SIZE];

// The ball as a linear bitmap (one byte a pixel, easy to compute), lit from the top left and
// converted once into the planar form that is drawn. Colour 0 around it is transparent.
void MakeBall() {
  static unsigned char linear[2 + SIZE * SIZE];
  linear[0] = SIZE;
  linear[1] = SIZE;
  for (int y = 0; y < SIZE; ++y) {
    for (int x = 0; x < SIZE; ++x) {
      int dx = 2 * x - (SIZE - 1), dy = 2 * y - (SIZE - 1);  // from the centre, in half pixels
      int lx = 2 * x - 12, ly = 2 * y - 12;                  // from the highlight
      int shade = 15 - (lx * lx + ly * ly) / 60;
      if (shade < 0) shade = 0;
      bool inside = dx * dx + dy * dy < SIZE * SIZE;
      linear[2 + y * SIZE + x] = static_cast<unsigned char>(inside ? BALL + shade : 0);
    }
  }
  x_bm_to_pbm(reinterpret_cast<char*>(linear), reinterpret_cast<char*>(ball));
}

// Marks left by clicks, drawn again in every frame (each page needs them).
struct Mark {
  int x, y;
};
Mark marks[64];
int markCount = 0;

void DrawFrame(xPageHandle_t page, int x, int y) {
  // Bands of sky, then the marks, the ball and the text on top.
  for (int band = 0; band < 16; ++band) x_rect_fill(0, band * 15, 319, band * 15 + 14, page, SKY + band);
  for (int i = 0; i < markCount; ++i)
    x_rect_fill(marks[i].x - 2, marks[i].y - 2, marks[i].x + 2, marks[i].y + 2, page, YELLOW);
  x_put_masked_pbm(x - SIZE / 2, y - SIZE / 2, page, ball);

  x_set_font(1);
  x_printf(8, 6, page, WHITE, "Velkaran starter");
  x_set_font(0);
  // Only what the input changes is shown: a picture that stays the same while nothing happens
  // lets a headless run see that the program waits for input.
  x_bgprintf(0, 230, page, WHITE, BLUE, " pointer at %3d, %3d   buttons %d ", MouseX, MouseY, MouseButtonStatus);
  x_printf(8, 24, page, LIGHTGREY, "Click to leave a mark. Escape quits.");
}

}  // namespace

int main(int argc, char* argv[]) {
  // DOS programs print their usage for a lone "?" (and --help shows it before the host's options).
  if (argc == 2 && std::strcmp(argv[1], "?") == 0) {
    std::printf("USAGE: starter\n       A ball follows the mouse; a click leaves a mark; Escape quits.\n");
    return 0;
  }
  std::printf("Velkaran starter: move the mouse, click to leave a mark, Escape quits.\n");
  x_set_mode(1, 320);       // 320 x 240, lines 320 pixels long
  x_set_doublebuffer(240);  // two pages of one screen each
  x_mouse_init();           // after the pages: it keeps 42 bytes behind them
  x_text_init();
  for (int i = 0; i < 16; ++i) {
    x_set_rgb(SKY + i, 2 + i, 6 + i * 2, 20 + i * 2);
    x_set_rgb(BALL + i, 20 + i * 43 / 15, i * 3, i * 2);
  }
  MakeBall();

  int frame = 0;
  bool wasDown = false;
  for (;; ++frame) {
    if (kbhit()) {
      int key = getch();
      if (key == 0) {
        getch();  // an extended key's scan code
      } else if (key == 27) {
        break;
      }
    }
    // Keep the ball on the page: sprites are not clipped.
    int x = MouseX, y = MouseY;
    if (x < SIZE / 2) x = SIZE / 2;
    if (x > 320 - SIZE / 2) x = 320 - SIZE / 2;
    if (y < SIZE / 2) y = SIZE / 2;
    if (y > 240 - SIZE / 2) y = 240 - SIZE / 2;
    bool down = MouseButtonStatus & 1;
    if (down && !wasDown && markCount < 64) marks[markCount++] = {x, y};
    wasDown = down;

    DrawFrame(HiddenPageOffs, x, y);
    x_page_flip(0, 0);  // show it at the next retrace; the flip waits for it
  }

  x_mouse_remove();
  x_text_mode();
  std::printf("Starter finished after %d frames, %d marks.\n", frame, markCount);
  return 0;
}
