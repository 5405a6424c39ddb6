// A supersampled drawing surface: shapes are coverage tests on continuous coordinates (pixel
// (x, y) covers [x, x+1) x [y, y+1)), shaders give the colour at a point, and every pixel is
// sampled on an n x n grid, so edges come out anti-aliased when the canvas is resolved.
#pragma once

#include <functional>

#include "tools/art/image.h"

namespace art {

using Region = std::function<bool(double x, double y)>;
using Shader = std::function<Rgb(double x, double y)>;

struct Box {
  double x0, y0, x1, y1;
};

class Canvas {
 public:
  Canvas(int width, int height, int samples = 4);

  int width() const { return w_; }
  int height() const { return h_; }

  // Paints `shader` with opacity `alpha` wherever `inside` holds, within `bounds` (which only
  // limits the work: it must contain the region).
  void fill(const Box& bounds, const Region& inside, const Shader& shader, double alpha = 1.0);
  void fill(const Box& bounds, const Region& inside, Rgb colour, double alpha = 1.0);
  // Paints with an opacity that varies over the region (0..1), for soft shadows and glows.
  void fill_soft(const Box& bounds, const std::function<double(double, double)>& alpha, Rgb colour);
  // Sample-level access, for renderers that compute their own coverage.
  void put_sample(int sx, int sy, Rgb colour, double alpha);
  // Sample grid size and the point a sample stands for.
  int samples() const { return n_; }
  double sample_x(int sx) const { return (sx + 0.5) / n_; }
  double sample_y(int sy) const { return (sy + 0.5) / n_; }
  // The samples that `bounds` can touch, within the canvas: columns x0..x1, rows y0..y1.
  struct SampleRange {
    int x0, y0, x1, y1;
  };
  SampleRange samples_in(const Box& bounds) const;

  RgbaImage resolve() const;

 private:
  int w_, h_, n_;
  std::vector<Rgba> s_;  // supersamples, premultiplied
};

// ---- Regions ---------------------------------------------------------------------------------
Region circle(double cx, double cy, double r);
Region ellipse(double cx, double cy, double rx, double ry);
Region rect(double x0, double y0, double x1, double y1);
Region rounded_rect(double x0, double y0, double x1, double y1, double radius);
Region polygon(std::vector<std::pair<double, double>> points);
Region segment(double x0, double y0, double x1, double y1, double half_width);
Region unite(Region a, Region b);
Region subtract(Region a, Region b);
Region intersect(Region a, Region b);
Region translate(Region a, double dx, double dy);
// Grows a region by `d` (tested on eight directions around the point), for outlines.
Region grow(Region a, double d);

Box box_around(double cx, double cy, double r);

// ---- Shaders ---------------------------------------------------------------------------------
Shader solid(Rgb c);
Shader vertical_gradient(double y0, Rgb top, double y1, Rgb bottom);

}  // namespace art
