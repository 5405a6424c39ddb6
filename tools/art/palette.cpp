/*
 * Builds a 256-entry palette from pictures and converts pictures to indices in it. Callers fix
 * reserved entries, choose the free range and add pictures. make then runs median cut and k-means
 * over the merged, weighted colour samples and fills the range, and to_indexed maps each flattened
 * pixel to the nearest allowed entry. flatten is shared by both steps, so a picture is judged
 * transparent the same way when the palette is made and when the picture is converted.
 */
#include "tools/art/palette.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace art {

// Distances weigh green most and blue least, roughly as the eye does.
static double distance2(Rgb a, Rgb b) {
  double dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  // The last term adds weight to differences that move all three components the same way, as a
  // change of brightness does.
  return 0.30 * dr * dr + 0.59 * dg * dg + 0.11 * db * db + 0.02 * (dr + dg + db) * (dr + dg + db);
}

// Sprites drop pixels covered less than the threshold; other pixels are composited over how.under,
// so (0.5, 0, 0, 0.5) over black gives (0.5, 0, 0).
std::optional<Rgb> flatten(const Rgba& p, const Conversion& how) {
  if (how.kind == Conversion::Sprite && p.a < how.threshold) return std::nullopt;
  double rest = 1.0 - std::min(1.0, p.a);
  return clamp(Rgb{p.r, p.g, p.b} + how.under * rest);
}

void PaletteMaker::fix(int index, Rgb colour) {
  entries_[index].fixed = true;
  entries_[index].colour = colour;
}

void PaletteMaker::choose(int first, int last) {
  first_ = first;
  last_ = last;
}

void PaletteMaker::add(const RgbaImage& image, const Conversion& how, double weight) {
  // Merge equal colours so the work stays small; the map keeps the order fixed.
  std::map<std::tuple<int, int, int>, double> counts;
  int painted = 0;
  for (const Rgba& p : image.px) {
    auto c = flatten(p, how);
    if (!c) continue;
    ++painted;
    counts[{static_cast<int>(std::lround(c->r * 1023)), static_cast<int>(std::lround(c->g * 1023)),
            static_cast<int>(std::lround(c->b * 1023))}] += 1.0;
  }
  // Each picture contributes its weight in total, however many pixels it paints. With 100 painted
  // pixels, 30 of them one colour and a weight of 2, that colour's sample gets 0.6. A picture with
  // nothing painted adds no samples.
  if (painted == 0) return;
  for (const auto& [key, n] : counts) {
    auto [r, g, b] = key;
    samples_.push_back({{r / 1023.0, g / 1023.0, b / 1023.0}, n * weight / painted});
  }
}

namespace {

struct Cluster {
  std::vector<int> members;  // indexes into the samples
};

double component(Rgb c, int axis) { return axis == 0 ? c.r : axis == 1 ? c.g : c.b; }

}  // namespace

Palette PaletteMaker::make() const {
  // Median cut: split the heaviest, widest box along its longest axis at its weighted median.
  std::vector<Cluster> boxes(1);
  for (size_t i = 0; i < samples_.size(); ++i) boxes[0].members.push_back(static_cast<int>(i));
  int wanted = last_ - first_ + 1;
  const double axis_weight[3] = {0.8, 1.0, 0.6};
  while (static_cast<int>(boxes.size()) < wanted) {
    int best = -1, best_axis = 0;
    double best_score = 0;
    for (size_t k = 0; k < boxes.size(); ++k) {
      const Cluster& b = boxes[k];
      if (b.members.size() < 2) continue;
      double weight = 0;
      for (int m : b.members) weight += samples_[m].w;
      for (int axis = 0; axis < 3; ++axis) {
        double lo = 1, hi = 0;
        for (int m : b.members) {
          lo = std::min(lo, component(samples_[m].c, axis));
          hi = std::max(hi, component(samples_[m].c, axis));
        }
        // Boxes with fewer than two members cannot be split; sqrt(weight) favours boxes that cover
        // much of the pictures without letting weight swamp the spread.
        double score = (hi - lo) * axis_weight[axis] * std::sqrt(weight);
        if (score > best_score) {
          best_score = score;
          best = static_cast<int>(k);
          best_axis = axis;
        }
      }
    }
    // Stops early when no box is worth splitting, so make can return fewer colours than the range
    // holds.
    if (best < 0 || best_score < 1.0 / 2000) break;
    std::vector<int> members = boxes[best].members;
    std::sort(members.begin(), members.end(), [&](int a, int b) {
      double ca = component(samples_[a].c, best_axis), cb = component(samples_[b].c, best_axis);
      return ca != cb ? ca < cb : a < b;
    });
    double total = 0;
    for (int m : members) total += samples_[m].w;
    double run = 0;
    size_t cut = 1;
    // The cut stops at the weighted median but never takes the last member, so both halves keep at
    // least one sample.
    for (size_t i = 0; i + 1 < members.size(); ++i) {
      run += samples_[members[i]].w;
      cut = i + 1;
      if (run >= total / 2) break;
    }
    boxes[best].members.assign(members.begin(), members.begin() + cut);
    boxes.push_back({std::vector<int>(members.begin() + cut, members.end())});
  }

  std::vector<Rgb> centres;
  for (const Cluster& b : boxes) {
    Rgb sum;
    double w = 0;
    for (int m : b.members) {
      sum = sum + samples_[m].c * samples_[m].w;
      w += samples_[m].w;
    }
    // A box whose samples all weigh zero gets no centre.
    if (w > 0) centres.push_back(sum * (1.0 / w));
  }

  // A few rounds of k-means pull the chosen colours to the middle of what they stand for.
  for (int round = 0; round < 6 && !centres.empty(); ++round) {
    std::vector<Rgb> sum(centres.size());
    std::vector<double> weight(centres.size(), 0.0);
    for (const Sample& s : samples_) {
      size_t best = 0;
      double best_d = 1e9;
      for (size_t k = 0; k < centres.size(); ++k) {
        double d = distance2(s.c, centres[k]);
        if (d < best_d) {
          best_d = d;
          best = k;
        }
      }
      sum[best] = sum[best] + s.c * s.w;
      weight[best] += s.w;
    }
    for (size_t k = 0; k < centres.size(); ++k)
      if (weight[k] > 0) centres[k] = sum[k] * (1.0 / weight[k]);
  }
  // Orders the colours from dark to light, breaking ties on their components, so the result does
  // not depend on box order.
  std::sort(centres.begin(), centres.end(), [](Rgb a, Rgb b) {
    double la = 0.3 * a.r + 0.59 * a.g + 0.11 * a.b, lb = 0.3 * b.r + 0.59 * b.g + 0.11 * b.b;
    return std::tie(la, a.r, a.g, a.b) < std::tie(lb, b.r, b.g, b.b);
  });

  Palette palette;
  auto put = [&](int index, Rgb c) {
    c = clamp(c);
    palette.rgb[index][0] = static_cast<uint8_t>(std::lround(c.r * 63));
    palette.rgb[index][1] = static_cast<uint8_t>(std::lround(c.g * 63));
    palette.rgb[index][2] = static_cast<uint8_t>(std::lround(c.b * 63));
  };
  for (int i = 0; i < 256; ++i)
    if (entries_[i].fixed) put(i, entries_[i].colour);
  // Fixed entries inside the range are skipped, and any centres left over once the range is full
  // are dropped.
  int next = first_;
  for (Rgb c : centres) {
    while (next <= last_ && entries_[next].fixed) ++next;
    if (next > last_) break;
    put(next++, c);
  }
  return palette;
}

Allowed all_colours_but_background() {
  Allowed a;
  a.set();
  a.reset(0);
  return a;
}

Allowed colour_range(int first, int last) {
  Allowed a;
  for (int i = first; i <= last; ++i) a.set(i);
  return a;
}

int nearest(const Palette& palette, Rgb c, const Allowed& allowed) {
  int best = -1;
  double best_d = 1e9;
  for (int i = 0; i < 256; ++i) {
    if (!allowed.test(i)) continue;
    double d = distance2(c, palette.colour(i));
    if (d < best_d) {
      best_d = d;
      best = i;
    }
  }
  return best;
}

Indexed to_indexed(const RgbaImage& image, const Palette& palette, const Conversion& how, const Allowed& allowed) {
  Allowed use = allowed;
  // Index 0 is kept for the pixels that flatten discards, so no opaque sprite pixel maps to it.
  if (how.kind == Conversion::Sprite) use.reset(0);
  Indexed out(image.w, image.h);
  std::map<std::tuple<double, double, double>, int> memo;
  for (size_t i = 0; i < image.px.size(); ++i) {
    auto c = flatten(image.px[i], how);
    if (!c) {
      out.px[i] = 0;
      continue;
    }
    auto key = std::make_tuple(c->r, c->g, c->b);
    auto found = memo.find(key);
    // Pixels with the same flattened colour share one nearest search.
    int index = found != memo.end() ? found->second : (memo[key] = nearest(palette, *c, use));
    out.px[i] = static_cast<uint8_t>(index);
  }
  return out;
}

}  // namespace art
