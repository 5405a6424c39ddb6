#include "tools/assets/preview.h"

#include <cstdio>

#include "tools/art/geometry.h"
#include "tools/assets/png_file.h"

namespace assets {

using art::Indexed;
using art::Palette;

namespace {

// A page of video memory as the game draws into it, 330 x 250 so that the visible window
// x 5-324, y 5-244 fits.
struct Page {
  Indexed pixels{330, 250};

  void put(int x0, int y0, const Indexed& image, bool masked) {
    for (int y = 0; y < image.h; ++y)
      for (int x = 0; x < image.w; ++x) {
        uint8_t c = image.at(x, y);
        int px = x0 + x, py = y0 + y;
        if ((masked && c == 0) || px < 0 || py < 0 || px >= pixels.w || py >= pixels.h) continue;
        pixels.at(px, py) = c;
      }
  }
  // What the screen shows after x_page_flip(5, 5).
  Indexed screen() const {
    Indexed out(geometry::kScreenWidth, geometry::kScreenHeight);
    for (int y = 0; y < out.h; ++y)
      for (int x = 0; x < out.w; ++x) out.at(x, y) = pixels.at(x + geometry::kScreenLeft, y + geometry::kScreenTop);
    return out;
  }
};

// Images side by side with a 2-pixel gap in colour 0.
Indexed sheet(const std::vector<Indexed>& images, int per_row) {
  int w = images[0].w, h = images[0].h;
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

// The square under a page point on the flat board, or -1.
int square_under(int x, int y) {
  if (y < 5) return -1;
  int row = (y - 5) / 29;
  int origin = row % 2 ? 45 : 74;
  if (x < origin - 40 || ((x - origin) / 29) % 2 != 0) return -1;
  int col = (x - origin) / 58;
  return col > 3 || row > 7 ? -1 : 4 * row + col;
}

Indexed flat_scene(const GameArt& a) {
  using namespace geometry;
  Page page;
  page.put(kFlatBoardX, kFlatBoardY, a.flat_board, false);
  // Red men on top, black below, a king of each side in the middle rows.
  auto piece = [&](int square, int image) {
    int i = square / 4, j = square % 4;
    page.put(47 + 58 * j + 29 * ((i + 1) % 2), 5 + 29 * i, a.flat_pieces[image], true);
  };
  for (int s : {0, 1, 2, 3, 4, 5, 6, 8, 9, 10}) piece(s, 0);
  piece(14, 1);
  for (int s : {21, 22, 23, 24, 25, 26, 27, 29, 30, 31}) piece(s, 2);
  piece(17, 3);
  // The pointer over square 14 with its highlight, as drawmouse draws them.
  int mx = 172, my = 98;
  page.put(mx, my, a.pointers[0], true);
  int s = square_under(mx, my);
  if (s >= 0) page.put(58 * (s % 4) + ((s / 4) % 2 ? 51 : 80), 29 * (s / 4) + 10, a.highlight, true);
  // A result figure hopping 6 pixels above its shadow.
  int checkx = 150, checky = 150, checkz = 6;
  page.put(checkx + 40, checky, a.flat_pieces[7], true);
  page.put(checkx + 40, checky - checkz, a.flat_pieces[4], true);
  return page.screen();
}

Indexed figures_scene(const GameArt& a, int figure) {
  using namespace geometry;
  Page page;
  page.put(kFlatBoardX, kFlatBoardY, a.flat_board, false);
  for (int k = 0; k < 3; ++k) {
    int x = 60 + 75 * k, y = 60 + 60 * (k % 2);
    page.put(x, y, a.flat_pieces[7], true);
    page.put(x, y - 4 * k, a.flat_pieces[4 + (figure + k) % 3], true);
  }
  page.put(230, 200, a.pointers[1], true);
  page.put(100, 200, a.pointers[2], true);
  return page.screen();
}

Indexed board3d_scene(const GameArt& a) {
  using namespace geometry;
  Page page;
  page.put(kBoard3dX, kBoard3dY, a.board3d, false);
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 4; ++j) {
      int image = (i < 4 ? 0 : 2) + ((i + j) % 3 == 0 ? 1 : 0);
      page.put(piece3d_x(i, j), piece3d_y(i), a.pieces3d[image], true);
    }
  return page.screen();
}

Indexed title_scene(const GameArt& a, int red, int board, int black) {
  using namespace geometry;
  Page page;
  std::vector<Indexed> tiles = title_tiles(a.title_picture);
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 8; ++j) page.put(5 + 40 * j, 5 + 40 * i, tiles[8 * i + j], false);
  int choice[3] = {red + 2, board, black + 2};
  for (int row = 0; row < 3; ++row) {
    page.put(kChoiceX, kChoiceRowY[row], a.title_choices[choice[row]], true);
    page.put(kDecreaseX, kChoiceRowY[row], a.title_choices[8], true);
    page.put(kIncreaseX, kChoiceRowY[row], a.title_choices[7], true);
  }
  page.put(250, 60, a.pointers[0], true);
  return page.screen();
}

}  // namespace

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
