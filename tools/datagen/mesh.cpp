/*
 * Builds triangle geometry from simple solids and turns finished meshes into text. The add_
 * methods append to the mesh's vertex and triangle lists, so one mesh can gather many parts;
 * indices count from that mesh's own first vertex. Boxes and beams are made of add_quad faces,
 * while cylinders write their vertices directly to get smooth walls. jm_text and jm_skinned_text
 * share one writer, jm_meshes, and differ in the header and the bone weights.
 */
#include "mesh.h"

#include <cmath>
#include <cstdio>

// The normal is (b - a) x (d - a), so corners must run counter-clockwise seen from the outside.
// Each quad gets four vertices of its own, which keeps edges between faces sharp. If the cross
// product is zero the normal stays zero instead of being divided by it.
void Mesh::add_quad(const float a[3], const float b[3], const float c[3], const float d[3], float u0, float v0,
                    float u1, float v1)
{
    float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    float e2[3] = {d[0] - a[0], d[1] - a[1], d[2] - a[2]};
    float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (len > 0)
        for (float &v : n)
            v /= len;
    int base = (int)vertices.size();
    const float *corners[4] = {a, b, c, d};
    const float uvs[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    for (int k = 0; k < 4; ++k) {
        Vertex v;
        for (int i = 0; i < 3; ++i) {
            v.p[i] = corners[k][i];
            v.n[i] = n[i];
        }
        v.uv[0] = uvs[k][0];
        v.uv[1] = uvs[k][1];
        vertices.push_back(v);
    }
    for (int t : {0, 1, 2, 0, 2, 3})
        triangles.push_back(base + t);
}

void Mesh::add_box(float cx, float cy, float cz, float sx, float sy, float sz, float u0, float v0, float u1, float v1)
{
    float x0 = cx - sx / 2, x1 = cx + sx / 2, y0 = cy - sy / 2, y1 = cy + sy / 2;
    float z0 = cz - sz / 2, z1 = cz + sz / 2;
    float p[8][3] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0},
                     {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}};
    // Faces wound counter-clockwise seen from outside.
    const int faces[6][4] = {{4, 5, 6, 7}, {1, 0, 3, 2}, {5, 1, 2, 6}, {0, 4, 7, 3}, {7, 6, 2, 3}, {0, 1, 5, 4}};
    // v0 and v1 are swapped so that on the four upright faces v1 falls on the lower edge and v0 on
    // the upper.
    for (const auto &f : faces)
        add_quad(p[f[0]], p[f[1]], p[f[2]], p[f[3]], u0, v1, u1, v0);
}

void Mesh::add_cylinder_x(float cx, float cy, float cz, float r, float len, int sides, float u0, float v0, float u1,
                          float v1)
{
    int base = (int)vertices.size();
    // One column more than there are sides: the last repeats the first position but carries u1
    // instead of u0, so the texture doesn't run backwards across the seam. With 8 sides the wall
    // has 18 vertices.
    for (int k = 0; k <= sides; ++k) {
        float a = 2 * (float)M_PI * k / sides;
        float ny = std::cos(a), nz = std::sin(a);
        for (int end = 0; end < 2; ++end) {
            Vertex v = {{cx + (end ? len / 2 : -len / 2), cy + r * ny, cz + r * nz},
                        {0, ny, nz},
                        {u0 + (u1 - u0) * k / sides, end ? v1 : v0}};
            vertices.push_back(v);
        }
    }
    for (int k = 0; k < sides; ++k) {
        int a = base + 2 * k;
        for (int t : {a, a + 2, a + 1, a + 1, a + 2, a + 3})
            triangles.push_back(t);
    }
    // The caps need vertices of their own because their normals point along x, not outwards from
    // the axle. Their texture is an ellipse filling the uv rectangle.
    for (int end = 0; end < 2; ++end) {
        float x = cx + (end ? len / 2 : -len / 2), nx = end ? 1.0f : -1.0f;
        int centre = (int)vertices.size();
        vertices.push_back({{x, cy, cz}, {nx, 0, 0}, {(u0 + u1) / 2, (v0 + v1) / 2}});
        for (int k = 0; k <= sides; ++k) {
            float a = 2 * (float)M_PI * k / sides;
            vertices.push_back(
                {{x, cy + r * std::cos(a), cz + r * std::sin(a)},
                 {nx, 0, 0},
                 {(u0 + u1) / 2 + (u1 - u0) / 2 * std::cos(a), (v0 + v1) / 2 + (v1 - v0) / 2 * std::sin(a)}});
        }
        for (int k = 0; k < sides; ++k) {
            // Seen from outside, the angle runs the opposite way at the two ends, so the winding
            // is reversed for one of them.
            if (end)
                triangles.insert(triangles.end(), {centre, centre + 1 + k, centre + 2 + k});
            else
                triangles.insert(triangles.end(), {centre, centre + 2 + k, centre + 1 + k});
        }
    }
}

namespace
{

// With bones at 0 the weight loop doesn't run and a vertex line holds just its eight numbers.
// Triangle indices start again from 0 in each mesh.
std::string jm_meshes(const std::vector<Mesh> &meshes, int bones)
{
    std::string out;
    char line[256];
    for (const Mesh &m : meshes) {
        snprintf(line, sizeof line, "%g %g %g %g %g %d %d\n", m.shininess, m.reflectivity, m.specular[0], m.specular[1],
                 m.specular[2], (int)m.vertices.size(), (int)m.triangles.size() / 3);
        out += line;
        for (const Vertex &v : m.vertices) {
            snprintf(line, sizeof line, "%.4f %.4f %.4f %.4f %.4f %.4f %.4f %.4f", v.p[0], v.p[1], v.p[2], v.n[0],
                     v.n[1], v.n[2], v.uv[0], v.uv[1]);
            out += line;
            for (int b = 0; b < bones; ++b) {
                // One weight is written per bone, not just the two in use. With weight2 at 0.25,
                // bone gets 0.750, bone2 gets 0.250 and the rest 0; if both name the same bone the
                // shares add up to 1.
                float w = (b == v.bone ? 1 - v.weight2 : 0) + (b == v.bone2 ? v.weight2 : 0);
                if (w == 0 || w == 1) {
                    out += w == 1 ? " 1" : " 0";
                } else {
                    snprintf(line, sizeof line, " %.3f", w);
                    out += line;
                }
            }
            out += "\n";
        }
        for (size_t t = 0; t + 2 < m.triangles.size(); t += 3) {
            snprintf(line, sizeof line, "%d %d %d\n", m.triangles[t], m.triangles[t + 1], m.triangles[t + 2]);
            out += line;
        }
    }
    return out;
}

} // namespace

// Copies the geometry as it is now, so parts added to the source afterwards stay out of the layer.
// The wheel's rim relies on this: its hub and spokes are added after the copy.
Mesh reflective_layer(const Mesh &mesh, float reflectivity)
{
    Mesh layer = mesh;
    layer.shininess = -1;
    layer.reflectivity = reflectivity;
    layer.specular[0] = layer.specular[1] = layer.specular[2] = 1;
    return layer;
}

std::string jm_text(const std::vector<Mesh> &meshes)
{
    return "JM1\n" + jm_meshes(meshes, 0);
}

// Vertex bone numbers must be below bones, since a weight on a higher one is never written out.
std::string jm_skinned_text(const std::vector<Mesh> &meshes, int bones, const char *name)
{
    return "JM2\n" + std::to_string(bones) + " " + name + "\n" + jm_meshes(meshes, bones);
}

// Each entry needs at least four values, which are read without a length check; friction,
// stiffness and damping are repeated for each sphere.
std::string shape_text(const std::vector<std::vector<float>> &spheres, float friction, float stiffness, float damping)
{
    std::string out = std::to_string(spheres.size()) + "\n";
    char line[256];
    for (const auto &s : spheres) {
        snprintf(line, sizeof line, "%g %g %g\n%g %g %g %g\n", s[0], s[1], s[2], s[3], friction, stiffness, damping);
        out += line;
    }
    return out;
}

void Mesh::add_beam(const float a[3], const float b[3], float t, float u0, float v0, float u1, float v1)
{
    float d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (len <= 0)
        return;
    for (float &v : d)
        v /= len;
    // Two directions across the beam.
    float helper[3] = {std::fabs(d[1]) < 0.9f ? 0.0f : 1.0f, std::fabs(d[1]) < 0.9f ? 1.0f : 0.0f, 0};
    // The helper is the y axis unless the beam runs nearly along it, then x. A helper almost
    // parallel to the beam would give a cross product near zero, and the division by pl would
    // break down.
    float p[3] = {d[1] * helper[2] - d[2] * helper[1], d[2] * helper[0] - d[0] * helper[2],
                  d[0] * helper[1] - d[1] * helper[0]};
    float pl = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    for (float &v : p)
        v /= pl;
    float q[3] = {d[1] * p[2] - d[2] * p[1], d[2] * p[0] - d[0] * p[2], d[0] * p[1] - d[1] * p[0]};
    float h = t / 2;
    float c[8][3];
    for (int k = 0; k < 8; ++k) {
        const float *end = k < 4 ? a : b;
        // Bit 0 of k picks the side along p and bit 1 the side along q; corners 0 to 3 lie at a, 4
        // to 7 at b. Corner 5 is thus at b, +p, -q.
        float sp = (k & 1) ? h : -h, sq = (k & 2) ? h : -h;
        for (int i = 0; i < 3; ++i)
            c[k][i] = end[i] + p[i] * sp + q[i] * sq;
    }
    // Only the four long sides are built and the ends stay open. Each face starts along the beam,
    // so u runs from a to b.
    const int faces[4][4] = {{1, 5, 4, 0}, {3, 7, 5, 1}, {2, 6, 7, 3}, {0, 4, 6, 2}};
    for (const auto &f : faces)
        add_quad(c[f[0]], c[f[1]], c[f[2]], c[f[3]], u0, v0, u1, v1);
}
