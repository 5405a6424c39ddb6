/*
 * Draws every picture, groups the pictures by the palette they will be shown with, and turns each
 * group into palette indices. For each group a PaletteMaker starts from the fixed background and
 * shared colours and is given each drawing with a factor, larger for the board or title picture
 * than for small sprites. Only after make() has produced the palette is each drawing converted
 * against it. title_tiles cuts the title picture into sprite-sized tiles, and members packs
 * palettes and images into named archive members.
 */
#include "tools/assets/build.h"

#include "screens/LAYOUT.h"
#include "tools/art/art.h"
#include "tools/art/materials.h"

namespace assets {

using namespace art;

namespace {

// Keeps a drawing together with its Conversion, so the same settings reach the palette maker
// through add() and the index mapping through convert().
struct Drawn {
  RgbaImage image;
  Conversion how;
};

// Fixed entries common to every palette: the background and the shared colours.
PaletteMaker palette_maker() {
  PaletteMaker maker;
  // Index 0 is the background; the preview's masked drawing skips index 0, so sprites converted to
  // it show through.
  maker.fix(0, materials::kBackground);
  for (int i = materials::kSharedFirst; i <= materials::kSharedLast; ++i)
    maker.fix(i, materials::kSharedColours[i - materials::kSharedFirst]);
  // Entries 0 through kSharedLast are fixed above; choose is given the rest, from kSharedLast + 1
  // through 255.
  maker.choose(materials::kSharedLast + 1, 255);
  return maker;
}

// Allowed().set() is passed as the permitted set, unlike convert_shared, which limits the picture
// to the shared range.
Indexed convert(const Drawn& d, const Palette& palette) { return to_indexed(d.image, palette, d.how, Allowed().set()); }

// Pointer, highlight and shadow use only the shared colours, so they look alike in every palette.
Indexed convert_shared(const Drawn& d, const Palette& palette) {
  return to_indexed(d.image, palette, d.how, colour_range(materials::kSharedFirst, materials::kSharedLast));
}

}  // namespace

GameArt make_game_art() {
  GameArt out;

  // ---- Title screen ----
  Drawn title{title_picture(), {Conversion::Opaque, materials::kBackground}};
  std::vector<Drawn> choices;
  // Nine title choices; preview's title_scene reads 7 and 8 as the buttons beside each row.
  for (int k = 0; k < 9; ++k) choices.push_back({title_choice(k), title_choice_conversion()});
  PaletteMaker title_maker = palette_maker();
  title_maker.add(title.image, title.how, 3.0);
  // The title picture counts for 3.0 and each small choice for only 0.35 when the palette is made.
  for (const Drawn& d : choices) title_maker.add(d.image, d.how, 0.35);
  // The palette must exist before any convert call below, since every conversion maps onto it.
  out.title_palette = title_maker.make();
  out.title_picture = convert(title, out.title_palette);
  for (const Drawn& d : choices) out.title_choices.push_back(convert(d, out.title_palette));

  // ---- Flat board ----
  Drawn board{flat_board(), {Conversion::Opaque, materials::kBackground}};
  std::vector<Drawn> pieces;
  for (Side side : {Side::Red, Side::Black})
    for (bool king : {false, true}) pieces.push_back({flat_piece(side, king), flat_piece_conversion()});
  std::vector<Drawn> figures;
  for (Result r : {Result::RedWon, Result::BlackWon, Result::NoWinner})
    figures.push_back({result_figure(r), figure_conversion()});
  std::vector<Drawn> small;
  for (Side side : {Side::Red, Side::Black})
    for (bool king : {false, true})
      small.push_back({small_piece(side, king), {Conversion::Sprite, materials::kDarkWood, 0.5}});
  PaletteMaker flat_maker = palette_maker();
  flat_maker.add(board.image, board.how, 2.0);
  for (const Drawn& d : pieces) flat_maker.add(d.image, d.how, 1.0);
  for (const Drawn& d : figures) flat_maker.add(d.image, d.how, 0.6);
  for (const Drawn& d : small) flat_maker.add(d.image, d.how, 0.2);
  out.flat_palette = flat_maker.make();
  out.flat_board = convert(board, out.flat_palette);
  // flat_pieces ends with 8 entries: 0-3 the pieces, 4-6 the figures for RedWon, BlackWon and
  // NoWinner, 7 the shadow.
  for (const Drawn& d : pieces) out.flat_pieces.push_back(convert(d, out.flat_palette));
  for (const Drawn& d : figures) out.flat_pieces.push_back(convert(d, out.flat_palette));
  // The shadow is never added to flat_maker; it uses only the fixed shared colours.
  out.flat_pieces.push_back(convert_shared({figure_shadow(), shadow_conversion()}, out.flat_palette));
  for (const Drawn& d : small) out.small_pieces.push_back(convert(d, out.flat_palette));
  for (Pointer p : {Pointer::Arrow, Pointer::Holding, Pointer::Busy})
    out.pointers.push_back(convert_shared({pointer(p), pointer_conversion()}, out.flat_palette));
  out.highlight = convert_shared({highlight(), highlight_conversion()}, out.flat_palette);

  // ---- Three-dimensional board ----
  Drawn board_3d{board3d(), {Conversion::Opaque, materials::kBackground}};
  std::vector<Drawn> pieces_3d;
  for (Side side : {Side::Red, Side::Black})
    for (bool king : {false, true}) pieces_3d.push_back({piece3d(side, king), piece3d_conversion()});
  // A third palette is made only from the 3D board and its four pieces.
  PaletteMaker maker3d = palette_maker();
  maker3d.add(board_3d.image, board_3d.how, 2.0);
  for (const Drawn& d : pieces_3d) maker3d.add(d.image, d.how, 1.0);
  out.palette3d = maker3d.make();
  out.board3d = convert(board_3d, out.palette3d);
  for (const Drawn& d : pieces_3d) out.pieces3d.push_back(convert(d, out.palette3d));
  return out;
}

// Tile (i, j) copies the square starting at (SPRITE_SIDE * j, SPRITE_SIDE * i) and is stored at
// index TITLE_TILES_ACROSS * i + j. With the 40-pixel tiles the header gives, tile 9 (i = 1, j =
// 1) starts at (40, 40). The picture must cover every tile.
std::vector<Indexed> title_tiles(const Indexed& picture) {
  std::vector<Indexed> tiles;
  for (int i = 0; i < TITLE_TILES_DOWN; ++i) {
    for (int j = 0; j < TITLE_TILES_ACROSS; ++j) {
      Indexed tile(SPRITE_SIDE, SPRITE_SIDE);
      for (int y = 0; y < SPRITE_SIDE; ++y)
        for (int x = 0; x < SPRITE_SIDE; ++x) tile.at(x, y) = picture.at(SPRITE_SIDE * j + x, SPRITE_SIDE * i + y);
      tiles.push_back(tile);
    }
  }
  return tiles;
}

// The highlight is wrapped in a one-image list so that it gets the sprite member's count prefix
// like the other sprites.
std::vector<Member> members(const GameArt& a) {
  return {
      {"TITLE.PAL", palette_member(a.title_palette)},
      {"CHESS.PAL", palette_member(a.flat_palette)},
      {"CHESS3D.PAL", palette_member(a.palette3d)},
      {"TITLPICT.DAT", sprite_member(title_tiles(a.title_picture))},
      {"TITLSTUF.DAT", sprite_member(a.title_choices)},
      {"CHECKER4.DAT", sprite_member(a.flat_pieces)},
      {"CHECK3D.DAT", sprite_member(a.pieces3d)},
      {"CHECKS.DAT", sprite_member(a.small_pieces)},
      {"MOUSE.DAT", sprite_member(a.pointers)},
      {"BOX.DAT", sprite_member({a.highlight})},
      {"FORGAME1.PCX", pcx_member(a.flat_board, a.flat_palette)},
      {"FORGAME6.PCX", pcx_member(a.board3d, a.palette3d)},
  };
}

}  // namespace assets
