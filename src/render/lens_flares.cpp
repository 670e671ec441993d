/*
 * Decides which bright lights show in the finished picture and adds their glow over it. Each light
 * is projected onto the plane z = -1, then the colour and depth under its spot give a visibility
 * from 0 to 1 that dims all its elements. Every test runs before the first quad is drawn, since
 * the glow would otherwise brighten pixels that later tests read. The scene must therefore be
 * drawn already, with its depth still in the buffer and its projection still current.
 */
#include "render/lens_flares.h"

#include "render/camera.h"
#include "render/gl_caps.h"
#include "render/projection.h"
#include "track/objects.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

// Falls from 1 to 0 over the last margin before either edge. With an extent of 1 and a margin of
// 0.1, a spot at 0.95 gets 0.5.
float edge_fade(float s, float extent, float margin)
{
    if (s < -extent + margin)
        return std::clamp((s + extent) / margin, 0.0f, 1.0f);
    if (s > extent - margin)
        return std::clamp((extent - s) / margin, 0.0f, 1.0f);
    return 1;
}

} // namespace

bool flare_screen_position(const LensFlare &flare, const SceneCamera &camera, float x_extent, float y_extent, float *sx,
                           float *sy, float *eye_depth)
{
    float v[3];
    // Other kinds hold a direction, which ignores where the camera stands, so such a light never
    // comes nearer.
    for (int i = 0; i < 3; ++i)
        v[i] = flare.kind == FLARE_POINT ? flare.position[i] - camera.position[i] : flare.position[i];
    const float *o = camera.orientation;
    float e[3];
    // The transpose undoes a rotation, turning the world vector into eye space, where the view
    // looks along -z.
    for (int i = 0; i < 3; ++i) // transpose of the orientation times v
        e[i] = o[i] * v[0] + o[3 + i] * v[1] + o[6 + i] * v[2];
    float depth = -e[2];
    // The depth test comes first; the sides are compared by multiplying, and the division below
    // only happens in front of the eye.
    if (depth <= 0 || std::fabs(e[0]) > depth * x_extent || std::fabs(e[1]) > depth * y_extent)
        return false;
    *sx = e[0] / depth;
    *sy = e[1] / depth;
    *eye_depth = depth;
    return true;
}

float linear_depth(float z)
{
    // Undoes the perspective depth for planes at 0.25 and 5000: z = 0 gives 0.25 and so 0, z = 1
    // gives 5000 and so about 1.
    return (1250 / (5000 - 4999.75f * z) - 0.25f) * 0.00020001f;
}

float flare_visibility(const LensFlare &flare, float sx, float sy, float eye_depth, float x_extent, float y_extent,
                       const uint8_t rgb[3], float depth)
{
    // All three channels must reach 224, so a strongly coloured pixel fails however bright it is.
    if (rgb[0] <= 223 || rgb[1] <= 223 || rgb[2] <= 223)
        return 0;
    float lin = linear_depth(depth);
    // A direction has no distance to compare, so it asks for a picture depth of about 2000 or
    // more. A point's depth is put through the same mapping as the pixel's.
    bool open =
        flare.kind == FLARE_VECTOR ? lin >= 0.4f : lin >= std::clamp((eye_depth - 0.25f) * 0.00020001f, 0.0f, 1.0f);
    if (!open)
        return 0;
    float margin = std::min(x_extent, y_extent) / 32;
    return std::min(edge_fade(sx, x_extent, margin), edge_fade(sy, y_extent, margin));
}

void draw_lens_flares(Lighting *lighting, const SceneCamera &camera, int width, int height)
{
    float x = view_extents.x, y = view_extents.y;
    int count = (int)lighting->flares.size();
    // Starts at zero, so a light skipped below draws nothing.
    std::vector<float> visibility(count, 0.0f);
    for (int k = 0; k < count; ++k) {
        LensFlare &flare = lighting->flares[k];
        flare.visible = false;
        float sx, sy, eye_depth;
        if (!flare_screen_position(flare, camera, x, y, &sx, &sy, &eye_depth))
            continue;
        flare.screen_x = sx;
        flare.screen_y = sy;
        // Both the plane's y and the rows of glReadPixels grow upwards, so no flip is needed. A
        // spot exactly on the right or top edge gives width or height and is skipped.
        int px = (int)std::floor(std::clamp((sx + x) / (2 * x), 0.0f, 1.0f) * (float)width);
        int py = (int)std::floor(std::clamp((sy + y) / (2 * y), 0.0f, 1.0f) * (float)height);
        if (px >= width || py >= height)
            continue;
        uint8_t rgb[3];
        float depth;
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(px, py, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
        glReadPixels(px, py, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
        visibility[k] = flare_visibility(flare, sx, sy, eye_depth, x, y, rgb, depth);
        flare.visible = visibility[k] > 0;
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    // Adds to the picture. Alpha is 1, so fading is done by scaling the colours with the
    // visibility.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // Every element's quad goes into one array, in the order they were
    // always drawn; a draw for each run of one texture.
    struct Corner {
        float position[3], texcoord[2], colour[4];
    };
    std::vector<Corner> corners;
    std::vector<unsigned> textures; // one a quad
    for (int k = 0; k < count; ++k) {
        const LensFlare &flare = lighting->flares[k];
        float v = visibility[k];
        if (v == 0)
            continue;
        float sx = flare.screen_x, sy = flare.screen_y;
        for (int i = 0; i < flare.count && i < FLARE_ELEMENTS; ++i) {
            const FlareElement &e = flare.elements[i];
            // Elements sit on the line through the view's centre and the light, with `across`
            // moving them at right angles. For a light at (0.4, 0.2), along = -0.5 gives (-0.2,
            // -0.1), on the opposite side.
            float cx = e.along * sx + e.across * sy, cy = e.along * sy - e.across * sx, s = e.size;
            const float c[4] = {v * e.colour[0], v * e.colour[1], v * e.colour[2], 1};
            const float at[4][4] = {
                {cx - s, cy - s, 0, 0}, {cx + s, cy - s, 1, 0}, {cx + s, cy + s, 1, 1}, {cx - s, cy + s, 0, 1}};
            for (const float *a : at)
                corners.push_back({{a[0], a[1], -1}, {a[2], a[3]}, {c[0], c[1], c[2], c[3]}});
            textures.push_back(e.texture);
        }
    }
    if (!corners.empty()) {
        glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
        glDisableClientState(GL_NORMAL_ARRAY);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glVertexPointer(3, GL_FLOAT, sizeof(Corner), corners[0].position);
        glTexCoordPointer(2, GL_FLOAT, sizeof(Corner), corners[0].texcoord);
        glColorPointer(4, GL_FLOAT, sizeof(Corner), corners[0].colour);
        size_t run = 0;
        // Goes one past the end to flush the last run. Textures A, A, B draw 8 corners at q = 2
        // and 4 at q = 3.
        for (size_t q = 1; q <= textures.size(); ++q) {
            if (q < textures.size() && textures[q] == textures[run])
                continue;
            glBindTexture(GL_TEXTURE_2D, textures[run]);
            glDrawArrays(GL_QUADS, (GLint)(run * 4), (GLsizei)((q - run) * 4));
            run = q;
        }
        // Drawing with a colour array leaves the current colour undefined, so it is set again
        // after the arrays are restored.
        glPopClientAttrib();
        // The current colour as the last element left it.
        glColor4fv(corners.back().colour);
    }
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    glDisable(GL_DEPTH_TEST);
}
