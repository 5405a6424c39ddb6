/*
 * Composes what the game would show, so the art can be checked by eye, and writes it as enlarged
 * palette PNGs. Each palette becomes a swatch, each sprite member a sheet, and the two boards are
 * written as they are. Four kinds of screen are drawn into a Page larger than the visible window
 * and then cut out of it. write_previews attempts every file even after one fails and reports
 * whether all of them succeeded.
 */
#include "tools/assets/preview.h"

#include <cstdio>

#include "screens/LAYOUT.h"
#include "tools/assets/png_file.h"

namespace assets {

using art::Indexed;
using art::Palette;

namespace {

// A page of video memory as the game draws into it, large enough for the screen's window.
struct Page {
  // Five pixels of spare room lie past the window on the right and at the bottom; put clips
  // anything beyond them.
  Indexed pixels{SCREEN_LEFT + SCREEN_WIDTH + 5, SCREEN_TOP + SCREEN_HEIGHT + 5};

  // When masked, index 0 is transparent. Clipping is done per pixel, so a sprite partly off the
  // page is cut, not wrapped.
  void put(int x0, int y0, const Indexed& image, bool masked) {
    for (int y = 0; y < image.h; ++y)
      for (int x = 0; x < image.w; ++x) {
        uint8_t c = image.at(x, y);
        int px = x0 + x, py = y0 + y;
        if ((masked && c == 0) || px < 0 || py < 0 || px >= pixels.w || py >= pixels.h) continue;
        pixels.at(px, py) = c;
      }
  }
  // What the screen shows after x_page_flip(SCREEN_LEFT, SCREEN_TOP).
  Indexed screen() const {
    Indexed out(SCREEN_WIDTH, SCREEN_HEIGHT);
    for (int y = 0; y < out.h; ++y)
      for (int x = 0; x < out.w; ++x) out.at(x, y) = pixels.at(x + SCREEN_LEFT, y + SCREEN_TOP);
    return out;
  }
};

// Images side by side with a 2-pixel gap in colour 0.
Indexed sheet(const std::vector<Indexed>& images, int per_row) {
  // The images must not be empty, and all must share the first one's size.
  int w = images[0].w, h = images[0].h;
  // Rows round up: nine 40 x 40 images at 9 per row give one row and a sheet of 9 * 42 + 2 = 380
  // by 44.
  int rows = (static_cast<int>(images.size()) + per_row - 1) / per_row;
  Indexed out(per_row * (w + 2) + 2, rows * (h + 2) + 2);
  for (size_t k = 0; k < images.size(); ++k) {
    int ox = 2 + static_cast<int>(k % per_row) * (w + 2), oy = 2 + static_cast<int>(k / per_row) * (h + 2);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) out.at(ox + x, oy + y) = images[k].at(x, y);
  }
  return out;
}

Indexed swatch() {
  Indexed out(16 * 12, 16 * 12);
  for (int y = 0; y < out.h; ++y)
    for (int x = 0; x < out.w; ++x) out.at(x, y) = static_cast<uint8_t>((y / 12) * 16 + x / 12);
  return out;
}

// The corner of game square s (0-31) of the flat board.
int square_x(int s) { return flatsquarex(flatcolumn(s / 4, s % 4)); }
// s / 4 is the board row and s % 4 the square within it; square 14 is row 3, position 2.
int square_y(int s) { return flatsquarey(s / 4); }

Indexed flat_scene(const GameArt& a) {
  Page page;
  page.put(FLAT_BOARD_X, FLAT_BOARD_Y, a.flat_board, false);
  // Red men on top, black below, a king of each side in the middle rows.
  auto piece = [&](int square, int image) {
    page.put(square_x(square) + FLAT_PIECE_DX, square_y(square) + FLAT_PIECE_DY, a.flat_pieces[image], true);
  };
  // Images 0 and 1 are the red man and king, 2 and 3 the black ones, in make_game_art's order.
  for (int s : {0, 1, 2, 3, 4, 5, 6, 8, 9, 10}) piece(s, 0);
  piece(14, 1);
  for (int s : {21, 22, 23, 24, 25, 26, 27, 29, 30, 31}) piece(s, 2);
  piece(17, 3);
  // The pointer over square 14 with its highlight, as drawmouse draws them.
  const int s = 14;
  page.put(square_x(s) + 11, square_y(s) + 6, a.pointers[0], true);
  // The highlight is drawn after the pointer, so it covers the pointer wherever they overlap.
  page.put(square_x(s) + HIGHLIGHT_DX, square_y(s) + HIGHLIGHT_DY, a.highlight, true);
  // A result figure hopping 6 pixels above its shadow.
  int checkx = 150, checky = 150, checkz = 6;
  // Shadow (image 7) first, then the RedWon figure (image 4) 6 pixels higher, so the figure covers
  // its shadow.
  page.put(checkx + FIGURE_DX, checky, a.flat_pieces[7], true);
  page.put(checkx + FIGURE_DX, checky - checkz, a.flat_pieces[4], true);
  return page.screen();
}

Indexed figures_scene(const GameArt& a, int figure) {
  Page page;
  page.put(FLAT_BOARD_X, FLAT_BOARD_Y, a.flat_board, false);
  for (int k = 0; k < 3; ++k) {
    // k = 0, 1, 2 gives x 60, 135, 210, y 60, 120, 60, and lifts of 0, 4, 8. Image 4 + (figure +
    // k) % 3 shows each figure once.
    int x = 60 + 75 * k, y = 60 + 60 * (k % 2);
    page.put(x, y, a.flat_pieces[7], true);
    page.put(x, y - 4 * k, a.flat_pieces[4 + (figure + k) % 3], true);
  }
  // Pointers 1 and 2 are Holding and Busy, in the order make_game_art pushed them.
  page.put(230, 200, a.pointers[1], true);
  page.put(100, 200, a.pointers[2], true);
  return page.screen();
}

Indexed board3d_scene(const GameArt& a) {
  Page page;
  page.put(BOARD3D_X, BOARD3D_Y, a.board3d, false);
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 4; ++j) {
      // Rows 0-3 are red and rows 4-7 black, with a king where (i + j) % 3 is 0; i = 1, j = 2
      // gives the red king, image 1.
      int image = (i < 4 ? 0 : 2) + ((i + j) % 3 == 0 ? 1 : 0);
      page.put(piece3dx(i, j), piece3dy(i), a.pieces3d[image], true);
    }
  return page.screen();
}

Indexed title_scene(const GameArt& a, int red, int board, int black) {
  Page page;
  std::vector<Indexed> tiles = title_tiles(a.title_picture);
  for (int i = 0; i < TITLE_TILES_DOWN; ++i)
    for (int j = 0; j < TITLE_TILES_ACROSS; ++j)
      page.put(SCREEN_LEFT + SPRITE_SIDE * j, SCREEN_TOP + SPRITE_SIDE * i, tiles[TITLE_TILES_ACROSS * i + j], false);
  // The side choices are offset by 2 and the board choice is not: title_scene(a, 0, 0, 2) shows
  // images 2, 0 and 4.
  int choice[3] = {red + 2, board, black + 2};
  for (int row = 0; row < 3; ++row) {
    page.put(CHOICE_X, CHOICE_ROW_Y[row], a.title_choices[choice[row]], true);
    page.put(DECREASE_X, CHOICE_ROW_Y[row], a.title_choices[8], true);
    page.put(INCREASE_X, CHOICE_ROW_Y[row], a.title_choices[7], true);
  }
  page.put(250, 60, a.pointers[0], true);
  return page.screen();
}

}  // namespace

// ok &= keeps going after a failed file, so every preview is attempted.
bool write_previews(const GameArt& a, const std::string& dir) {
  auto path = [&](const char* name) { return dir + "/" + name; };
  bool ok = true;
  ok &= write_png(path("title.pal.png"), swatch(), a.title_palette);
  ok &= write_png(path("chess.pal.png"), swatch(), a.flat_palette);
  ok &= write_png(path("chess3d.pal.png"), swatch(), a.palette3d);
  ok &= write_png(path("titlpict.dat.png"), sheet(title_tiles(a.title_picture), 8), a.title_palette, 2);
  ok &= write_png(path("titlstuf.dat.png"), sheet(a.title_choices, 9), a.title_palette, 4);
  ok &= write_png(path("checker4.dat.png"), sheet(a.flat_pieces, 8), a.flat_palette, 4);
  ok &= write_png(path("check3d.dat.png"), sheet(a.pieces3d, 4), a.palette3d, 4);
  ok &= write_png(path("checks.dat.png"), sheet(a.small_pieces, 4), a.flat_palette, 6);
  ok &= write_png(path("mouse.dat.png"), sheet(a.pointers, 3), a.flat_palette, 6);
  // The pointers in the title palette as well, to check that their shared colours look the same
  // there.
  ok &= write_png(path("mouse.dat.title.png"), sheet(a.pointers, 3), a.title_palette, 6);
  ok &= write_png(path("box.dat.png"), sheet({a.highlight}, 1), a.flat_palette, 6);
  ok &= write_png(path("forgame1.pcx.png"), a.flat_board, a.flat_palette, 2);
  ok &= write_png(path("forgame6.pcx.png"), a.board3d, a.palette3d, 2);
  ok &= write_png(path("scene_flat.png"), flat_scene(a), a.flat_palette, 3);
  ok &= write_png(path("scene_figures.png"), figures_scene(a, 0), a.flat_palette, 3);
  ok &= write_png(path("scene_3d.png"), board3d_scene(a), a.palette3d, 3);
  ok &= write_png(path("scene_title.png"), title_scene(a, 0, 0, 2), a.title_palette, 3);
  ok &= write_png(path("scene_title2.png"), title_scene(a, 4, 1, 1), a.title_palette, 3);
  return ok;
}

}  // namespace assets
