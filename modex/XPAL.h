// Palettes: the DAC's 256 colours, each red, green and blue of 6 bits, moved to and from
// memory buffers, rotated and darkened.
//
// A raw buffer holds count entries of three bytes (red, green, blue); where it belongs in the
// DAC is given by the caller. A struct buffer starts with two bytes, the first colour and the
// count, followed by the entries.
#pragma once

// Reads count colours from the DAC, starting at colour first, into a raw buffer.
void x_get_pal_raw(unsigned char* palette, int count, int first);
// Stores first and count in bytes 0 and 1, then reads the colours behind them.
void x_get_pal_struc(unsigned char* palette, int count, int first);
// Waits for the start of a vertical retrace, then writes count colours into the DAC from
// colour first on.
void x_put_pal_raw(unsigned char* palette, int count, int first);
// Waits for the start of a vertical retrace, then writes the struct buffer's colours.
void x_put_pal_struc(unsigned char* palette);
// Sets one DAC colour at once, without waiting.
void x_set_rgb(unsigned char color, unsigned char red, unsigned char green, unsigned char blue);
// Rotates count entries of a raw buffer by one place: direction 0 towards the start (the first
// entry wraps to the end), 1 towards the end; other directions, and counts below 1, change
// nothing. The DAC is not touched.
void x_rot_pal_raw(unsigned char* palette, int direction, int count);
// As x_rot_pal_raw over the entries of a struct buffer; its header stays.
void x_rot_pal_struc(unsigned char* palette, int direction);
// Writes into dest a copy of source with every component lowered by 127 - (intensity mod 128),
// stopping at 0. Returns 1 when some component of the copy is above 0, else 0.
unsigned short x_cpcontrast_pal_struc(unsigned char* source, unsigned char* dest, unsigned char intensity);
// FAITHFUL: part of the interface; both do nothing.
void x_put_contrast_pal_struc(unsigned char* palette, unsigned char intensity);
void x_transpose_pal_struc(unsigned char* palette, int amount);
