/*
 * Draws textured upright quads that turn about the vertical to face the camera, blended far to
 * near. Each billboard gets an integer depth key, those in front of the camera are radix sorted,
 * and a short lookahead then pulls equal textures together where the picture cannot change. The
 * drawing turns that order into one vertex array and issues a call per texture run. Both stages
 * derive the same horizontal right vector, and without one nothing is drawn.
 */
#include "render/billboards.h"

#include "render/gl_caps.h"
#include "render/material.h"
#include "track/objects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

int billboards_drawn = 0;

namespace
{

struct Span {
    float left[2], right[2]; // horizontal ends (x, z) relative to the camera
};

// Negative when u lies to the right of v as seen from the camera, for points in front of it.
float cross(const float *u, const float *v)
{
    return u[0] * v[1] - v[0] * u[1];
}

Span span_of(const Billboard &b, const float camera[3], const float right[3])
{
    float half = b.size * b.aspect / 2;
    float x = b.x - camera[0], z = b.z - camera[2];
    return {{x - right[0] * half, z - right[2] * half}, {x + right[0] * half, z + right[2] * half}};
}

// Compares directions from the camera, ignoring height, so quads one above the other count as
// overlapping. Edges that just meet give 0 and do not.
bool overlap(const Span &a, const Span &b)
{
    return cross(b.right, a.left) < 0 && cross(a.right, b.left) < 0;
}

// The horizontal right direction of a camera; false when it looks straight
// up or down.
bool right_of(const float backward[3], float right[3])
{
    float length = std::sqrt(backward[0] * backward[0] + backward[2] * backward[2]);
    if (length == 0)
        return false;
    right[0] = backward[2] / length;
    right[1] = 0;
    right[2] = -backward[0] / length;
    return true;
}

// Larger means nearer, since depth is measured along the backward vector. The 2^24 offset keeps
// depths down to -16384 positive: -2.5 gives -2560 + 16777216 = 16774656. Values outside the range
// clamp to its ends.
uint32_t depth_key(double depth)
{
    double k = std::floor(depth * 1024 + 16777216.0);
    return k <= 0 ? 0 : k >= 4294967295.0 ? 0xffffffffu : (uint32_t)k;
}

} // namespace

// Sorts byte by byte from the lowest. Each pass keeps the order of equal bytes, which preserves
// the earlier passes' work and leaves equal keys in their original order. Keys are looked up by
// index value, not by place in the list.
void radix_sort_by_key(std::vector<int> *indices, const std::vector<uint32_t> &keys)
{
    std::vector<int> scratch(indices->size());
    for (int shift = 0; shift < 32; shift += 8) {
        size_t start[257] = {};
        for (int i : *indices)
            ++start[((keys[i] >> shift) & 255) + 1];
        // Counts were stored one place up, so after summing, start[b] is where the first index
        // with byte b goes.
        for (int b = 0; b < 256; ++b)
            start[b + 1] += start[b];
        for (int i : *indices)
            scratch[start[(keys[i] >> shift) & 255]++] = i;
        indices->swap(scratch);
    }
}

std::vector<int> billboard_order(const Billboard *list, int count, const float camera[3], const float backward[3],
                                 int lookahead)
{
    std::vector<int> order;
    float right[3];
    if (!right_of(backward, right))
        return order;
    auto dot = [&](const Billboard &b) { return backward[0] * b.x + backward[1] * b.y + backward[2] * b.z; };
    uint32_t camera_key = depth_key(backward[0] * camera[0] + backward[1] * camera[1] + backward[2] * camera[2]);
    std::vector<uint32_t> keys(count);
    for (int i = 0; i < count; ++i) {
        const Billboard &b = list[i];
        // The first slots are keyed one width nearer, so they draw later and drop out before their
        // centre reaches the camera plane.
        float extra = i < ROOST_PARTICLE_SLOTS ? b.size * b.aspect : 0;
        keys[i] = depth_key((double)dot(b) + extra);
        if (b.texture && b.colour[3] > 0 && keys[i] < camera_key)
            order.push_back(i);
    }
    radix_sort_by_key(&order, keys);
    if (lookahead <= 1)
        return order;
    // With textures A B A and a lookahead of 3, the last A moves up to give A A B, provided it
    // does not overlap B. The next round starts from the moved one, so a run can keep growing.
    for (size_t l = 0; l + 2 < order.size(); ++l) {
        unsigned texture = list[order[l]].texture;
        size_t last = std::min(order.size() - 1, l + (size_t)lookahead - 1);
        size_t m = l + 1;
        while (m <= last && list[order[m]].texture != texture)
            ++m;
        if (m > last || m < l + 2)
            continue;
        Span candidate = span_of(list[order[m]], camera, right);
        bool blocked = false;
        // The candidate would be drawn before all it jumps over, and blending shows the difference
        // wherever they overlap.
        for (size_t j = l + 1; j < m && !blocked; ++j)
            blocked = overlap(candidate, span_of(list[order[j]], camera, right));
        if (blocked)
            continue;
        int moved = order[m];
        for (size_t j = m; j > l + 1; --j)
            order[j] = order[j - 1];
        order[l + 1] = moved;
    }
    return order;
}

void draw_billboards(const Billboard *list, int count, const float camera[3], const float backward[3], int lookahead)
{
    float right[3];
    billboards_drawn = 0;
    if (!right_of(backward, right))
        return;
    std::vector<int> order = billboard_order(list, count, camera, backward, lookahead);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // Depth writes are off so that a quad's transparent parts cannot hide what is drawn later.
    glDepthMask(GL_FALSE);
    // The quads go to GL from arrays, one draw for each run of a texture
    // (the order sorts runs together): a few calls where a call a vertex
    // and its colour and corner would take thousands.
    struct Corner {
        float position[3];
        float texcoord[2];
        uint8_t colour[4];
    };
    std::vector<Corner> corners;
    corners.reserve(order.size() * 4);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glDisableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    for (int i : order) {
        const Billboard &b = list[i];
        float half = b.size * b.aspect / 2;
        float lx = b.x - right[0] * half, lz = b.z - right[2] * half;
        float rx = b.x + right[0] * half, rz = b.z + right[2] * half;
        // b.y is the bottom edge, and the texture's v runs from 1 there to 0 at the top.
        const Corner quad[4] = {{{lx, b.y, lz}, {0, 1}, {}},
                                {{rx, b.y, rz}, {1, 1}, {}},
                                {{rx, b.y + b.size, rz}, {1, 0}, {}},
                                {{lx, b.y + b.size, lz}, {0, 0}, {}}};
        for (Corner c : quad) {
            std::copy(b.colour, b.colour + 4, c.colour);
            corners.push_back(c);
        }
    }
    if (!corners.empty()) {
        glVertexPointer(3, GL_FLOAT, sizeof(Corner), corners[0].position);
        glTexCoordPointer(2, GL_FLOAT, sizeof(Corner), corners[0].texcoord);
        glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Corner), corners[0].colour);
    }
    size_t run = 0;
    // Going one past the end closes the last run. Textures A A B draw vertices 0 to 7, then 8 to
    // 11.
    for (size_t k = 1; k <= order.size(); ++k) {
        if (k < order.size() && list[order[k]].texture == list[order[run]].texture)
            continue;
        glBindTexture(GL_TEXTURE_2D, list[order[run]].texture);
        ++texture_changes;
        glDrawArrays(GL_QUADS, (GLint)(run * 4), (GLsizei)((k - run) * 4));
        run = k;
    }
    billboards_drawn = (int)order.size();
    glPopClientAttrib();
    // The colour array leaves the current colour undefined: the last
    // billboard's, as drawing them one by one left it.
    if (!order.empty())
        glColor4ubv(list[order.back()].colour);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
}
