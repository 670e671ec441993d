#include "ui/garage.h"

#include "render/camera.h"
#include "render/gl_caps.h"
#include "render/model.h"
#include "render/rider_draw.h"
#include "render/shaders.h"
#include "render/sky.h"
#include "track/objects.h"

#include <cmath>

namespace
{

bool same_outfit(const RiderOutfit &a, const RiderOutfit &b)
{
    return a.bike == b.bike && a.number == b.number && a.body_texture == b.body_texture &&
           a.head_texture == b.head_texture && a.bike_texture == b.bike_texture && a.wheel_texture == b.wheel_texture;
}

// Loads the rider's models and textures, marking them used in the current
// generation.
void load_look(Garage *g)
{
    free_rider_look(&g->look);
    if (g->rider)
        load_rider_look(*g->rider, gl_caps.has_fragment_shader != 0, &g->look);
    g->generation = model_generation();
}

// Builds the rider of an outfit in the garage's own world (no track: it
// is never stepped, only posed) and loads its looks.
void make_rider(Garage *g, const RiderOutfit &outfit)
{
    if (!g->has_world) {
        physics_world_create(&g->world, nullptr);
        g->has_world = true;
    }
    free_rider_look(&g->look);
    rider_destroy(g->rider);
    g->rider = rider_create(&g->world, outfit, 0);
    g->outfit = outfit;
    load_look(g);
}

// A box of lit, untextured faces, camera-relative.
void draw_box(const float lo[3], const float hi[3], const float eye[3], float grey)
{
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glColor4f(grey, grey, grey, 1);
    const float n[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    glBegin(GL_QUADS);
    for (int f = 0; f < 6; ++f) {
        glNormal3fv(n[f]);
        int axis = f / 2, u = (axis + 1) % 3, v = (axis + 2) % 3;
        bool high = f % 2 == 0;
        // Corners counter-clockwise seen from outside.
        const int order[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int k = 0; k < 4; ++k) {
            int a = order[high ? k : 3 - k][0], b = order[high ? k : 3 - k][1];
            float p[3];
            p[axis] = high ? hi[axis] : lo[axis];
            p[u] = a ? hi[u] : lo[u];
            p[v] = b ? hi[v] : lo[v];
            glVertex3f(p[0] - eye[0], p[1] - eye[1], p[2] - eye[2]);
        }
    }
    glEnd();
    glColor4f(1, 1, 1, 1);
    glDisable(GL_COLOR_MATERIAL);
}

} // namespace

void garage_draw(Garage *g, const RiderOutfit &outfit, const Lighting &light, const GarageBox &box, int width,
                 int height, float turn)
{
    if (!g->rider || !same_outfit(outfit, g->outfit))
        make_rider(g, outfit);
    else if (g->generation != model_generation())
        load_look(g); // its models may be gone with the last race
    if (!g->rider)
        return;
    // The bike stands centred on the origin on its stand, wheels clear of
    // the mat, turned.
    rider_reset(g->rider);
    rider_translate(g->rider, 0, 0.2f, -3.55f);
    rider_rotate(g->rider, 0, 1, 0, turn);

    int x = (int)box.left, y = height - (int)box.bottom;
    int w = (int)(box.right - box.left), h = (int)(box.bottom - box.top);
    if (w < 8 || h < 8)
        return;
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glViewport(x, y, w, h);
    glScissor(x, y, w, h);
    glEnable(GL_SCISSOR_TEST);
    glClear(GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    float near_plane = 0.5f, half_height = near_plane * std::tan(16 * (float)M_PI / 180);
    float half_width = half_height * (float)w / (float)h;
    glFrustum(-half_width, half_width, -half_height, half_height, near_plane, 200);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // The eye a little above the seat, far enough back for the whole bike.
    const float eye[3] = {0, 5.2f, 17}, forward[3] = {0, -2.4f, -17};
    SceneCamera camera = camera_looking(eye, forward);
    const float *o = camera.orientation;
    const float view[16] = {o[0], o[1], o[2], 0, o[3], o[4], o[5], 0, o[6], o[7], o[8], 0, 0, 0, 0, 1};
    glLoadMatrixf(view);
    set_track_lights(light);
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glDisable(GL_FOG);
    glDisable(GL_BLEND);
    // The stand under the engine and a mat on the floor.
    const float mat_lo[3] = {-2.2f, -0.14f, -4.2f}, mat_hi[3] = {2.2f, -0.1f, 4.2f};
    const float stand_lo[3] = {-0.4f, -0.1f, -0.6f}, stand_hi[3] = {0.4f, 1.15f, 0.3f};
    draw_box(mat_lo, mat_hi, eye, 0.1f);
    draw_box(stand_lo, stand_hi, eye, 0.06f);
    // The finest models, as up close.
    float lod_scale, lod_bias;
    model_lod(&lod_scale, &lod_bias);
    model_lod_set(0, 0);
    draw_rider(g->rider, g->look, DRAW_WHOLE, eye, light.environment);
    model_lod_set(lod_scale, lod_bias);
    if (gl_caps.has_fragment_shader)
        use_program(PROGRAM_FIXED);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
    glViewport(0, 0, width, height);
}

void garage_free(Garage *g)
{
    free_rider_look(&g->look);
    rider_destroy(g->rider);
    g->rider = nullptr;
    g->outfit = RiderOutfit();
    if (g->has_world)
        physics_world_destroy(&g->world);
    g->has_world = false;
}
