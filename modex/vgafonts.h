// The built-in 8 x 8 and 8 x 14 character sets (256 glyphs each, bit 7 the leftmost pixel).
#pragma once

extern const unsigned char _pbVGA8x8Font[2048];
extern const unsigned char _pbVGA8x14Font[3584];
