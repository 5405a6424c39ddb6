// Graphics start-up and assets, the title screen, the board and the game pointer.
#include "screens/DRAW.h"

#include <cstdio>
#include <cstdlib>

#include "modex/XPAL.h"
#include "modex/XPBITMAP.h"
#include "modex/XRECT.h"
#include "modex/XTEXT.h"
#include "modex/xbmtools.h"
#include "modex/xmain.h"
#include "mouse/XMOUSE.h"
#include "rules/rules.h"
#include "screens/LAYOUT.h"
#include "screens/PCX.h"
#include "screens/WAD.h"

static const char ARCHIVE[] = "velkaran.dat";

unsigned char *titlepal, *pal, *pal3d;
unsigned char *titleback, *titlestuff, *checkerpeices, *checkerpeices3d, *realdeal;
unsigned char *mousepic, *mousebox;
unsigned char *background, *background3d;
unsigned char* mousepointer;

int checkx, checky, checkz, checkup, checkdirx, checkdiry;

// Sizes of the sprite images: the bitmap with its two header bytes.
static const int BIG_IMAGE = 2 + SPRITE_SIDE * SPRITE_SIDE;                // 1602
static const int SMALL_IMAGE = 2 + SMALL_SPRITE_SIDE * SMALL_SPRITE_SIDE;  // 402
static const int PALETTE_BYTES = 768;

// Staging buffer for one linear sprite image before it is converted to planar form.
static unsigned char tile[BIG_IMAGE];

// ---- Start-up and shut-down ------------------------------------------------------------------

struct PaletteMember {
  const char* name;
  unsigned char** buffer;
};

static const PaletteMember palettemembers[] = {
    {"title.pal", &titlepal},
    {"chess.pal", &pal},
    {"chess3d.pal", &pal3d},
};

// A sprite member: its image side, how many images are read (0: the count stored in the file),
// how many the screens draw from it, and the source line its short reads report.
// FAITHFUL: a short read reports "fread error in DRAW on line N", N being the system's own line
// number for that member's read. Where a fixed count is given, the count stored in the file is
// read and ignored. checks.dat is loaded although nothing draws it.
struct SpriteMember {
  const char* name;
  unsigned char** buffer;
  int side;
  int fixedcount;
  int imagesused;
  int readline;
};

// clang-format off
static const SpriteMember spritemembers[] = {
    {"titlpict.dat", &titleback,       SPRITE_SIDE,       0, 48, 77},
    {"titlstuf.dat", &titlestuff,      SPRITE_SIDE,       0, 9,  88},
    {"checker4.dat", &checkerpeices,   SPRITE_SIDE,       8, 8,  99},
    {"check3d.dat",  &checkerpeices3d, SPRITE_SIDE,       4, 4,  110},
    {"checks.dat",   &realdeal,        SMALL_SPRITE_SIDE, 4, 4,  121},
    {"mouse.dat",    &mousepic,        SMALL_SPRITE_SIDE, 0, 3,  132},
    {"box.dat",      &mousebox,        SPRITE_SIDE,       0, 1,  144},
};
// clang-format on

// Once the video mode has changed, a start-up failure takes the mouse handler out and brings
// the text mode back before it prints, so that the message can be read.
static int graphicsstarted;

[[noreturn]] static void startupfailure(const char* message) {
  if (graphicsstarted) {
    x_mouse_remove();
    x_text_mode();
  }
  fputs(message, stdout);
  exit(255);
}

// FAITHFUL: a missing member is reported with the one letter "t" and no line end, an
// allocation that fails with "Like".
static FILE* openmember(const char* name) {
  FILE* stream = wopen(ARCHIVE, name);
  if (stream == NULL) startupfailure("t");
  return stream;
}

static unsigned char* allocate(long bytes) {
  unsigned char* buffer = bytes > 0 ? (unsigned char*)malloc((size_t)bytes) : NULL;
  if (buffer == NULL) startupfailure("Like\n");
  return buffer;
}

static void loadpalette(const PaletteMember& member) {
  FILE* stream = openmember(member.name);
  *member.buffer = allocate(PALETTE_BYTES);
  if (fread(*member.buffer, 1, PALETTE_BYTES, stream) != PALETTE_BYTES) {
    fclose(stream);
    startupfailure("Error reading palette file.\n");
  }
  fclose(stream);
}

static void loadsprites(const SpriteMember& member) {
  FILE* stream = openmember(member.name);
  unsigned char countbytes[2];
  if (fread(countbytes, 1, 2, stream) != 2) {
    fclose(stream);
    startupfailure("reading objects\n");
  }
  int count = (short)(countbytes[0] | countbytes[1] << 8);
  if (member.fixedcount > 0) {
    count = member.fixedcount;
  } else if (count < member.imagesused) {
    // The screens draw a fixed number of images from this set; fewer would be drawn from
    // past the end of its buffer.
    fclose(stream);
    char message[80];
    snprintf(message, sizeof message, "%s holds %d images, %d needed.\n", member.name, count, member.imagesused);
    startupfailure(message);
  }

  int pixels = member.side * member.side;
  int imagesize = 2 + pixels;
  unsigned char* buffer = allocate((long)count * imagesize);
  *member.buffer = buffer;
  tile[0] = (unsigned char)member.side;
  tile[1] = (unsigned char)member.side;
  for (int k = 0; k < count; k++) {
    if (fread(tile + 2, 1, (size_t)pixels, stream) != (size_t)pixels) {
      error("DRAW", member.readline, "fread");
    }
    x_bm_to_pbm((char*)tile, (char*)(buffer + (long)k * imagesize));
  }
  fclose(stream);
}

static unsigned char* loadpicture(const char* name) {
  unsigned char* picture = PCXtoPBM(ARCHIVE, name);
  if (picture == NULL) {
    char message[80];
    snprintf(message, sizeof message, "Error reading picture %s.\n", name);
    startupfailure(message);
  }
  return picture;
}

void setupgraphics() {
  for (const PaletteMember& member : palettemembers) loadpalette(member);

  x_set_mode(1, 320);
  graphicsstarted = 1;
  x_set_doublebuffer(PAGE_HEIGHT);
  x_put_pal_raw(pal, 256, 0);
  x_text_init();
  x_mouse_init();
  x_hide_mouse();
  MouseButtonStatus = 0;
  MouseX = 160;
  MouseY = 120;

  for (const SpriteMember& member : spritemembers) {
    loadsprites(member);
    if (member.buffer == &mousepic) mousepointer = pointerimage(POINTER_NORMAL);
  }

  background = loadpicture("forgame1.pcx");
  background3d = loadpicture("forgame6.pcx");
}

unsigned char* pointerimage(int image) { return mousepic + image * SMALL_IMAGE; }

void deinitgraphics() {
  x_mouse_remove();
  x_text_mode();
}

void error(const char* input, int inputline, const char* errortype) {
  x_mouse_remove();
  x_text_mode();
  printf("%s error in %s on line %d", errortype, input, inputline);
  exit(255);
}

// ---- Title screen ----------------------------------------------------------------------------

// Title-screen pictures in the titlestuff set.
static const int PICTURE_FLAT = 0, PICTURE_PERSON = 2, PICTURE_INCREASE = 7, PICTURE_DECREASE = 8;

static unsigned char* titleimage(int k) { return titlestuff + k * BIG_IMAGE; }

// Steps a choice by one, wrapping around at both ends of 0..last.
static void stepchoice(int& choice, int step, int last) {
  choice += step;
  if (choice < 0) choice = last;
  if (choice > last) choice = 0;
}

int title(int& side1player, int& side2player, int& boardstyle) {
  x_put_pal_raw(titlepal, 256, 0);
  for (;;) {
    for (int i = 0; i < TITLE_TILES_DOWN; i++) {
      for (int j = 0; j < TITLE_TILES_ACROSS; j++) {
        x_put_pbm(SCREEN_LEFT + SPRITE_SIDE * j, SCREEN_TOP + SPRITE_SIDE * i, HiddenPageOffs,
                  titleback + (TITLE_TILES_ACROSS * i + j) * BIG_IMAGE);
      }
    }
    x_put_masked_pbm(CHOICE_X, CHOICE_ROW_Y[0], HiddenPageOffs, titleimage(side1player + PICTURE_PERSON));
    for (int row = 0; row < 3; row++) {
      x_put_masked_pbm(DECREASE_X, CHOICE_ROW_Y[row], HiddenPageOffs, titleimage(PICTURE_DECREASE));
      x_put_masked_pbm(INCREASE_X, CHOICE_ROW_Y[row], HiddenPageOffs, titleimage(PICTURE_INCREASE));
    }
    x_put_masked_pbm(CHOICE_X, CHOICE_ROW_Y[1], HiddenPageOffs, titleimage(boardstyle + PICTURE_FLAT));
    x_put_masked_pbm(CHOICE_X, CHOICE_ROW_Y[2], HiddenPageOffs, titleimage(side2player + PICTURE_PERSON));
    drawmouse(0);
    x_page_flip(SCREEN_LEFT, SCREEN_TOP);

    if (MouseButtonRef == 0 && !kbhit()) continue;
    int key = 0;
    if (kbhit()) key = getch();

    int step = 0;
    if (MouseButtonRef != 0 && MouseX >= DECREASE_X && MouseX <= DECREASE_X + BUTTON_SIZE) {
      step = -1;
    } else if (MouseButtonRef != 0 && MouseX >= INCREASE_X && MouseX <= INCREASE_X + BUTTON_SIZE) {
      step = 1;
    } else {
      return key == 27 ? 1 : 0;
    }
    int y = MouseY;
    if (y >= CHOICE_ROW_Y[0] && y <= CHOICE_ROW_Y[0] + BUTTON_SIZE) {
      stepchoice(side1player, step, 4);
    } else if (y >= CHOICE_ROW_Y[1] && y <= CHOICE_ROW_Y[1] + BUTTON_SIZE) {
      stepchoice(boardstyle, step, 1);
    } else if (y >= CHOICE_ROW_Y[2] && y <= CHOICE_ROW_Y[2] + BUTTON_SIZE) {
      stepchoice(side2player, step, 4);
    } else {
      continue;  // FAITHFUL: between the bands, ignored for as long as the button stays down
    }
    // FAITHFUL: the clear lasts until the handler's next event, movement included, so a button
    // held down on a step button while the mouse moves steps the choice again. The click that
    // starts the game is not cleared.
    MouseButtonRef = 0;
  }
}

// ---- Board and pointer -----------------------------------------------------------------------

// Sprite images of both piece sets, and the result figures of the flat set.
static const int IMAGE_RED_MAN = 0, IMAGE_BLACK_MAN = 2;
static const int IMAGE_RED_WON = 4, IMAGE_BLACK_WON = 5, IMAGE_NO_WINNER = 6, IMAGE_SHADOW = 7;

static unsigned char* sprite(unsigned char* set, int k) { return set + k * BIG_IMAGE; }

// Draws every piece of the position from `set`, placing square 4i + j with `place`.
template <typename Place>
static void drawpieces(const Board& board, unsigned char* set, Place place) {
  Board position = board;
  for (int i = 0; i < 8; i++) {
    for (int j = 0; j < 4; j++) {
      unsigned long filled, owner, piece;
      position.GetPosition(4 * i + j, filled, owner, piece);
      if (!filled) continue;
      int image = (owner ? IMAGE_RED_MAN : IMAGE_BLACK_MAN) + (int)piece;
      int x, y;
      place(i, j, x, y);
      x_put_masked_pbm(x, y, HiddenPageOffs, sprite(set, image));
    }
  }
}

// One ground step of the result figure, bouncing off the edges of its field.
static void moveonground(int& position, int& direction) {
  position += direction;
  if (position > FIGURE_GROUND_MAX) {
    position = FIGURE_GROUND_MAX;
    direction = -direction;
  } else if (position < FIGURE_GROUND_MIN) {
    position = FIGURE_GROUND_MIN;
    direction = -direction;
  }
}

static void animateresult() {
  if (checkz == 0) {
    checkdirx = rand() % 5 - 2;
    checkdiry = rand() % 5 - 2;
  }
  moveonground(checkx, checkdirx);
  moveonground(checky, checkdiry);
  if (checkup == 1) {
    checkz++;
    if (checkz == FIGURE_MAX_HOP) checkup = 0;
  } else if (checkup == 0) {
    checkz--;
    if (checkz <= 0) checkup = 1;
  }
}

void Board::Draw(int boardstyle, int thewinner) {
  // FAITHFUL: 326 pixels wide at a logical width of 320; columns 320-325 of a line are columns
  // 0-5 of the next, so columns 0-5 of line 246 are cleared too.
  x_rect_fill(0, 5, 325, 245, HiddenPageOffs, 0);
  if (boardstyle == 0) {
    x_put_pal_raw(pal, 256, 0);
    x_put_pbm(FLAT_BOARD_X, FLAT_BOARD_Y, HiddenPageOffs, background);
    drawpieces(*this, checkerpeices, [](int i, int j, int& x, int& y) {
      x = flatsquarex(flatcolumn(i, j)) + FLAT_PIECE_DX;
      y = flatsquarey(i) + FLAT_PIECE_DY;
    });
    drawmouse(1);
    if (thewinner == -1 || thewinner == 1 || thewinner == 0) {
      animateresult();
      int figure = thewinner == -1 ? IMAGE_RED_WON : thewinner == 1 ? IMAGE_BLACK_WON : IMAGE_NO_WINNER;
      x_put_masked_pbm(checkx + FIGURE_DX, checky, HiddenPageOffs, sprite(checkerpeices, IMAGE_SHADOW));
      x_put_masked_pbm(checkx + FIGURE_DX, checky - checkz, HiddenPageOffs, sprite(checkerpeices, figure));
    }
  } else {
    x_put_pal_raw(pal3d, 256, 0);
    x_put_pbm(BOARD3D_X, BOARD3D_Y, HiddenPageOffs, background3d);
    drawpieces(*this, checkerpeices3d, [](int i, int j, int& x, int& y) {
      x = piece3dx(i, j);
      y = piece3dy(i);
    });
  }
  x_page_flip(SCREEN_LEFT, SCREEN_TOP);
}

void drawmouse(int ingame) {
  int x = MouseX, y = MouseY;
  if (x < POINTER_LEFT) x = POINTER_LEFT;
  if (y < POINTER_TOP) y = POINTER_TOP;
  if (x > POINTER_RIGHT) x = POINTER_RIGHT;
  if (y > POINTER_BOTTOM) y = POINTER_BOTTOM;
  x_put_masked_pbm(x, y, HiddenPageOffs, mousepointer);
  if (ingame > 0) {
    // FAITHFUL: the square comes from the pointer's position before it was kept within bounds.
    int s = GetSquare(MouseX, MouseY);
    if (s != -1) {
      int row = s / 4;
      x_put_masked_pbm(flatsquarex(flatcolumn(row, s % 4)) + HIGHLIGHT_DX, flatsquarey(row) + HIGHLIGHT_DY,
                       HiddenPageOffs, mousebox);
    }
  }
}

// FAITHFUL: the divisions truncate toward zero, so the strip up to a square's width left of a
// row's first playable square answers with that square too.
int GetSquare(int x, int y) {
  if (y < FLAT_BOARD_Y) return -1;
  int row = (y - FLAT_BOARD_Y) / SQUARE_SIZE;
  if (row >= BOARD_ROWS) return -1;  // below the board: the pointer reaches y 240, the board ends at 236
  int left = flatsquarex(flatcolumn(row, 0));
  if (x < left - 40) return -1;
  if ((x - left) / SQUARE_SIZE % 2 != 0) return -1;
  int col = (x - left) / (2 * SQUARE_SIZE);
  if (col > 3) return -1;
  return 4 * row + col;
}
