/*
 * Implements the supersampled canvas. fill and fill_soft walk the sample grid inside a bounding
 * box, ask a Region whether each sample point is covered and a Shader for its colour, and blend
 * that colour into the sample with put_sample. resolve then averages each pixel's n x n samples
 * into an RgbaImage. Regions and shaders are closures built by the free functions below, and
 * combinators such as unite or translate wrap other closures, so a shape is evaluated only when a
 * fill samples it.
 */
#include "tools/art/canvas.h"

#include <algorithm>
#include <cmath>

namespace art {

// Brings each component into 0..1; put_sample clamps colours with it before blending, so shaders
// may overshoot freely.
Rgb clamp(Rgb c) {
  auto c01 = [](double v) { return std::min(1.0, std::max(0.0, v)); };
  return {c01(c.r), c01(c.g), c01(c.b)};
}

Canvas::Canvas(int width, int height, int samples)
    : w_(width), h_(height), n_(samples), s_(static_cast<size_t>(width) * height * samples * samples) {}

// Blends over the existing premultiplied sample: starting empty, red at alpha 0.5 gives (0.5, 0,
// 0, 0.5), and the same again gives r = 0.5 + 0.25 = 0.75, a = 0.75. Samples outside the grid are
// ignored, and so is zero or negative alpha.
void Canvas::put_sample(int sx, int sy, Rgb colour, double alpha) {
  if (sx < 0 || sy < 0 || sx >= w_ * n_ || sy >= h_ * n_ || alpha <= 0) return;
  Rgba& s = s_[static_cast<size_t>(sy) * w_ * n_ + sx];
  Rgb c = clamp(colour);
  s.r = c.r * alpha + s.r * (1 - alpha);
  s.g = c.g * alpha + s.g * (1 - alpha);
  s.b = c.b * alpha + s.b * (1 - alpha);
  s.a = alpha + s.a * (1 - alpha);
}

// The range is inclusive and widened outward: with n = 4, a box from x 2.3 to 5.1 gives columns
// floor(9.2) = 9 to ceil(20.4) = 21. A box wholly off the canvas yields x0 > x1 or y0 > y1, so the
// loops run no times.
Canvas::SampleRange Canvas::samples_in(const Box& bounds) const {
  return {std::max(0, static_cast<int>(std::floor(bounds.x0 * n_))),
          std::max(0, static_cast<int>(std::floor(bounds.y0 * n_))),
          std::min(w_ * n_ - 1, static_cast<int>(std::ceil(bounds.x1 * n_))),
          std::min(h_ * n_ - 1, static_cast<int>(std::ceil(bounds.y1 * n_)))};
}

void Canvas::fill(const Box& bounds, const Region& inside, const Shader& shader, double alpha) {
  const SampleRange r = samples_in(bounds);
  for (int sy = r.y0; sy <= r.y1; ++sy) {
    for (int sx = r.x0; sx <= r.x1; ++sx) {
      double x = sample_x(sx), y = sample_y(sy);
      if (inside(x, y)) put_sample(sx, sy, shader(x, y), alpha);
    }
  }
}

void Canvas::fill(const Box& bounds, const Region& inside, Rgb colour, double alpha) {
  fill(bounds, inside, solid(colour), alpha);
}

void Canvas::fill_soft(const Box& bounds, const std::function<double(double, double)>& alpha, Rgb colour) {
  const SampleRange r = samples_in(bounds);
  for (int sy = r.y0; sy <= r.y1; ++sy)
    for (int sx = r.x0; sx <= r.x1; ++sx) put_sample(sx, sy, colour, alpha(sample_x(sx), sample_y(sy)));
}

// Each pixel is the plain average of its n x n premultiplied samples: with n = 4, eight fully red
// samples and eight empty ones give (0.5, 0, 0, 0.5).
RgbaImage Canvas::resolve() const {
  RgbaImage out(w_, h_);
  double k = 1.0 / (n_ * n_);
  for (int y = 0; y < h_; ++y) {
    for (int x = 0; x < w_; ++x) {
      Rgba sum;
      for (int j = 0; j < n_; ++j) {
        for (int i = 0; i < n_; ++i) {
          const Rgba& s = s_[static_cast<size_t>(y * n_ + j) * w_ * n_ + x * n_ + i];
          sum.r += s.r;
          sum.g += s.g;
          sum.b += s.b;
          sum.a += s.a;
        }
      }
      out.at(x, y) = {sum.r * k, sum.g * k, sum.b * k, sum.a * k};
    }
  }
  return out;
}

Region circle(double cx, double cy, double r) {
  return [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}

Region ellipse(double cx, double cy, double rx, double ry) {
  return [=](double x, double y) {
    double u = (x - cx) / rx, v = (y - cy) / ry;
    return u * u + v * v <= 1.0;
  };
}

Region rect(double x0, double y0, double x1, double y1) {
  return [=](double x, double y) { return x >= x0 && x < x1 && y >= y0 && y < y1; };
}

// Keeps the points within radius of the inner rectangle, which is the outer one shrunk by radius
// on each side; std::clamp needs radius to be at most half the width and half the height.
Region rounded_rect(double x0, double y0, double x1, double y1, double radius) {
  return [=](double x, double y) {
    if (x < x0 || x >= x1 || y < y0 || y >= y1) return false;
    double cx = std::clamp(x, x0 + radius, x1 - radius);
    double cy = std::clamp(y, y0 + radius, y1 - radius);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
  };
}

Region polygon(std::vector<std::pair<double, double>> points) {
  return [points = std::move(points)](double x, double y) {
    bool in = false;
    size_t n = points.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
      auto [xi, yi] = points[i];
      auto [xj, yj] = points[j];
      // An even-odd crossing test: the first condition means the edge spans y, so yj - yi is never
      // zero in the division.
      if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
  };
}

Region segment(double x0, double y0, double x1, double y1, double half_width) {
  return [=](double x, double y) {
    double dx = x1 - x0, dy = y1 - y0;
    double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? std::clamp(((x - x0) * dx + (y - y0) * dy) / len2, 0.0, 1.0) : 0.0;
    double ex = x - (x0 + t * dx), ey = y - (y0 + t * dy);
    return ex * ex + ey * ey <= half_width * half_width;
  };
}

Region unite(Region a, Region b) {
  return [=](double x, double y) { return a(x, y) || b(x, y); };
}
Region subtract(Region a, Region b) {
  return [=](double x, double y) { return a(x, y) && !b(x, y); };
}
Region intersect(Region a, Region b) {
  return [=](double x, double y) { return a(x, y) && b(x, y); };
}
Region translate(Region a, double dx, double dy) {
  return [=](double x, double y) { return a(x - dx, y - dy); };
}

Region grow(Region a, double d) {
  return [=](double x, double y) {
    if (a(x, y)) return true;
    for (int k = 0; k < 16; ++k) {
      double t = k * M_PI / 8;
      if (a(x + d * std::cos(t), y + d * std::sin(t))) return true;
    }
    return false;
  };
}

Box box_around(double cx, double cy, double r) { return {cx - r, cy - r, cx + r, cy + r}; }

Shader solid(Rgb c) {
  return [=](double, double) { return c; };
}

Shader vertical_gradient(double y0, Rgb top, double y1, Rgb bottom) {
  return [=](double, double y) { return mix(top, bottom, std::clamp((y - y0) / (y1 - y0), 0.0, 1.0)); };
}

}  // namespace art
