// Every picture of the archive, drawn from code. Each function draws one image in full colour
// with coverage; the builder then makes the palettes and stores the images as palette indices.
#pragma once

#include "tools/art/canvas.h"
#include "tools/art/palette.h"

namespace art {

enum class Side { Red, Black };

// ---- Pieces (pieces.cpp) -------------------------------------------------------------------
RgbaImage flat_piece(Side side, bool king);   // 40 x 40, for the flat board
RgbaImage piece3d(Side side, bool king);      // 40 x 40, for the three-dimensional board
RgbaImage small_piece(Side side, bool king);  // 20 x 20 icons
// A three-dimensional piece standing at (cx, cy), `scale` times the game's size.
void paint_piece3d(Canvas& canvas, double cx, double cy, double scale, Side side, bool king);
// How the pieces become sprites: their soft edges blend into the playable square they stand on.
Conversion flat_piece_conversion();
Conversion piece3d_conversion();

// A crown of the given size whose band's bottom edge is centred at (cx, bottom), squashed
// vertically by `squash` for a crown lying on a slanted face.
void paint_crown(Canvas& canvas, double cx, double bottom, double width, double height);

// ---- Result figures (figures.cpp) ----------------------------------------------------------
enum class Result { RedWon, BlackWon, NoWinner };
RgbaImage result_figure(Result result);  // 40 x 40, standing on the sprite's ground line
RgbaImage figure_shadow();               // 40 x 40
Conversion figure_conversion();
Conversion shadow_conversion();

// ---- Pointer and highlight (pointers.cpp) --------------------------------------------------
enum class Pointer { Arrow, Holding, Busy };
RgbaImage pointer(Pointer which);  // 20 x 20, hot spot at the top-left pixel
RgbaImage highlight();             // 40 x 40
Conversion pointer_conversion();
Conversion highlight_conversion();

// ---- Boards (boards.cpp) -------------------------------------------------------------------
RgbaImage flat_board();  // 232 x 232
RgbaImage board3d();     // 252 x 240
// The wood of square (row, column) at (u, v) within it (0..1 each way), for a square `size`
// pixels wide: grain running along x or y by turns like parquet, a raised edge catching the light.
Rgb square_wood(bool dark, int row, int column, double u, double v, double size);

// ---- The program's icon (icon.cpp) ---------------------------------------------------------
// A red king standing on a corner of the board, `size` x `size`, clear around the board.
RgbaImage icon(int size);

// ---- Title screen (title.cpp) --------------------------------------------------------------
RgbaImage title_picture();          // 320 x 240, cut into 48 tiles
RgbaImage title_choice(int image);  // titlestuff image 0-8, 40 x 40
Conversion title_choice_conversion();

}  // namespace art
