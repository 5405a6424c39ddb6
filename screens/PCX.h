// ZSoft PCX pictures of 256 colours (one plane, 8 bits a pixel, run-length encoded lines),
// read from the resource archive.
#pragma once

#include <cstdint>

// The 128-byte file header, little-endian in the file.
struct pcx_header {
  unsigned char manufacturer;
  unsigned char version;
  unsigned char encoding;
  unsigned char bits_per_pixel;
  int16_t xmin, ymin, xmax, ymax;
  int16_t hres, vres;
  unsigned char palette16[48];
  unsigned char reserved;
  unsigned char color_planes;
  int16_t bytes_per_line;
  int16_t palette_type;
  unsigned char filler[58];
};
static_assert(sizeof(pcx_header) == 128, "pcx_header must match the 128 bytes of the file");

// Decodes the member into a newly allocated planar bitmap (2 + width * height bytes, released
// with free). Null if the member is missing, damaged, or not 1-255 rows high and a multiple of
// 4 pixels wide up to 252.
unsigned char* PCXtoPBM(const char* wadfilename, const char* filename);

// Decodes the member and draws it with its top-left corner at (0, 0) of the page at Pagebase.
// 1 when drawn; 0, with nothing drawn, if the member is missing or damaged or the picture does
// not fit the logical screen width and the video memory below Pagebase.
int draw_pcx(const char* wadfilename, const char* filename, unsigned int Pagebase);
