// What the game's layout (screens/LAYOUT.h, where the game draws each picture) means for the
// pictures themselves: where within each sprite a square lies, so that pieces are drawn centred
// on their squares and the highlight inside its square.
#pragma once

#include "screens/LAYOUT.h"

namespace geometry {

// ---- Flat board ----------------------------------------------------------------------------
constexpr int kFlatBoardSize = BOARD_ROWS * SQUARE_SIZE;  // 232, a multiple of 4 as a planar picture needs
constexpr bool playable(int row, int column) { return (row + column) % 2 == 1; }

// A man or king drawn FLAT_PIECE_DX right of and FLAT_PIECE_DY below the square's corner: the
// square covers sprite pixels x -2..26, y 0..28 and its centre is (12.5, 14.5).
constexpr double kFlatPieceCx = SQUARE_SIZE / 2.0 - FLAT_PIECE_DX;  // 12.5
constexpr double kFlatPieceCy = SQUARE_SIZE / 2.0 - FLAT_PIECE_DY;  // 14.5
constexpr int kFlatSquareRight = SQUARE_SIZE - 1 - FLAT_PIECE_DX;   // last sprite column on the square
constexpr int kFlatSquareBottom = SQUARE_SIZE - 1 - FLAT_PIECE_DY;

// The highlight, drawn HIGHLIGHT_DX right of and HIGHLIGHT_DY below the square's corner: the
// square covers sprite pixels x -6..22, y -5..23 and its centre is (8.5, 9.5). Only x 0..22,
// y 0..23 of the sprite lie on the square.
constexpr double kHighlightCx = SQUARE_SIZE / 2.0 - HIGHLIGHT_DX;  // 8.5
constexpr double kHighlightCy = SQUARE_SIZE / 2.0 - HIGHLIGHT_DY;  // 9.5
constexpr int kHighlightRight = SQUARE_SIZE - 1 - HIGHLIGHT_DX;    // 22
constexpr int kHighlightBottom = SQUARE_SIZE - 1 - HIGHLIGHT_DY;   // 23

// ---- Three-dimensional board ---------------------------------------------------------------
// A piece stands with the centre of its foot at this sprite point, which is the centre of its
// square: squares in row i are square3dwidth(i) pixels wide, and the pieces of a row lie two
// squares apart.
constexpr double kPiece3dCx = 20.0, kPiece3dCy = 27.0;
// Centre of the square under the sprite (page coordinates).
constexpr double square3d_cx(int i, int j) { return piece3dx(i, j) + kPiece3dCx; }
constexpr double square3d_cy(int i) { return piece3dy(i) + kPiece3dCy; }

}  // namespace geometry
