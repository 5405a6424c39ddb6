// A tour of the graphics library: one scene after another, each showing what the game itself
// leaves unused - text in the three fonts, lines of every slope, patterned and clipped fills,
// copies and shifts in video memory, palette rotation and fades, triple buffering, a split
// screen under a scrolling picture, and the library's own mouse cursor.
//
// A key or a click moves on to the next scene, Escape leaves; each scene also moves on by
// itself after 360 frames, or as many as the option /fN says (/f0: only on a key or click).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "modex/XLINE.h"
#include "modex/XPAL.h"
#include "modex/XPBITMAP.h"
#include "modex/XPOINT.h"
#include "modex/XRECT.h"
#include "modex/XTEXT.h"
#include "modex/modex.h"
#include "modex/vgafonts.h"
#include "modex/xmain.h"
#include "mouse/XMOUSE.h"
#include "platform/dos.h"

namespace {

constexpr int SCENES = 8;
int SceneFrames = 360;  // 0: scenes wait for a key or a click

// Colours of the tour's palette.
constexpr int BLACK = 0, BLUE = 1, GREEN = 2, CYAN = 3, RED = 4, BROWN = 6, LIGHTGREY = 7;
constexpr int DARKGREY = 8, LIGHTBLUE = 9, LIGHTGREEN = 10, YELLOW = 14, WHITE = 15;
constexpr int RAINBOW = 32, RAINBOW_COLOURS = 64;  // 32..95: a hue circle, for rotation
constexpr int GREYS = 96;                          // 96..127: black to white
constexpr int SKY = 128;                           // 128..159: deep to pale blue
constexpr int EARTH = 160;                         // 160..191: dark to light brown

unsigned char tourpal[768];
bool leaving = false;

// ---- Palette ---------------------------------------------------------------------------------

void SetColour(int colour, int r, int g, int b) {
  tourpal[colour * 3] = static_cast<unsigned char>(r);
  tourpal[colour * 3 + 1] = static_cast<unsigned char>(g);
  tourpal[colour * 3 + 2] = static_cast<unsigned char>(b);
}

// The sixteen colours of the text screen, then the tour's ramps. A hue circle in six runs: red
// to yellow, to green, to cyan, to blue, to magenta, back to red.
void MakePalette() {
  static const unsigned char ega[16][3] = {
      {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
      {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63}, {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  for (int c = 0; c < 16; ++c) SetColour(c, ega[c][0], ega[c][1], ega[c][2]);
  for (int i = 0; i < RAINBOW_COLOURS; ++i) {
    int position = i * 6 * 63 / RAINBOW_COLOURS;  // 0 .. 6 x 63 round the circle
    int segment = position / 63;
    int up = position % 63, down = 63 - up;
    static const int runs[6][3] = {{0, 1, 2}, {1, 0, 2}, {1, 2, 0}, {2, 1, 0}, {2, 0, 1}, {0, 2, 1}};
    int rgb[3];
    // In each run one component is full, one rises or falls, one is off.
    rgb[runs[segment][0]] = 63;
    rgb[runs[segment][1]] = segment % 2 == 0 ? up : down;
    rgb[runs[segment][2]] = 0;
    SetColour(RAINBOW + i, rgb[0], rgb[1], rgb[2]);
  }
  for (int i = 0; i < 32; ++i) {
    SetColour(GREYS + i, i * 63 / 31, i * 63 / 31, i * 63 / 31);
    SetColour(SKY + i, 4 + i, 12 + i, 30 + i);
    SetColour(EARTH + i, 16 + i, 10 + i * 3 / 4, 4 + i / 2);
  }
}

// ---- Scenes: set-up and input ------------------------------------------------------------------

// Mode 1 (320 x 240) with the given logical width, an optional split screen and 1-3 pages, the
// mouse behind the pages and the tour's colours.
void StartScene(int logicalWidth, int splitLine, int pages) {
  x_set_mode(1, logicalWidth);
  if (splitLine > 0) x_set_splitscreen(splitLine);
  if (pages == 2) x_set_doublebuffer(240);
  if (pages == 3) x_set_tripplebuffer(240);
  x_mouse_init();
  x_put_pal_raw(tourpal, 256, 0);
}

// A key or a click ends the scene (Escape the tour), and so does its last frame.
bool SceneGoesOn(int frame) {
  if (SceneFrames > 0 && frame >= SceneFrames) return false;
  if (kbhit()) {
    int key = getch();
    if (key == 0) getch();  // the scan code of an extended key
    if (key == 27) leaving = true;
    return false;
  }
  if (MouseButtonRef & 1) {
    while (MouseButtonRef != 0) {
    }
    return false;
  }
  return true;
}

void Title(xPageHandle_t page, const char* title, int number) {
  x_set_font(1);
  x_bgprintf(0, 0, page, WHITE, BLUE, " %d/%d  %-32s", number, SCENES, title);
  x_set_font(0);
  x_bgprintf(0, 231, page, LIGHTGREY, BLUE, " key or click: next scene   Esc: leave ");
}

// A scene drawn once into the one page it shows: the page, filled with `background` and titled.
xPageHandle_t StartStillScene(int background, const char* title, int number) {
  StartScene(320, 0, 1);
  xPageHandle_t page = VisiblePageOffs;
  x_rect_fill(0, 0, 319, 239, page, background);
  Title(page, title, number);
  return page;
}

// Shows a still scene until it ends.
void HoldScene() {
  for (int frame = 0; SceneGoesOn(frame); ++frame) x_wait_vsync();
}

// ---- 1: Text ---------------------------------------------------------------------------------

// A proportional font made from the 8 x 8 glyphs of the codes 32-126: each glyph moved to its
// first used column and as wide as its pixels plus one column of space, its rows mirrored so
// that bit 0 is the leftmost pixel.
unsigned char propfont[4 + 95 * 9];

void MakeProportionalFont() {
  propfont[0] = 32;
  propfont[1] = 0;
  propfont[2] = 8;
  propfont[3] = 0;
  for (int code = 32; code < 127; ++code) {
    unsigned char* glyph = propfont + 4 + (code - 32) * 9;
    unsigned char columns = 0;  // every column any row uses
    for (int row = 0; row < 8; ++row) columns |= abMirrorTable[_pbVGA8x8Font[code * 8 + row]];
    int first = 0, last = -1;
    while (first < 8 && !(columns >> first & 1)) ++first;
    for (int column = 0; column < 8; ++column) {
      if (columns >> column & 1) last = column;
    }
    if (last < 0) first = 0;
    for (int row = 0; row < 8; ++row) glyph[row] = abMirrorTable[_pbVGA8x8Font[code * 8 + row]] >> first;
    glyph[8] = static_cast<unsigned char>(last < 0 ? 4 : last - first + 2);
  }
}

void TextScene() {
  xPageHandle_t page = StartStillScene(BLACK, "Text in three fonts", 1);

  x_set_font(0);
  x_printf(8, 24, page, LIGHTGREY, "The 8 x 8 font, on the page as it is:");
  x_printf(8, 34, page, YELLOW, "ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789");
  x_bgprintf(8, 46, page, WHITE, RED, "and over a box of its own colour");

  x_set_font(1);
  x_printf(8, 66, page, LIGHTGREY, "The 8 x 14 font:");
  x_printf(8, 82, page, LIGHTGREEN, "abcdefghijklmnopqrstuvwxyz !?");
  x_bgprintf(8, 100, page, BLACK, CYAN, "with a background");

  x_register_userfont(propfont);
  x_set_font(2);
  x_printf(8, 126, page, LIGHTGREY, "A proportional user font, made from the 8 x 8:");
  x_printf(8, 138, page, WHITE, "Illuminated minimum, wimpy iota: iii lll WWW MMM");
  x_bgprintf(8, 152, page, YELLOW, BROWN, "Proportional, over a background.");
  for (int i = 0; i < 16; ++i) x_bgprintf(8 + i * 19, 176, page, i, 15 - i, "%X", i);
  x_set_font(0);
  for (int i = 0; i < 16; ++i) x_printf(8 + i * 19, 196, page, RAINBOW + i * 4, "%c", 'a' + i);

  HoldScene();
}

// ---- 2: Lines --------------------------------------------------------------------------------

// Lines from the centre to points all round a square: every slope from flat to steep, in all
// eight directions, each drawn from its inner end and its twin from its outer end.
void LineScene() {
  xPageHandle_t page = StartStillScene(BLACK, "Lines of every slope", 2);

  const int cx = 110, cy = 128, r = 90;
  int colour = 0;
  for (int t = -r; t < r; t += 10) {
    const int ends[4][2] = {{cx + t, cy - r}, {cx + r, cy + t}, {cx - t, cy + r}, {cx - r, cy - t}};
    for (const auto& end : ends) {
      x_line(cx, cy, end[0], end[1], RAINBOW + colour % RAINBOW_COLOURS, page);
      colour += 3;
    }
  }
  // The same slopes drawn the other way round, end to centre, in a second star.
  const int dx = 250, dy = 128, s = 56;
  for (int t = -s; t <= s; t += 8) {
    x_line(dx + t, dy - s, dx, dy, WHITE, page);
    x_line(dx + s, dy + t, dx, dy, YELLOW, page);
    x_line(dx - t, dy + s, dx, dy, LIGHTGREEN, page);
    x_line(dx - s, dy - t, dx, dy, LIGHTBLUE, page);
  }
  x_set_font(0);
  x_printf(196, 200, page, LIGHTGREY, "end to centre");
  x_printf(60, 222, page, LIGHTGREY, "centre to end");

  HoldScene();
}

// ---- 3: Fills --------------------------------------------------------------------------------

void FillScene() {
  xPageHandle_t page = StartStillScene(DARKGREY, "Patterned and clipped fills", 3);

  unsigned char checker[16], stripes[16], diagonal[16], dots[16];
  for (int i = 0; i < 16; ++i) {
    int row = i / 4, column = i % 4;
    checker[i] = static_cast<unsigned char>((row / 2 + column / 2) % 2 ? WHITE : BLACK);
    stripes[i] = static_cast<unsigned char>(row % 2 ? RED : YELLOW);
    diagonal[i] = static_cast<unsigned char>(column == row ? RAINBOW + 40 : SKY + 8);
    dots[i] = static_cast<unsigned char>(row == 1 && column == 1 ? WHITE : BLUE);
  }
  // Corners given in every order; edges at every plane offset.
  x_rect_pattern(10, 24, 73, 75, page, checker);
  x_rect_pattern(143, 24, 79, 75, page, stripes);
  x_rect_pattern(10, 145, 73, 82, page, diagonal);
  x_rect_pattern(81, 82, 142, 145, page, dots);
  x_rect_fill(10, 152, 45, 200, page, GREEN);
  x_rect_fill(49, 153, 49, 200, page, WHITE);
  x_rect_fill(52, 154, 98, 201, page, EARTH + 20);
  x_rect_fill(101, 155, 142, 199, page, GREYS + 25);

  // A clip rectangle with its bounds outlined just outside it; fills reaching over it are cut.
  x_set_cliprect(170, 40, 301, 199);
  x_line(169, 39, 302, 39, WHITE, page);
  x_line(169, 200, 302, 200, WHITE, page);
  x_line(169, 39, 169, 200, WHITE, page);
  x_line(302, 39, 302, 200, WHITE, page);
  x_rect_fill_clipped(150, 30, 220, 90, page, RED);
  x_rect_fill_clipped(280, 20, 319, 120, page, GREEN);
  x_rect_pattern_clipped(200, 110, 319, 219, page, checker);
  x_rect_pattern_clipped(160, 150, 230, 230, page, stripes);
  x_rect_fill_clipped(0, 0, 10, 10, page, YELLOW);  // wholly outside: nothing
  x_set_font(0);
  x_printf(160, 214, page, WHITE, "clipped to the frame");

  HoldScene();
}

// ---- 4: Copies and shifts --------------------------------------------------------------------

// A 16 x 16 tile is drawn once behind the page, copied onto the page with the latches in a
// grid, and a banner is shifted across the page four pixels a frame.
void CopyScene() {
  xPageHandle_t page = StartStillScene(BLACK, "Video-to-video copies and shifts", 4);

  // The tile, as a planar bitmap, put behind the page (after the mouse's store).
  static unsigned char tile[2 + 4 * 4 * 16];
  tile[0] = 4;
  tile[1] = 16;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      int ring = std::max(std::abs(2 * x - 15), std::abs(2 * y - 15)) / 2;
      tile[2 + (x % 4) * 64 + y * 4 + x / 4] = static_cast<unsigned char>(ring % 2 ? EARTH + 4 * ring : SKY + 3 * ring);
    }
  }
  xPageHandle_t store = NonVisual_Offs;  // 16 lines of the page's width
  x_put_pbm(0, 0, store, tile);
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 9; ++column) {
      x_cp_vid_rect(0, 0, 16, 16, 12 + column * 20, 24 + row * 20, store, page, 320, 320);
    }
  }
  x_set_font(0);
  x_printf(200, 40, page, LIGHTGREY, "one tile in");
  x_printf(200, 50, page, LIGHTGREY, "off-screen");
  x_printf(200, 60, page, LIGHTGREY, "memory, copied");
  x_printf(200, 70, page, LIGHTGREY, "36 times");

  // The banner, moved four pixels (one byte column) a frame by an overlapping shift.
  const int top = 120, height = 40, width = 96;
  x_rect_fill(0, top, width - 1, top + height - 1, page, RAINBOW + 8);
  x_rect_fill(4, top + 4, width - 5, top + height - 5, page, BLUE);
  x_set_font(1);
  x_printf(12, top + 13, page, WHITE, "shifted");
  int x = 0, step = 4;
  for (int frame = 0; SceneGoesOn(frame); ++frame) {
    if (x + step < 0 || x + step + width > 320) step = -step;
    x_shift_rect(x, top, x + width, top + height, x + step, top, page);
    // The column the banner left behind.
    int uncovered = step > 0 ? x : x + width - 4;
    x_rect_fill(uncovered, top, uncovered + 3, top + height - 1, page, BLACK);
    x += step;
    x_wait_vsync();
  }
}

// ---- 5: Palette ------------------------------------------------------------------------------

// Rainbow bars whose colours rotate, then the whole screen fading out and in through darkened
// copies of the palette.
void PaletteScene() {
  xPageHandle_t page = StartStillScene(BLACK, "Palette rotation and fades", 5);
  for (int i = 0; i < RAINBOW_COLOURS; ++i) x_rect_fill(i * 5, 40, i * 5 + 4, 150, page, RAINBOW + i);
  for (int i = 0; i < 32; ++i) x_rect_fill(i * 10, 160, i * 10 + 9, 200, page, GREYS + i);
  x_set_font(0);
  x_printf(16, 208, page, WHITE, "bars keep their pixels; colours move");

  static unsigned char rainbow[2 + RAINBOW_COLOURS * 3];
  rainbow[0] = RAINBOW;
  rainbow[1] = RAINBOW_COLOURS;
  std::memcpy(rainbow + 2, tourpal + RAINBOW * 3, RAINBOW_COLOURS * 3);
  // Colours 1-255 (a struct buffer holds at most 255), and their darkened copy.
  static unsigned char whole[2 + 255 * 3], dark[2 + 255 * 3];
  whole[0] = 1;
  whole[1] = 255;

  const int rotate_until = 120, fade_out_until = rotate_until + 64, fade_in_until = fade_out_until + 64;
  for (int frame = 0; SceneGoesOn(frame); ++frame) {
    if (frame < rotate_until || frame >= fade_in_until) {
      x_rot_pal_struc(rainbow, 1);
      x_put_pal_struc(rainbow);
      continue;
    }
    if (frame == rotate_until) x_get_pal_struc(whole, 255, 1);
    int intensity = frame < fade_out_until ? 127 - (frame - rotate_until) : 64 + (frame - fade_out_until);
    x_cpcontrast_pal_struc(whole, dark, static_cast<unsigned char>(intensity));
    x_put_pal_struc(dark);
  }
}

// ---- 6: Triple buffering ---------------------------------------------------------------------

// Squares bouncing over bands, each frame drawn whole into the hidden page while one page is
// shown and one waits its turn.
void TripleScene() {
  StartScene(320, 0, 3);
  struct Ball {
    int x, y, dx, dy, colour;
  };
  Ball balls[6] = {{20, 40, 3, 2, RAINBOW},          {200, 60, -2, 3, RAINBOW + 10}, {100, 150, 4, -1, RAINBOW + 20},
                   {260, 180, -3, -2, RAINBOW + 30}, {150, 100, 1, 4, RAINBOW + 40}, {40, 200, 2, -3, RAINBOW + 50}};
  unsigned char grid[16];
  for (int i = 0; i < 16; ++i) grid[i] = static_cast<unsigned char>(i % 4 == 0 || i < 4 ? WHITE : BLACK);
  for (int frame = 0; SceneGoesOn(frame); ++frame) {
    xPageHandle_t page = HiddenPageOffs;
    for (int band = 0; band < 12; ++band) {
      x_rect_fill(0, 16 + band * 18, 319, 16 + band * 18 + 17, page, SKY + band * 2 + (frame / 8 + band) % 2);
    }
    for (Ball& b : balls) {
      b.x += b.dx;
      b.y += b.dy;
      if (b.x < 0 || b.x > 320 - 16) b.dx = -b.dx, b.x += 2 * b.dx;
      if (b.y < 16 || b.y > 230 - 16) b.dy = -b.dy, b.y += 2 * b.dy;
      x_rect_fill(b.x, b.y, b.x + 15, b.y + 15, page, b.colour);
      x_rect_pattern(b.x + 4, b.y + 4, b.x + 11, b.y + 11, page, grid);
    }
    Title(page, "Triple buffering", 6);
    x_set_font(0);
    x_bgprintf(200, 4, page, YELLOW, BLUE, "frame %3d", frame);
    x_bgprintf(4, 216, page, WHITE, BLACK, "drawn into the page at %5d", page);
    x_page_flip(0, 0);
  }
}

// ---- 7: Split screen -------------------------------------------------------------------------

// A landscape twice the screen's width scrolls under a fixed panel: the display start moves
// one pixel a frame (byte address plus pel panning), and the split area below line 176 keeps
// showing the start of video memory, unpanned.
void SplitScene() {
  const int split = 176;
  StartScene(640, split, 1);
  xPageHandle_t page = Page0_Offs;
  xPageHandle_t panel = 0;  // the split area shows video memory from offset 0

  for (int band = 0; band < 16; ++band) x_rect_fill(0, band * 8, 639, band * 8 + 7, page, SKY + band);
  // Mountains: for each column a ridge line from a few straight segments.
  const int peaks[][2] = {{0, 120},   {70, 60},  {130, 100}, {200, 40}, {260, 90}, {330, 70},
                          {400, 110}, {460, 50}, {540, 100}, {600, 80}, {639, 120}};
  for (size_t i = 0; i + 1 < sizeof peaks / sizeof peaks[0]; ++i) {
    int x0 = peaks[i][0], y0 = peaks[i][1], x1 = peaks[i + 1][0], y1 = peaks[i + 1][1];
    for (int x = x0; x <= x1; ++x) {
      int y = y0 + (y1 - y0) * (x - x0) / (x1 - x0);
      _VerticalLine(page, x, y, 176 - y, EARTH + 8 + (x / 4 + y) % 6);
    }
  }
  for (int x = 0; x < 640; x += 80) {
    x_set_font(1);
    x_printf(x + 8, 140, page, WHITE, "%d", x);
    x_line(x, 156, x, 175, WHITE, page);
  }

  x_rect_fill(0, 0, 639, 240 - split - 1, panel, BLUE);
  x_line(0, 0, 319, 0, WHITE, panel);
  x_set_font(1);
  x_printf(8, 6, panel, YELLOW, "Split screen");
  x_set_font(0);
  x_printf(8, 24, panel, WHITE, "Below line %d the display restarts at", split);
  x_printf(8, 34, panel, WHITE, "offset 0 and ignores the panning.");
  x_printf(8, 50, panel, LIGHTGREY, "key or click: next   Esc: leave");

  int x = 0, step = 1;
  for (int frame = 0; SceneGoesOn(frame); ++frame) {
    x_bgprintf(200, 6, panel, WHITE, BLUE, "start x %3d", x);
    x_set_start_addr(x, 0);
    if (x + step < 0 || x + step > 320) step = -step;
    x += step;
  }
}

// ---- 8: The mouse cursor ---------------------------------------------------------------------

void CursorScene() {
  StartScene(320, 0, 1);
  xPageHandle_t page = VisiblePageOffs;
  unsigned char weave[16];
  for (int i = 0; i < 16; ++i) weave[i] = static_cast<unsigned char>((i / 4 + i % 4) % 4 < 2 ? GREYS + 6 : GREYS + 10);
  x_rect_pattern(0, 0, 319, 239, page, weave);
  Title(page, "The library's own mouse cursor", 8);
  x_set_font(1);
  x_bgprintf(24, 60, page, WHITE, BLACK, "Move the mouse: the cursor");
  x_bgprintf(24, 76, page, WHITE, BLACK, "saves and restores what lies");
  x_bgprintf(24, 92, page, WHITE, BLACK, "under it through the latches.");
  for (int i = 0; i < 8; ++i) x_rect_fill(24 + i * 34, 130, 24 + i * 34 + 29, 170, page, RAINBOW + i * 8);

  // A cross hair, used for the second half of the scene.
  static const unsigned char cross[14] = {0x08, 0x08, 0x08, 0x08, 0x08, 0x00, 0xF7,
                                          0x00, 0x08, 0x08, 0x08, 0x08, 0x08, 0x00};
  x_define_mouse_cursor(InitMouseDef, YELLOW);
  x_show_mouse();
  for (int frame = 0; SceneGoesOn(frame); ++frame) {
    if (frame == 180) x_define_mouse_cursor(cross, WHITE);
    x_wait_vsync();
  }
  x_hide_mouse();
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc == 2 && std::strcmp(argv[1], "?") == 0) {
    std::printf("USAGE: velkaran_tour /f#\n");
    std::printf("       A tour of the graphics library in %d scenes. A key or a click moves on,\n", SCENES);
    std::printf("       Escape leaves; each scene moves on by itself after # frames (default\n");
    std::printf("       %d; /f0: only on a key or a click).\n", SceneFrames);
    return 0;
  }
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] != '\0' && (argv[i][1] == 'f' || argv[i][1] == 'F')) SceneFrames = std::atoi(argv[i] + 2);
  }
  std::printf("Velkaran graphics tour: %d scenes. A key or a click moves on, Escape leaves.\n", SCENES);
  std::fflush(stdout);
  MakePalette();
  MakeProportionalFont();
  x_text_init();

  void (*const scenes[SCENES])() = {TextScene,    LineScene,   FillScene,  CopyScene,
                                    PaletteScene, TripleScene, SplitScene, CursorScene};
  for (int i = 0; i < SCENES && !leaving; ++i) scenes[i]();

  x_mouse_remove();
  x_text_mode();
  std::printf("Tour finished.\n");
  return 0;
}
