// Where the game draws each picture on the page. DRAW draws by these numbers, and the asset
// builder (tools/art) lays every sprite out from them, so that pieces sit centred on their
// squares and the highlight stays inside its square.
//
// The game draws into pages 280 lines high and shows each with x_page_flip(SCREEN_LEFT,
// SCREEN_TOP): the screen is page x 5-324, y 5-244.
#pragma once

const int SCREEN_LEFT = 5, SCREEN_TOP = 5;
const int SCREEN_WIDTH = 320, SCREEN_HEIGHT = 240;
const int PAGE_HEIGHT = 280;

// Sprites: 40 x 40 (pieces, figures, title tiles and choices, the highlight) and 20 x 20
// (pointers, small pieces), each stored with two header bytes.
const int SPRITE_SIDE = 40, SMALL_SPRITE_SIDE = 20;

// ---- Flat board ----------------------------------------------------------------------------
// The picture lies at (FLAT_BOARD_X, FLAT_BOARD_Y). Square (row, column), both 0-7, has its
// corner at flatsquarex(column), flatsquarey(row); the playable squares are those with row +
// column odd, so playable square `place` (0-3) of a row is in column flatcolumn(row, place),
// and square s of the game is place s % 4 of row s / 4.
const int FLAT_BOARD_X = 45, FLAT_BOARD_Y = 5;
const int SQUARE_SIZE = 29;
const int BOARD_ROWS = 8;
constexpr int flatsquarex(int column) { return FLAT_BOARD_X + SQUARE_SIZE * column; }
constexpr int flatsquarey(int row) { return FLAT_BOARD_Y + SQUARE_SIZE * row; }
constexpr int flatcolumn(int row, int place) { return 2 * place + (row + 1) % 2; }

// A man or king is drawn this far right of and below its square's corner; the highlight of the
// square under the pointer this far.
const int FLAT_PIECE_DX = 2, FLAT_PIECE_DY = 0;
const int HIGHLIGHT_DX = 6, HIGHLIGHT_DY = 5;

// The game pointer is drawn with its corner kept within these bounds.
const int POINTER_LEFT = 5, POINTER_TOP = 5, POINTER_RIGHT = 310, POINTER_BOTTOM = 232;

// The result figure: its shadow is drawn at (checkx + FIGURE_DX, checky) and the figure up to
// FIGURE_MAX_HOP lines higher, checkx and checky moving within FIGURE_GROUND_MIN-MAX.
const int FIGURE_DX = 40;
const int FIGURE_GROUND_MIN = 5, FIGURE_GROUND_MAX = 170;
const int FIGURE_MAX_HOP = 10;

// ---- Three-dimensional board ---------------------------------------------------------------
// The picture lies at (BOARD3D_X, BOARD3D_Y). Row i is ROW3D_DEPTH lines deep and its squares
// square3dwidth(i) pixels wide; a piece on row i, playable square j, is drawn at
// (piece3dx(i, j), piece3dy(i)). Even rows lie EVEN_ROW3D_SHIFT pixels right of odd ones.
const int BOARD3D_X = 5, BOARD3D_Y = 5;
const int PIECE3D_X = 124;  // place 2 of an odd row
const int PIECE3D_Y = 67;   // row 0
const int ROW3D_DEPTH = 14;
const int SQUARE3D_WIDTH = 18;  // of row 0
const int EVEN_ROW3D_SHIFT = 18;
constexpr int square3dwidth(int row) { return SQUARE3D_WIDTH + row; }
constexpr int piece3dx(int row, int place) {
  return PIECE3D_X + EVEN_ROW3D_SHIFT * ((row + 1) % 2) + 2 * square3dwidth(row) * (place - 2);
}
constexpr int piece3dy(int row) { return PIECE3D_Y + ROW3D_DEPTH * row; }

// ---- Title screen --------------------------------------------------------------------------
// The title picture is TITLE_TILES_ACROSS x TITLE_TILES_DOWN sprites laid edge to edge from
// (SCREEN_LEFT, SCREEN_TOP). Over it, for the rows of red, board style and black, a decrease
// button, the choice picture and an increase button, each a sprite BUTTON_SIZE square.
const int TITLE_TILES_ACROSS = 8, TITLE_TILES_DOWN = 6;
const int DECREASE_X = 98, CHOICE_X = 140, INCREASE_X = 182;
const int BUTTON_SIZE = 40;
constexpr int CHOICE_ROW_Y[3] = {116, 158, 200};
