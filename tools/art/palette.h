// Making a palette for a set of pictures and putting the pictures into it.
//
// Some entries are fixed (the background colour 0 and colours shared by all palettes, such as
// those of the pointer); the rest are chosen from the colours the pictures actually use, by
// median cut refined with a few rounds of k-means, so smooth shading and anti-aliased edges
// find close shades.
#pragma once

#include <bitset>
#include <optional>
#include <vector>

#include "tools/art/image.h"

namespace art {

// How a picture becomes palette indices.
struct Conversion {
  enum Kind {
    Opaque,  // every pixel is painted; partly covered pixels are laid over `under`
    Sprite,  // colour 0 is transparent: pixels covered less than `threshold` become 0, the
             // others are laid over `under`, the colour the sprite is drawn on, and never take 0
  } kind = Opaque;
  Rgb under;
  double threshold = 0.5;
};

// The colour a pixel shows, or nothing for a transparent one.
std::optional<Rgb> flatten(const Rgba& p, const Conversion& how);

class PaletteMaker {
 public:
  void fix(int index, Rgb colour);
  // Entries [first, last] are chosen from the pictures added.
  void choose(int first, int last);
  // Adds a picture's colours; `weight` is its share of the choice (the picture's pixels split it).
  void add(const RgbaImage& image, const Conversion& how, double weight = 1.0);
  Palette make() const;

 private:
  struct Entry {
    bool fixed = false;
    Rgb colour;
  };
  Entry entries_[256];
  int first_ = 1, last_ = 0;
  struct Sample {
    Rgb c;
    double w;
  };
  std::vector<Sample> samples_;
};

using Allowed = std::bitset<256>;
Allowed all_colours_but_background();
Allowed colour_range(int first, int last);

// Nearest allowed entry to a colour.
int nearest(const Palette& palette, Rgb c, const Allowed& allowed);

// Converts a picture. Opaque pixels take the nearest allowed entry; for a sprite, colour 0 is
// never allowed for a painted pixel.
Indexed to_indexed(const RgbaImage& image, const Palette& palette, const Conversion& how, const Allowed& allowed);

}  // namespace art
