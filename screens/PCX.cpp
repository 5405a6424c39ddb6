// PCX decoding into a planar bitmap or straight onto a page.
//
// Only the picture's size and its encoded lines are used: the pixels are palette indices for
// whatever palette is loaded, so neither palette in the file is read.
#include "screens/PCX.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "modex/XPOINT.h"
#include "modex/modex.h"
#include "screens/WAD.h"

// Size of a picture as the decoders see it.
struct pcx_size {
  int width;
  int height;
  long totalbps;  // decoded bytes of one line, padding included
};

static int16_t get16(const unsigned char* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }

// Reads the header field by field; 0 on a short read.
static int read_pcx_header(FILE* f, pcx_header* header) {
  unsigned char b[128];
  if (fread(b, 1, sizeof b, f) != sizeof b) return 0;
  header->manufacturer = b[0];
  header->version = b[1];
  header->encoding = b[2];
  header->bits_per_pixel = b[3];
  header->xmin = get16(b + 4);
  header->ymin = get16(b + 6);
  header->xmax = get16(b + 8);
  header->ymax = get16(b + 10);
  header->hres = get16(b + 12);
  header->vres = get16(b + 14);
  memcpy(header->palette16, b + 16, sizeof header->palette16);
  header->reserved = b[64];
  header->color_planes = b[65];
  header->bytes_per_line = get16(b + 66);
  header->palette_type = get16(b + 68);
  memcpy(header->filler, b + 70, sizeof header->filler);
  return 1;
}

// Width, height and line length, or 0 for a picture with no pixels or with lines too short to
// hold a whole row.
static int picture_size(const pcx_header& header, pcx_size* size) {
  size->width = header.xmax - header.xmin + 1;
  size->height = header.ymax - header.ymin + 1;
  size->totalbps = static_cast<long>(header.bytes_per_line) * header.color_planes;
  return size->width >= 1 && size->height >= 1 && size->totalbps >= size->width;
}

// Decodes one line: a byte above 0xC0 repeats the byte after it (byte - 0xC0) times, any other
// byte is one pixel. Pixels from column `width` on are padding and dropped, and a run never
// reaches into the next line. 0 if the data ends first.
static int decode_line(FILE* f, const pcx_size& size, unsigned char* row) {
  long linepos = 0;
  while (linepos < size.totalbps) {
    int b = getc(f);
    if (b == EOF) return 0;
    int count = 1;
    if (b > 0xC0) {
      count = b - 0xC0;
      b = getc(f);
      if (b == EOF) return 0;
    }
    for (; count > 0 && linepos < size.totalbps; --count, ++linepos) {
      if (linepos < size.width) row[linepos] = static_cast<unsigned char>(b);
    }
  }
  return 1;
}

unsigned char* PCXtoPBM(const char* wadfilename, const char* filename) {
  FILE* f = wopen(wadfilename, filename);
  if (f == nullptr) return nullptr;

  pcx_header header;
  pcx_size size;
  if (!read_pcx_header(f, &header) || !picture_size(header, &size) || size.height > 255 || size.width > 255 ||
      size.width % 4 != 0) {
    fclose(f);
    return nullptr;
  }

  long planewidth = size.width / 4;
  long planesize = planewidth * size.height;
  unsigned char* pbm = static_cast<unsigned char*>(malloc(2 + size.width * size.height));
  if (pbm == nullptr) {
    fclose(f);
    return nullptr;
  }
  pbm[0] = static_cast<unsigned char>(planewidth);
  pbm[1] = static_cast<unsigned char>(size.height);

  // Column x of row y lies in plane block x mod 4 at y * planewidth + x / 4: decode each line
  // into a row buffer and scatter it over the four blocks.
  unsigned char row[255];
  for (int y = 0; y < size.height; ++y) {
    if (!decode_line(f, size, row)) {
      free(pbm);
      fclose(f);
      return nullptr;
    }
    unsigned char* out = pbm + 2 + y * planewidth;
    for (int x = 0; x < size.width; ++x) out[(x % 4) * planesize + x / 4] = row[x];
  }

  fclose(f);
  return pbm;
}

int draw_pcx(const char* wadfilename, const char* filename, unsigned int Pagebase) {
  FILE* f = wopen(wadfilename, filename);
  if (f == nullptr) return 0;

  // The picture lands at (0, 0) of the page and is not clipped, so it has to fit the logical
  // line and the video memory window below the page start.
  pcx_header header;
  pcx_size size;
  if (!read_pcx_header(f, &header) || !picture_size(header, &size) || size.width > ScrnLogicalPixelWidth ||
      static_cast<long long>(Pagebase) + static_cast<long long>(size.height) * ScrnLogicalByteWidth > 0x10000) {
    fclose(f);
    return 0;
  }

  unsigned char* pixels = static_cast<unsigned char*>(malloc(static_cast<size_t>(size.width) * size.height));
  if (pixels == nullptr) {
    fclose(f);
    return 0;
  }
  for (int y = 0; y < size.height; ++y) {
    if (!decode_line(f, size, pixels + static_cast<long>(y) * size.width)) {
      free(pixels);
      fclose(f);
      return 0;
    }
  }

  // Drawing starts only once every line has decoded, so a damaged picture leaves the page alone.
  for (int i = 0; i < size.height; ++i)
    for (int j = 0; j < size.width; ++j) x_put_pix(j, i, Pagebase, pixels[static_cast<long>(i) * size.width + j]);

  fclose(f);
  free(pixels);
  return 1;
}
