// Smooth shapes for the generated models: lofted superellipse sections,
// slabs cut to an outline and boxes on their own axes.
#include "mesh.h"

#include <cmath>

namespace
{

struct V3 {
    float x, y, z;
};
V3 operator+(V3 a, V3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
V3 operator-(V3 a, V3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V3 operator*(V3 a, float k)
{
    return {a.x * k, a.y * k, a.z * k};
}
float dot(V3 a, V3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
V3 cross(V3 a, V3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// A zero vector comes back unchanged, as zero. Callers rely on that: a real direction has dot(v,
// v) near 1 and a failed one 0, so they test it against 0.5.
V3 unit(V3 a)
{
    float l = std::sqrt(dot(a, a));
    return l > 0 ? a * (1 / l) : a;
}
V3 load(const float *p)
{
    return {p[0], p[1], p[2]};
}
void store(V3 v, float *p)
{
    p[0] = v.x, p[1] = v.y, p[2] = v.z;
}

// sign(c)·|c|^(2/e): the superellipse's coordinate for cos or sin c.
float shape(float c, float e)
{
    // The sign is taken off first because pow of a negative base with a fractional exponent is not
    // a number. With e = 2 the exponent is 1 and c is unchanged; with e = 4, c = 0.25 becomes 0.5,
    // which pushes the outline towards the corners.
    float a = std::pow(std::fabs(c), 2 / e);
    return c < 0 ? -a : a;
}

Vertex make_vertex(V3 p, V3 n, float u, float v, int bone, int bone2, float weight2)
{
    Vertex out;
    store(p, out.p);
    store(n, out.n);
    out.uv[0] = u, out.uv[1] = v;
    out.bone = bone, out.bone2 = bone2, out.weight2 = weight2;
    return out;
}

// Adds triangle a, b, c wound so that it faces along `outward`.
void add_facing(std::vector<int> *triangles, const std::vector<Vertex> &vs, int a, int b, int c, V3 outward)
{
    // Only the sign of the dot product matters, so `outward` may be rough and need not have unit
    // length.
    V3 n = cross(load(vs[b].p) - load(vs[a].p), load(vs[c].p) - load(vs[a].p));
    if (dot(n, outward) < 0)
        std::swap(b, c);
    triangles->insert(triangles->end(), {a, b, c});
}

} // namespace

std::vector<Ring> rings_along(const std::vector<std::vector<float>> &path, const std::vector<float> &hw,
                              const std::vector<float> &hh, float e, const float side_hint[3])
{
    std::vector<Ring> rings;
    size_t n = path.size();
    for (size_t i = 0; i < n; ++i) {
        // An inner point takes its direction from the neighbour before to the neighbour after; at
        // either end the missing neighbour is the point itself, which leaves the one adjoining
        // segment.
        V3 before = load(path[i > 0 ? i - 1 : i].data()), after = load(path[i + 1 < n ? i + 1 : i].data());
        V3 t = unit(after - before);
        V3 side = load(side_hint);
        // Taking away the hint's part along the path leaves the side perpendicular to it. A hint
        // exactly parallel to the path leaves zero, and the side is then built from the y axis, or
        // from the x axis where the path itself runs close to y.
        side = unit(side - t * dot(side, t));
        if (dot(side, side) < 0.5f)
            side = unit(cross(t, std::fabs(t.y) < 0.9f ? V3{0, 1, 0} : V3{1, 0, 0}));
        // Side and path direction are perpendicular unit vectors, so this needs no normalising. A
        // path heading along -z with its side along x gets up along y.
        V3 up = cross(side, t);
        Ring r;
        store(load(path[i].data()), r.c);
        store(side, r.side);
        store(up, r.up);
        // A list shorter than the path repeats its last value, so a single number serves every
        // ring. Both lists must hold at least one value.
        r.hw = hw[std::min(i, hw.size() - 1)];
        r.hh = hh[std::min(i, hh.size() - 1)];
        r.e = e;
        rings.push_back(r);
    }
    return rings;
}

// Works in stages: the grid of positions, then vertices with normals taken from neighbouring grid
// points, then the strips between rings, and last the end discs. Fewer than two rings or three
// sides add nothing.
void Mesh::add_loft(const std::vector<Ring> &rings, int sides, float u0, float v0, float u1, float v1, bool closed,
                    bool caps)
{
    int count = (int)rings.size();
    if (count < 2 || sides < 3)
        return;
    // Positions first, sides + 1 a ring (the last repeats the first for the
    // texture's seam).
    std::vector<V3> at((size_t)count * sides);
    for (int i = 0; i < count; ++i) {
        const Ring &r = rings[i];
        for (int j = 0; j < sides; ++j) {
            float a = 2 * (float)M_PI * (float)j / (float)sides;
            float x = shape(std::cos(a), r.e) * r.hw, y = shape(std::sin(a), r.e) * r.hh;
            at[(size_t)i * sides + j] = load(r.c) + load(r.side) * x + load(r.up) * y;
        }
    }
    // Reads the grid with indices one step outside it. Around the ring j wraps, so with 8 sides -1
    // gives 7 and 8 gives 0. Along the path a closed loft wraps too, while an open one clamps,
    // which makes the differences at its ends one-sided.
    auto p = [&](int i, int j) {
        if (closed)
            i = (i + count) % count;
        else
            i = std::max(0, std::min(count - 1, i));
        return at[(size_t)i * sides + ((j % sides) + sides) % sides];
    };
    // The mesh may already hold other shapes, so the new indices count from here.
    int base = (int)vertices.size();
    for (int i = 0; i < count; ++i) {
        const Ring &r = rings[i];
        V3 along = p(i + 1, 0) - p(i - 1, 0);
        // The direction of the ring centres, needed only where a ring has shrunk to a point and
        // the surface gives no normal.
        V3 centre_along = closed || (i > 0 && i < count - 1)
                              ? load(rings[(i + 1) % count].c) - load(rings[(i + count - 1) % count].c)
                              : (i == 0 ? load(rings[1].c) - load(rings[0].c) : load(r.c) - load(rings[i - 1].c));
        for (int j = 0; j <= sides; ++j) {
            V3 here = p(i, j), around = p(i, j + 1) - p(i, j - 1);
            along = p(i + 1, j) - p(i - 1, j);
            // The cross product may point either way, so a normal that points towards the ring's
            // centre is turned round. For a point, ring 0 takes the path direction reversed, so
            // that a pointed start faces away from the body.
            V3 n = unit(cross(around, along));
            if (dot(n, n) < 0.5f) // a ring shrunk to a point: the path's own direction
                n = unit(i == 0 ? centre_along * -1 : centre_along);
            else if (dot(n, here - load(r.c)) < 0)
                n = n * -1;
            // The vertex at j = sides has the place and normal of j = 0 but takes u1 instead of
            // u0. Sharing one vertex would squeeze the whole texture backwards into the last
            // strip.
            float u = u0 + (u1 - u0) * (float)j / (float)sides;
            float v = v0 + (v1 - v0) * (float)i / (float)(count - 1);
            vertices.push_back(make_vertex(here, n, u, v, r.bone, r.bone2, r.weight2));
        }
    }
    int row = sides + 1;
    // Four rings give three strips when open and four when closed, the fourth joining ring 3 to
    // ring 0.
    for (int i = 0; i + 1 < count + (closed ? 1 : 0); ++i) {
        int a = base + i * row, b = base + ((i + 1) % count) * row;
        for (int j = 0; j < sides; ++j) {
            // The normals at two opposite corners together give the outward side for both
            // triangles of the quad.
            V3 out = load(vertices[a + j].n) + load(vertices[b + j + 1].n);
            add_facing(&triangles, vertices, a + j, b + j, b + j + 1, out);
            add_facing(&triangles, vertices, a + j, b + j + 1, a + j + 1, out);
        }
    }
    if (closed || !caps)
        return;
    for (int end = 0; end < 2; ++end) {
        const Ring &r = rings[end ? count - 1 : 0];
        // An end shrunk to a point or a line has no area to close.
        if (r.hw <= 0 || r.hh <= 0)
            continue;
        V3 normal = unit(cross(load(r.side), load(r.up)));
        // The neighbouring ring shows where the body lies, and the disc must face the other way.
        V3 inward = load(rings[end ? count - 2 : 1].c) - load(r.c);
        if (dot(normal, inward) > 0)
            normal = normal * -1;
        // The disc gets its own vertices, because sharing the side's would blend the normals and
        // round off the edge.
        int centre = (int)vertices.size();
        vertices.push_back(make_vertex(load(r.c), normal, (u0 + u1) / 2, end ? v1 : v0, r.bone, r.bone2, r.weight2));
        for (int j = 0; j < sides; ++j) {
            V3 q = p(end ? count - 1 : 0, j);
            float a = 2 * (float)M_PI * (float)j / (float)sides;
            vertices.push_back(make_vertex(q, normal, (u0 + u1) / 2 + (u1 - u0) / 2 * std::cos(a),
                                           (v0 + v1) / 2 + (v1 - v0) / 2 * std::sin(a), r.bone, r.bone2, r.weight2));
        }
        for (int j = 0; j < sides; ++j)
            add_facing(&triangles, vertices, centre, centre + 1 + j, centre + 1 + (j + 1) % sides, normal);
    }
}

void Mesh::add_slab(const std::vector<std::vector<float>> &outline, const float origin[3], const float a_axis[3],
                    const float b_axis[3], float thickness, float u0, float v0, float u1, float v1, bool plain_back)
{
    size_t n = outline.size();
    if (n < 3)
        return;
    V3 o = load(origin), a = load(a_axis), b = load(b_axis), normal = unit(cross(a, b));
    float lo[2] = {outline[0][0], outline[0][1]}, hi[2] = {lo[0], lo[1]}, mean[2] = {0, 0};
    for (const auto &q : outline)
        for (int k = 0; k < 2; ++k) {
            lo[k] = std::min(lo[k], q[k]);
            hi[k] = std::max(hi[k], q[k]);
            mean[k] += q[k] / (float)n;
        }
    bool plain = false; // set while the back face is made
    // Places a point by its share of the outline's bounds: with a width of 4 and u from 0 to 1, a
    // point 1 from the left gets u = 0.25. v runs the other way, the lowest point taking v1. The
    // tiny minimum keeps an outline without extent from dividing by zero.
    auto uv_of = [&](float qa, float qb, float *u, float *v) {
        *u = plain ? u0 + (u1 - u0) * 0.02f : u0 + (u1 - u0) * (qa - lo[0]) / std::max(hi[0] - lo[0], 1e-6f);
        *v = plain ? v0 + (v1 - v0) * 0.02f : v1 + (v0 - v1) * (qb - lo[1]) / std::max(hi[1] - lo[1], 1e-6f);
    };
    for (int face = 0; face < (thickness > 0 ? 2 : 1); ++face) {
        V3 shift = normal * (face ? -thickness / 2 : thickness / 2), facing = face ? normal * -1 : normal;
        int centre = (int)vertices.size();
        float u, v;
        plain = face == 1 && plain_back;
        uv_of(mean[0], mean[1], &u, &v);
        vertices.push_back(make_vertex(o + a * mean[0] + b * mean[1] + shift, facing, u, v, -1, -1, 0));
        for (const auto &q : outline) {
            uv_of(q[0], q[1], &u, &v);
            vertices.push_back(make_vertex(o + a * q[0] + b * q[1] + shift, facing, u, v, -1, -1, 0));
        }
        for (size_t k = 0; k < n; ++k)
            add_facing(&triangles, vertices, centre, centre + 1 + (int)k, centre + 1 + (int)((k + 1) % n), facing);
    }
    // uv_of reads this flag by reference; left set, it would give the rim the corner texel as
    // well.
    plain = false;
    // The rim, each edge its own quad so the corners stay sharp.
    for (size_t k = 0; k < n && thickness > 0; ++k) {
        const auto &q = outline[k], &r = outline[(k + 1) % n];
        V3 p0 = o + a * q[0] + b * q[1], p1 = o + a * r[0] + b * r[1];
        V3 half = normal * (thickness / 2);
        // Perpendicular to the edge within the slab's plane. Its sign depends on which way round
        // the outline is listed, so it is checked against the middle and either order works.
        V3 out = unit(cross(p1 - p0, normal));
        V3 middle = o + a * mean[0] + b * mean[1];
        if (dot(out, p0 - middle) < 0)
            out = out * -1;
        float eu, ev;
        // All four corners share the edge's first texture point, so each rim quad has one flat
        // colour from the picture's border.
        uv_of(q[0], q[1], &eu, &ev);
        int first = (int)vertices.size();
        for (V3 c : {p0 + half, p1 + half, p1 - half, p0 - half})
            vertices.push_back(make_vertex(c, out, eu, ev, -1, -1, 0));
        add_facing(&triangles, vertices, first, first + 1, first + 2, out);
        add_facing(&triangles, vertices, first, first + 2, first + 3, out);
    }
}

void Mesh::add_block(const float c[3], const float ax[3], const float ay[3], const float az[3], float hx, float hy,
                     float hz, float u0, float v0, float u1, float v1)
{
    V3 centre = load(c), x = load(ax) * hx, y = load(ay) * hy, z = load(az) * hz;
    V3 corner[8];
    for (int k = 0; k < 8; ++k)
        corner[k] = centre + x * ((k & 1) ? 1.f : -1.f) + y * ((k & 2) ? 1.f : -1.f) + z * ((k & 4) ? 1.f : -1.f);
    // Bits 0, 1 and 2 of a corner's number choose the positive side of x, y and z: corner 5 is +x,
    // -y, +z. The faces run +x, -x, +y, -y, +z, -z, each listed around its border, so entries 0
    // and 2 are diagonal and their midpoint is the face's centre.
    const int faces[6][4] = {{1, 3, 7, 5}, {0, 4, 6, 2}, {2, 6, 7, 3}, {0, 1, 5, 4}, {4, 5, 7, 6}, {0, 2, 3, 1}};
    for (const auto &f : faces) {
        V3 mid = (corner[f[0]] + corner[f[2]]) * 0.5f, out = unit(mid - centre);
        // Checked against the outward direction, so axes of either handedness give normals that
        // face out.
        V3 n = unit(cross(corner[f[1]] - corner[f[0]], corner[f[3]] - corner[f[0]]));
        if (dot(n, out) < 0)
            n = n * -1;
        const float uvs[4][2] = {{u0, v1}, {u1, v1}, {u1, v0}, {u0, v0}};
        int first = (int)vertices.size();
        for (int k = 0; k < 4; ++k)
            vertices.push_back(make_vertex(corner[f[k]], n, uvs[k][0], uvs[k][1], -1, -1, 0));
        add_facing(&triangles, vertices, first, first + 1, first + 2, n);
        add_facing(&triangles, vertices, first, first + 2, first + 3, n);
    }
}

void Mesh::translate(float dx, float dy, float dz)
{
    for (Vertex &v : vertices) {
        v.p[0] += dx;
        v.p[1] += dy;
        v.p[2] += dz;
    }
}

// To bind one shape, note the vertex count before adding it and pass that as `first`. This
// overrides bones a loft took from its rings, and clearing the second bone leaves the full weight
// on the new one.
void Mesh::set_bone(size_t first, int bone)
{
    for (size_t k = first; k < vertices.size(); ++k) {
        vertices[k].bone = bone;
        vertices[k].bone2 = -1;
        vertices[k].weight2 = 0;
    }
}
