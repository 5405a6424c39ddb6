// Where the game draws each picture, and what follows for the pictures themselves. Every
// sprite is laid out from these numbers, so pieces sit centred on their squares.
#pragma once

namespace geometry {

// ---- Screen ----------------------------------------------------------------------------------
// Frames show page x 5-324, y 5-244.
constexpr int kScreenLeft = 5, kScreenTop = 5, kScreenWidth = 320, kScreenHeight = 240;

// ---- Flat board ------------------------------------------------------------------------------
// The picture lies at page (45, 5); squares are 29 x 29 and square (row i, column c) has its
// corner at (45 + 29c, 5 + 29i). Playable squares are those with i + c odd: row 0 plays on its
// 2nd, 4th, 6th and 8th squares.
constexpr int kFlatBoardX = 45, kFlatBoardY = 5;
constexpr int kSquare = 29;
constexpr int kFlatBoardSize = 8 * kSquare;  // 232, a multiple of 4 as a planar picture needs
constexpr bool playable(int row, int column) { return (row + column) % 2 == 1; }

// Men and kings are 40 x 40 sprites drawn 2 pixels right of the square's corner, on its top
// edge, so the square covers sprite pixels x -2..26, y 0..28 and its centre is (12.5, 14.5).
constexpr int kFlatPieceDx = 2, kFlatPieceDy = 0;
constexpr double kFlatPieceCx = kSquare / 2.0 - kFlatPieceDx;  // 12.5
constexpr double kFlatPieceCy = kSquare / 2.0 - kFlatPieceDy;  // 14.5
constexpr int kFlatSquareRight = kSquare - 1 - kFlatPieceDx;   // last sprite column on the square
constexpr int kFlatSquareBottom = kSquare - 1 - kFlatPieceDy;

// The highlight is a 40 x 40 sprite drawn 6 right of and 5 below the square's corner: the square
// covers sprite pixels x -6..22, y -5..23 and its centre is (8.5, 9.5). Only x 0..22, y 0..23
// of the sprite lie on the square.
constexpr int kHighlightDx = 6, kHighlightDy = 5;
constexpr double kHighlightCx = kSquare / 2.0 - kHighlightDx;  // 8.5
constexpr double kHighlightCy = kSquare / 2.0 - kHighlightDy;  // 9.5
constexpr int kHighlightRight = kSquare - 1 - kHighlightDx;    // 22
constexpr int kHighlightBottom = kSquare - 1 - kHighlightDy;   // 23

// The result figure's shadow is drawn at (checkx + 40, checky) and the figure up to 10 pixels
// higher, with checkx and checky in 5..170.
constexpr int kFigureMaxHop = 10;

// ---- Three-dimensional board -----------------------------------------------------------------
// The picture lies at page (5, 5). A piece on row i, playable square j is a 40 x 40 sprite at
//   x = 124 + 18 ((i + 1) mod 2) + (2i + 36)(j - 2),  y = 67 + 14i.
constexpr int kBoard3dX = 5, kBoard3dY = 5;
constexpr int piece3d_x(int i, int j) { return 124 + 18 * ((i + 1) % 2) + (2 * i + 36) * (j - 2); }
constexpr int piece3d_y(int i) { return 67 + 14 * i; }
// So squares in row i are (2i + 36) / 2 = i + 18 pixels wide and rows 14 pixels deep. The piece
// stands with the centre of its foot at this sprite point, which is the centre of its square.
constexpr double kPiece3dCx = 20.0, kPiece3dCy = 27.0;
constexpr double square3d_width(int i) { return i + 18; }
constexpr double kRow3dDepth = 14;
// Centre of the square under the sprite (page coordinates).
constexpr double square3d_cx(int i, int j) { return piece3d_x(i, j) + kPiece3dCx; }
constexpr double square3d_cy(int i) { return piece3d_y(i) + kPiece3dCy; }

// ---- Title screen ----------------------------------------------------------------------------
// Title picture: 8 x 6 tiles of 40 x 40 at page (5 + 40j, 5 + 40i). Choice pictures at x 140,
// decrease buttons at 98, increase buttons at 182, rows at y 116, 158, 200; all 40 x 40.
constexpr int kTitleTiles = 48;
constexpr int kChoiceX = 140, kDecreaseX = 98, kIncreaseX = 182;
constexpr int kChoiceRowY[3] = {116, 158, 200};

}  // namespace geometry
