// Graphics start-up and assets, the title screen, the board and the game pointer.
#pragma once

// Asset buffers, filled once by setupgraphics and kept until the program ends.
extern unsigned char *titlepal, *pal, *pal3d;
extern unsigned char *titleback, *titlestuff, *checkerpeices, *checkerpeices3d, *realdeal;
extern unsigned char *mousepic, *mousebox;
extern unsigned char *background, *background3d;
// The game pointer's current image: one of the 20 x 20 images of mousepic, 402 bytes apiece.
extern unsigned char* mousepointer;
enum { POINTER_NORMAL = 0, POINTER_HOLDING = 1, POINTER_BUSY = 2 };
unsigned char* pointerimage(int image);

// The bouncing result figure: ground position, height, rising flag, ground movement per frame.
extern int checkx, checky, checkz, checkup, checkdirx, checkdiry;

void setupgraphics();
void deinitgraphics();
[[noreturn]] void error(const char* input, int inputline, const char* errortype);

// The title and options screen: 1 when the player leaves with Escape, 0 to play.
int title(int& side1player, int& side2player, int& boardstyle);

// The game's pointer at (MouseX, MouseY), and with ingame > 0 the highlight of the square under it.
void drawmouse(int ingame);
// The square under page point (x, y), or -1.
int GetSquare(int x, int y);
