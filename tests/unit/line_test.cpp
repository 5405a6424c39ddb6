// Lines: the listed examples, symmetry, and many random lines of each slope class against a
// reference that computes each pixel's line straight from the 16.16 fixed-point rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include "modex/XLINE.h"
#include "tests/unit/modex_fixture.h"

namespace {

using modex_test::ModeXTest;

using Point = std::pair<int, int>;  // x, y
using PointSet = std::set<Point>;

std::string Describe(const PointSet& points) {
  std::ostringstream out;
  for (auto [x, y] : points) out << "(" << x << "," << y << ")";
  return out.str();
}

// What differs between two pixel sets, "" when they agree.
std::string Difference(const PointSet& expected, const PointSet& actual) {
  PointSet missing, extra;
  std::set_difference(expected.begin(), expected.end(), actual.begin(), actual.end(),
                      std::inserter(missing, missing.end()));
  std::set_difference(actual.begin(), actual.end(), expected.begin(), expected.end(),
                      std::inserter(extra, extra.end()));
  if (missing.empty() && extra.empty()) return "";
  return "missing " + Describe(missing) + " extra " + Describe(extra);
}

class LineTest : public ModeXTest {
 protected:
  static constexpr int PAGE = 22400;
  static constexpr uint8_t COLOR = 0xA5;

  // The pixels of colour COLOR on the page's first 320 x 240 pixels, after clearing memory and
  // running `draw`.
  template <typename Draw>
  PointSet drawn(Draw draw) {
    for (auto& plane : planes()) std::memset(plane.data(), 0, plane.size());
    draw();
    PointSet points;
    for (int y = 0; y < 240; ++y) {
      for (int x = 0; x < 320; ++x) {
        if (pixel(x, y, PAGE) == COLOR) points.insert({x, y});
      }
    }
    return points;
  }
  PointSet line(int x0, int y0, int x1, int y1) {
    return drawn([&] { x_line(x0, y0, x1, y1, 0x100 | COLOR, PAGE); });
  }
};

// The pixels the rule gives, computed for each pixel on its own. Column d = 4i + j from the
// left end lies in pass j at step i; its position, in 1/65536 line from the left end's line,
// is one half plus j times the rise of one pixel (step / 4) plus i steps. Shallow and middle
// lines draw the line of that position; steep lines draw, in each column, the lines from that
// position up to the one a pixel's rise further.
PointSet Reference(int x0, int y0, int x1, int y1) {
  if (x0 > x1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  int dx = x1 - x0, dy = std::abs(y1 - y0), sign = y1 >= y0 ? 1 : -1;
  PointSet points;
  if (dx == 0 || dy == 0) {
    for (int x = x0; x <= x1; ++x) {
      for (int k = 0; k <= dy; ++k) points.insert({x, y0 + sign * k});
    }
    return points;
  }
  bool steep = dy > dx;
  uint64_t step = steep ? (uint64_t(dy + 1) << 18) / uint64_t(dx + 1) : (uint64_t(dy) << 18) / uint64_t(dx);
  for (int d = 0; d <= dx; ++d) {
    uint64_t position = 0x8000 + uint64_t(d % 4) * (step >> 2) + uint64_t(d / 4) * step;
    if (!steep) {
      points.insert({x0 + d, y0 + sign * int(position >> 16)});
      continue;
    }
    for (uint64_t k = position >> 16; k < (position + (step >> 2)) >> 16; ++k)
      points.insert({x0 + d, y0 + sign * int(k)});
  }
  return points;
}

struct LineCase {
  int x0, y0, x1, y1;
  PointSet pixels;
};

const LineCase kLines[] = {
    {0, 0, 8, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 2}, {7, 2}, {8, 2}}},
    {8, 2, 0, 0, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 2}, {7, 2}, {8, 2}}},
    {0, 0, 4, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 3}}},
    {0, 0, 1, 5, {{0, 0}, {0, 1}, {0, 2}, {1, 3}, {1, 4}, {1, 5}}},
    {0, 5, 10, 0, {{0, 5}, {1, 4}, {2, 4}, {3, 3}, {4, 3}, {5, 2}, {6, 2}, {7, 1}, {8, 1}, {9, 0}, {10, 0}}},
    {3, 10, 3, 4, {{3, 4}, {3, 5}, {3, 6}, {3, 7}, {3, 8}, {3, 9}, {3, 10}}},
    {5, 5, 5, 5, {{5, 5}}},
    {1, 0, 2, 0, {{1, 0}, {2, 0}}},
    {6, 3, 5, 1, {{5, 1}, {5, 2}, {6, 3}}},  // steep, 1.5 lines a pixel: runs of 2 and 1
};

TEST_F(LineTest, ListedExamplesDrawTheirPixels) {
  for (const LineCase& c : kLines) {
    EXPECT_EQ(Difference(c.pixels, line(c.x0, c.y0, c.x1, c.y1)), "")
        << "x_line(" << c.x0 << ", " << c.y0 << ", " << c.x1 << ", " << c.y1 << ")";
    EXPECT_TRUE(registers_left_ready());
    if (c.x0 != c.x1 && c.y0 != c.y1) {
      // Four passes, one plane each from the left end's plane on: the last enables the plane
      // three pixels right of the left end.
      EXPECT_EQ(map_mask(), 1 << ((std::min(c.x0, c.x1) + 3) & 3));
    }
  }
}

// The reference must itself reproduce every listed example before it judges anything else.
TEST(LineReference, ReproducesTheListedExamples) {
  for (const LineCase& c : kLines) {
    EXPECT_EQ(Difference(c.pixels, Reference(c.x0, c.y0, c.x1, c.y1)), "")
        << "reference for (" << c.x0 << ", " << c.y0 << ", " << c.x1 << ", " << c.y1 << ")";
  }
}

// Random lines in each slope class, from either end, starting in every plane, going up and
// down: the same pixels as the reference, both end points included, and every pixel within
// half a line (plus the rounding of the fixed-point step) of the ideal line.
TEST_F(LineTest, RandomLinesMatchTheReferenceInEverySlopeClass) {
  std::mt19937 random(20240611);
  enum Class { Shallow, Middle, Steep };
  for (Class kind : {Shallow, Middle, Steep}) {
    for (int n = 0; n < 150; ++n) {
      int dx, dy;
      if (kind == Shallow) {
        dx = 4 + int(random() % 300);
        dy = 1 + int(random() % (dx / 4));
      } else if (kind == Middle) {
        dx = 1 + int(random() % 230);
        dy = dx / 4 + 1 + int(random() % (dx - dx / 4));
      } else {
        dy = 2 + int(random() % 230);
        dx = 1 + int(random() % (dy - 1));
      }
      int x0 = int(random() % (320 - dx)), y0 = int(random() % (240 - dy));
      int x1 = x0 + dx, y1 = y0 + dy;
      if (random() & 1) std::swap(y0, y1);  // rising lines
      if (random() & 1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
      }
      PointSet actual = line(x0, y0, x1, y1);
      std::string where = "x_line(" + std::to_string(x0) + ", " + std::to_string(y0) + ", " + std::to_string(x1) +
                          ", " + std::to_string(y1) + ")";
      ASSERT_EQ(Difference(Reference(x0, y0, x1, y1), actual), "") << where;
      ASSERT_EQ(actual.count({x0, y0}) + actual.count({x1, y1}), 2u) << where << ": an end point is missing";
      if (kind != Steep) {
        ASSERT_EQ(actual.size(), size_t(dx + 1)) << where << ": one pixel per column";
        for (auto [x, y] : actual) {
          double ideal = y0 + double(x - x0) * (y1 - y0) / (x1 - x0);
          ASSERT_LE(std::fabs(y - ideal), 0.5 + 1e-3 * dx) << where << " at x = " << x;
        }
      } else {
        ASSERT_EQ(actual.size(), size_t(dy + 1)) << where << ": one pixel per line";
      }
    }
  }
  EXPECT_TRUE(registers_left_ready());
}

TEST_F(LineTest, HorizontalAndVerticalRuns) {
  EXPECT_EQ(Difference({{6, 9}, {7, 9}, {8, 9}, {9, 9}, {10, 9}}, drawn([] { _HorizontalLine(PAGE, 6, 9, 5, COLOR); })),
            "");
  EXPECT_EQ(Difference({}, drawn([] { _HorizontalLine(PAGE, 6, 9, 0, COLOR); })), "");
  EXPECT_EQ(Difference({}, drawn([] { _HorizontalLine(PAGE, 6, 9, -3, COLOR); })), "");
  EXPECT_EQ(Difference({{7, 2}, {7, 3}, {7, 4}}, drawn([] { _VerticalLine(PAGE, 7, 2, 3, COLOR); })), "");
  EXPECT_EQ(map_mask(), 0x08);
  EXPECT_EQ(Difference({}, drawn([] { _VerticalLine(PAGE, 7, 2, 0, COLOR); })), "");
  EXPECT_TRUE(registers_left_ready());
}

TEST_F(LineTest, PlaneMaskTableHoldsReadySequencerWrites) {
  for (int plane = 0; plane < 4; ++plane) {
    outpw(0x3C4, abPlaneMask[plane]);
    EXPECT_EQ(vga_.sequencer_index, 0x02);
    EXPECT_EQ(map_mask(), 1 << plane);
  }
}

}  // namespace
