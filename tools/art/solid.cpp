/*
 * Draws solid objects by casting one ray per canvas sample through an implicit scene under the
 * camera's slanted, perspective-free view. Each ray is clipped to the camera's height range and
 * bounding cylinder, marched in fixed steps until the scene turns negative, and the crossing is
 * refined by bisection. The normal comes from central differences of the scene's distance, and the
 * shader turns the hit into a colour, usually through lit with the shared light direction.
 */
#include "tools/art/solid.h"

#include <algorithm>
#include <cmath>

namespace art {

Vec3 normalize(Vec3 a) {
  double len = std::sqrt(dot(a, a));
  // A zero vector comes back unchanged instead of dividing by zero.
  return len > 0 ? a * (1.0 / len) : a;
}

Vec3 light_direction() { return normalize({-0.55, 0.5, 0.75}); }

Rgb lit(const Hit& hit, Rgb base, Rgb specular, double shininess, double ambient) {
  Vec3 l = light_direction();
  double diffuse = std::max(0.0, dot(hit.normal, l));
  Vec3 half = normalize(l + hit.view);
  double gloss = std::pow(std::max(0.0, dot(hit.normal, half)), shininess);
  // The highlight is added on top of the base colour, so bright specular colours can push the
  // result above the base; ambient keeps faces turned from the light from going black.
  return base * (ambient + 0.78 * diffuse) + specular * gloss;
}

// Six scene evaluations, 0.01 apart on each axis, give the outward direction because distance
// grows outside.
static Vec3 gradient(const Scene& scene, Vec3 p) {
  const double e = 0.01;
  return normalize({scene({p.x + e, p.y, p.z}).d - scene({p.x - e, p.y, p.z}).d,
                    scene({p.x, p.y + e, p.z}).d - scene({p.x, p.y - e, p.z}).d,
                    scene({p.x, p.y, p.z + e}).d - scene({p.x, p.y, p.z - e}).d});
}

void render_solid(Canvas& canvas, const Box& bounds, const Camera& camera, const Scene& scene,
                  const SolidShader& shader) {
  const double e = camera.elevation_deg * M_PI / 180.0;
  const double se = std::sin(e), ce = std::cos(e);
  const Vec3 dir{0, ce, -se};  // along the ray, away from the viewer
  const Vec3 view{0, -ce, se};
  const Canvas::SampleRange r = canvas.samples_in(bounds);
  const double step = 0.04;
  for (int sy = r.y0; sy <= r.y1; ++sy) {
    for (int sx = r.x0; sx <= r.x1; ++sx) {
      // Screen x is world x; screen height u = y sin e + z cos e stays constant along the ray.
      double x = canvas.sample_x(sx) - camera.ox;
      double u = camera.oy - canvas.sample_y(sy);
      Vec3 base{x, u * se, u * ce};
      // Along the ray z = u·ce − t·se, so t0 is where the ray is at zmax and t1 where it reaches z
      // = −1.
      double t0 = (u * ce - camera.zmax) / se;
      double t1 = (u * ce + 1.0) / se;
      // Only the stretch of the ray inside the bounding cylinder needs looking at.
      double r2 = camera.radius * camera.radius - x * x;
      if (r2 < 0) continue;
      // Along the ray y = base.y + t·ce; looking straight down y never changes, so the sample is
      // either wholly inside the cylinder's y range or skipped.
      if (ce > 1e-9) {
        double half = std::sqrt(r2);
        t0 = std::max(t0, (-half - base.y) / ce);
        t1 = std::min(t1, (half - base.y) / ce);
      } else if (base.y * base.y > r2) {
        continue;
      }
      double prev = t0;
      for (double t = t0; t <= t1; t += step) {
        if (scene(base + dir * t).d < 0) {
          double lo = prev, hi = t;  // outside at lo, inside at hi
          // Twelve halvings shrink the 0.04 step to about 0.00001.
          for (int k = 0; k < 12; ++k) {
            double mid = 0.5 * (lo + hi);
            (scene(base + dir * mid).d < 0 ? hi : lo) = mid;
          }
          Vec3 p = base + dir * hi;
          Hit hit{p, gradient(scene, p), view, scene(p).material};
          // Only hit samples are written, at full weight; misses keep what the canvas already had.
          canvas.put_sample(sx, sy, shader(hit), 1.0);
          break;
        }
        prev = t;
      }
    }
  }
}

}  // namespace art
