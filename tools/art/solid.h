// Solid objects (pieces, crowns) drawn by casting a ray per sample through an implicit
// surface: a scene answers, for a point in space, how far inside or outside it lies (negative
// inside) and of which material. The camera looks down at the board at a fixed elevation
// angle, without perspective, so one model gives both the top view of the flat board and the
// slanted view of the three-dimensional one.
//
// World axes: x to the right, y away from the viewer along the board, z up from the board.
#pragma once

#include <functional>

#include "tools/art/canvas.h"

namespace art {

struct Vec3 {
  double x = 0, y = 0, z = 0;
};
inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, double k) { return {a.x * k, a.y * k, a.z * k}; }
inline double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 normalize(Vec3 a);

struct SceneSample {
  double d;      // < 0 inside
  int material;  // which part was nearest the surface
};
using Scene = std::function<SceneSample(Vec3 p)>;

// Combining parts: the union keeps the material of the part the point is deepest in.
inline SceneSample unite(SceneSample a, SceneSample b) { return a.d <= b.d ? a : b; }

struct Hit {
  Vec3 p;       // surface point
  Vec3 normal;  // outward, unit length
  Vec3 view;    // towards the viewer, unit length
  int material;
};
using SolidShader = std::function<Rgb(const Hit&)>;

struct Camera {
  double elevation_deg;  // 90 looks straight down
  double ox, oy;         // where the world origin lands on the canvas, in pixels
  double zmax = 40;      // the scene lies between z = -1 and zmax
  double radius = 1e9;   // and within this distance of the z axis
};

// Renders the scene into `bounds` of the canvas; samples that see nothing are left alone.
void render_solid(Canvas& canvas, const Box& bounds, const Camera& camera, const Scene& scene,
                  const SolidShader& shader);

// The light of every picture: from the upper left, behind the viewer's left shoulder.
Vec3 light_direction();

// Plain lit material: diffuse with some ambient light, plus a highlight of the given sharpness.
Rgb lit(const Hit& hit, Rgb base, Rgb specular, double shininess, double ambient = 0.32);

}  // namespace art
