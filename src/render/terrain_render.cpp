// The ground renderer: loading steps, per-frame refinement and the fans.
#include "render/terrain_render.h"

#include "render/gl_caps.h"
#include "track/terrain.h"
#include "track/track_settings.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Shared by all the functions below. Its terrain pointer is set by terrain_build_lod and cleared
// by terrain_free_drawing; while it is null, updating, painting and drawing do nothing.
GroundRenderer ground;

namespace
{

struct FanVertex {
    float position[3];
    float texcoord[2];
};

// The fans of one ground texture, as triangles, drawn together: the
// software renderer pays for every draw call.
struct FanBatch {
    unsigned texture = 0;
    std::vector<FanVertex> vertices; // each fan's own, once
    std::vector<GLuint> triangles;   // indices into them
};

// Adds one fan, with the ground texture that covers its node, to its
// texture's batch (or, without vertex arrays, draws it at once).
void draw_fan(const GroundFan &fan, std::vector<FanBatch> *batches, unsigned *bound)
{
    const Terrain &t = *ground.terrain;
    int n = (t.points_per_side - 1) >> fan.level;
    // The node's corner and size go in as units of two grid intervals: a finest node (n = 2) with
    // a = 5 passes 5 and size 1.
    GroundChoice choice = ground_texture_for(ground.textures, fan.a * n / 2, fan.b * n / 2, std::max(1, n / 2));
    FanVertex vertices[10];
    for (int k = 0; k < fan.count; ++k) {
        int i = fan.points[k][0], j = fan.points[k][1];
        FanVertex &v = vertices[k];
        v.position[0] = (float)i * t.spacing;
        v.position[1] = t.heights[(size_t)j * t.points_per_side + i];
        v.position[2] = (float)j * t.spacing;
        // Texture coordinates run from 0 at the chosen texture's origin to 1 at origin plus span,
        // so neighbouring fans on one texture join up.
        v.texcoord[0] = (float)(i - choice.origin_i) / (float)choice.span;
        v.texcoord[1] = (float)(j - choice.origin_j) / (float)choice.span;
    }
    // The hub and the repeated first point add no triangle of their own: 10 points make 8
    // triangles, 6 make 4.
    ground.triangles += fan.count - 2;
    if (ground.vertex_arrays) {
        FanBatch *batch = nullptr;
        for (FanBatch &b : *batches)
            if (b.texture == choice.texture)
                batch = &b;
        if (!batch) {
            batches->emplace_back();
            // Taken after the append, which may move the batches in memory.
            batch = &batches->back();
            batch->texture = choice.texture;
        }
        GLuint first = (GLuint)batch->vertices.size();
        batch->vertices.insert(batch->vertices.end(), vertices, vertices + fan.count);
        // Unrolls the fan around its hub: 6 points give (0,1,2), (0,2,3), (0,3,4) and (0,4,5),
        // each shifted by the vertices already in the batch.
        for (int k = 1; k + 1 < fan.count; ++k) {
            batch->triangles.push_back(first);
            batch->triangles.push_back(first + (GLuint)k);
            batch->triangles.push_back(first + (GLuint)k + 1);
        }
        return;
    }
    if (choice.texture != *bound) {
        glBindTexture(GL_TEXTURE_2D, choice.texture);
        *bound = choice.texture;
    }
    glBegin(GL_TRIANGLE_FAN);
    for (int k = 0; k < fan.count; ++k) {
        glTexCoord2fv(vertices[k].texcoord);
        glVertex3fv(vertices[k].position);
    }
    glEnd();
}

} // namespace

void terrain_low_detail(Terrain *t)
{
    low_detail_textures_build(&ground.textures, *t);
}

void terrain_ground_textures(Terrain *t)
{
    ground_textures_create(&ground.textures, *t, ground.texture_settings);
}

// A terrain other than the current one is ignored, so freeing an old one late leaves the new one's
// drawing intact.
void terrain_free_drawing(Terrain *t)
{
    if (ground.terrain != t)
        return;
    ground_textures_free(&ground.textures);
    ground.lod = TerrainLod();
    ground.terrain = nullptr;
}

// Only stores the values: the tolerance counts from the next threshold restart, the texture
// settings from the next terrain_ground_textures.
void terrain_render_settings(float tolerance, const GroundTextureSettings &textures, bool vertex_arrays)
{
    ground.tolerance = tolerance;
    ground.texture_settings = textures;
    ground.vertex_arrays = vertex_arrays;
}

void terrain_build_lod(Terrain *t)
{
    // Keeps the pointer, not a copy, so the terrain must stay alive until terrain_free_drawing.
    ground.terrain = t;
    lod_reset(&ground.lod, *t, ground.tolerance);
    // A limit of 0 runs to the end, so the first draw already has real thresholds.
    lod_compute(&ground.lod, *t, 0);
}

int terrain_update()
{
    if (!ground.terrain)
        return 0;
    low_detail_refresh_one(&ground.textures, *ground.terrain);
    // Does a slice of about 1000 work units and resumes there on the next call. Drawing keeps the
    // previous thresholds until the last slice swaps the new ones in.
    return lod_compute(&ground.lod, *ground.terrain, 1000);
}

void terrain_rebuild()
{
    if (!ground.terrain)
        return;
    const Terrain &t = *ground.terrain;
    lod_reset(&ground.lod, t, ground.tolerance);
    // Finishes in this one call, unlike the slices of terrain_update.
    lod_compute(&ground.lod, t, 0);
    low_detail_textures_build(&ground.textures, t);
    for (GroundSlot &slot : ground.textures.coarse)
        slot.ready = false;
    ground_recentre_all(&ground.textures);
}

void terrain_add_decal(Terrain *t, const Decal &)
{
    // The decal must already be the last entry of the terrain's list, because it is found there by
    // index and not through the argument.
    if (ground.terrain == t && !t->decals.empty())
        ground_add_decal(&ground.textures, *t, (int)t->decals.size() - 1);
}

void terrain_remove_decal(Terrain *t, int index)
{
    // Call this while the decal is still in the list, or the index fails the range check or names
    // another decal.
    if (ground.terrain == t && index >= 0 && index < (int)t->decals.size())
        ground_remove_decal(&ground.textures, *t, index);
}

// Must run before anything of the frame is drawn, since it may clear the colour and depth buffers.
void terrain_paint(const float eye[3], int view)
{
    if (!ground.terrain || ground.textures.coarse.empty())
        return;
    ground_select_view(&ground.textures, view);
    ground_windows_update(&ground.textures, *ground.terrain, eye[0], eye[2], false);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // Noted before painting and tested again after it, so the frame is cleared even if the target
    // changes in between.
    bool back_buffer = !ground.textures.target.use_fbo;
    int painted = ground_paint_due(&ground.textures, *ground.terrain);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    // Leaves the model-view stack current, which the matrix calls in terrain_draw rely on.
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    // Painting in the back buffer left its pictures in the frame.
    if (painted && (back_buffer || !ground.textures.target.use_fbo))
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void terrain_draw(const float eye[3], const float forward[3], const Frustum *frustum)
{
    ground.triangles = 0;
    const Terrain *t = ground.terrain;
    if (!t || ground.lod.level < 0 || t->heights.empty())
        return;
    // Must come before the walk, which reads the refine flags and the camera cell set here.
    lod_select(&ground.lod, *t, eye[0], eye[2]);

    glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glPushMatrix();
    // Fan vertices are in track coordinates, so this moves the eye to the origin.
    glTranslatef(-eye[0], -eye[1], -eye[2]);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // White, so modulating leaves the texture's colours as they are.
    glColor4f(1, 1, 1, 1);
    if (ground.vertex_arrays) {
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
    }
    // Matches no texture in use, so the first fan drawn directly always binds its own.
    unsigned bound = ~0u;
    // Kept between frames so the vertex and index storage is reused; only the contents are emptied
    // below.
    static std::vector<FanBatch> batches;
    if (batches.size() > 256)
        batches.clear(); // textures of grounds long gone
    for (FanBatch &b : batches) {
        b.vertices.clear();
        b.triangles.clear();
    }
    // With vertex arrays the walk only fills the batches; without them each fan is drawn during
    // the walk and the loop below finds nothing.
    lod_fans(ground.lod, *t, eye, forward, frustum,
             [&bound](const GroundFan &fan) { draw_fan(fan, &batches, &bound); });
    for (FanBatch &b : batches) {
        // A texture left from an earlier frame may have no fans now, and its first vertex would
        // not exist.
        if (b.triangles.empty())
            continue;
        glBindTexture(GL_TEXTURE_2D, b.texture);
        glVertexPointer(3, GL_FLOAT, sizeof(FanVertex), b.vertices[0].position);
        glTexCoordPointer(2, GL_FLOAT, sizeof(FanVertex), b.vertices[0].texcoord);
        glDrawElements(GL_TRIANGLES, (GLsizei)b.triangles.size(), GL_UNSIGNED_INT, b.triangles.data());
    }
    glPopMatrix();
    glPopClientAttrib();
    glPopAttrib();
}
