// Meshes being generated, their primitives, and the JM model text they
// become: "JM1", then per mesh "shininess reflectivity r g b vertices
// triangles", the vertices (position, normal, texture coordinate) and the
// triangles (three 0-based indices each).
#pragma once

#include <string>
#include <vector>

// The axes, for shapes built along or about them.
inline constexpr float X_AXIS[3] = {1, 0, 0}, Y_AXIS[3] = {0, 1, 0}, Z_AXIS[3] = {0, 0, 1};

struct Vertex {
    float p[3], n[3], uv[2];
    int bone = -1; // the bone that carries it in a skinned model
    // A second bone sharing it near a joint, and that bone's share.
    int bone2 = -1;
    float weight2 = 0;
};

// One cross-section of a lofted surface: a superellipse about the centre c
// in the plane of `side` and `up` (unit vectors), half-width hw along side,
// half-height hh along up; roundness e is 2 for an ellipse and grows
// squarer. The bones carry the ring's vertices in a skinned model.
struct Ring {
    float c[3], side[3], up[3];
    float hw, hh, e = 2;
    int bone = -1, bone2 = -1;
    float weight2 = 0;
};

// Rings along a path of points with the given half-sizes: each ring across
// the path, its side as close to `side_hint` as the path allows.
std::vector<Ring> rings_along(const std::vector<std::vector<float>> &path, const std::vector<float> &hw,
                              const std::vector<float> &hh, float e, const float side_hint[3]);

struct Mesh {
    float shininess = 16, reflectivity = 0;
    float specular[3] = {0.3f, 0.3f, 0.3f};
    std::vector<Vertex> vertices;
    std::vector<int> triangles;

    // A box centred at (cx, cy, cz) with sides (sx, sy, sz); the texture is
    // mapped onto each face within the given texture rectangle.
    void add_box(float cx, float cy, float cz, float sx, float sy, float sz, float u0 = 0, float v0 = 0, float u1 = 1,
                 float v1 = 1);
    // A cylinder along the x axis, centred, of radius r and length len.
    void add_cylinder_x(float cx, float cy, float cz, float r, float len, int sides, float u0 = 0, float v0 = 0,
                        float u1 = 1, float v1 = 1);
    // A square beam of the given thickness from point a to point b.
    void add_beam(const float a[3], const float b[3], float thickness, float u0 = 0, float v0 = 0, float u1 = 1,
                  float v1 = 1);
    // A smooth surface through rings, `sides` vertices around each; the
    // texture runs around (u) and along (v). `closed` joins the last ring to
    // the first (a torus); `caps` closes open ends with flat discs.
    void add_loft(const std::vector<Ring> &rings, int sides, float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1,
                  bool closed = false, bool caps = true);
    // A flat piece of the given thickness cut to an outline (points in the
    // plane of axes a and b from `origin`, star-shaped about their mean),
    // extruded along a x b; its faces take the texture by their position
    // within the outline's bounds, so a picture lies flat on them. A
    // thickness of 0 gives the front face alone (for far-off models). With
    // `plain_back` the back face takes one texel of the picture's corner
    // (the plastic behind a number plate, not the number mirrored).
    void add_slab(const std::vector<std::vector<float>> &outline, const float origin[3], const float a[3],
                  const float b[3], float thickness, float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1,
                  bool plain_back = false);
    // A box with its own axes (unit, perpendicular) and half-sizes.
    void add_block(const float c[3], const float ax[3], const float ay[3], const float az[3], float hx, float hy,
                   float hz, float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1);
    // Moves every vertex by d.
    void translate(float dx, float dy, float dz);
    // Sets the bone of every vertex from index `first` on.
    void set_bone(size_t first, int bone);
    // A quad with its own normal (corners counter-clockwise seen from the front).
    void add_quad(const float a[3], const float b[3], const float c[3], const float d[3], float u0, float v0, float u1,
                  float v1);
};

// A copy of a mesh as a shiny layer mirroring the surroundings with the
// given reflectivity; such layers go last in a model.
Mesh reflective_layer(const Mesh &mesh, float reflectivity);

// The JM text of meshes (version 1, no bones).
std::string jm_text(const std::vector<Mesh> &meshes);

// The JM text of skinned meshes (version 2): every vertex fully on its bone.
std::string jm_skinned_text(const std::vector<Mesh> &meshes, int bones, const char *name);

// A collision shape file of spheres (x, y, z, radius) with the given friction,
// stiffness and damping.
std::string shape_text(const std::vector<std::vector<float>> &spheres, float friction, float stiffness, float damping);
