/*
 * Turns a window or view size and a field of view into extents on the z = -1 plane, and those into
 * GL's viewport and frustum. The extents set last stay in view_extents, so restore_projection can
 * rebuild the frustum without being given the angle again. Pixel drawing pushes both matrices at
 * its start and pops them at its end.
 */
#include "render/projection.h"

#include "render/gl_caps.h"

#include <cmath>

namespace
{

float last_fov = 90; // the field of view of the projection set last

} // namespace

ViewExtents view_extents;

ViewExtents compute_view_extents(int width, int height, float fov_degrees)
{
    ViewExtents e;
    if (width < 1 || height < 1)
        return e;
    // Dividing by 360 halves the angle and converts it to radians: 90 degrees gives t = 1, so a
    // 1920 x 1080 window gets y = 0.75 and x = 1.33.
    float t = std::tan(fov_degrees * (float)M_PI / 360);
    float aspect = (float)width / (float)height;
    if (aspect > 4.0f / 3) {
        e.y = 0.75f * t;
        e.x = e.y * aspect;
    } else {
        e.x = t;
        e.y = e.x / aspect;
    }
    return e;
}

namespace
{

// The frustum of the extents set last, and an identity model-view matrix.
void apply_extents()
{
    float x = view_extents.x, y = view_extents.y;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The extents are measured at distance 1, so the near plane at 0.25 takes a quarter of them.
    glFrustum(-x / 4, x / 4, -y / 4, y / 4, 0.25, 5000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

} // namespace

void restore_projection(int width, int height)
{
    glViewport(0, 0, width, height);
    apply_extents();
}

void set_projection(int width, int height, float fov_degrees)
{
    last_fov = fov_degrees;
    glViewport(0, 0, width, height);
    view_extents = compute_view_extents(width, height, fov_degrees);
    apply_extents();
}

void set_view_projection(int x, int y, int width, int height, int window_width, int window_height, float fov_degrees)
{
    last_fov = fov_degrees;
    glViewport(x, y, width, height);
    view_extents = compute_view_extents(window_width, window_height, fov_degrees);
    // Only x follows the view's shape: half of a 1920 x 1080 window, 1920 x 540, keeps y = 0.75 at
    // 90 degrees and gets x = 2.67.
    if (width > 0 && height > 0)
        view_extents.x = view_extents.y * (float)width / (float)height;
    apply_extents();
}

void begin_pixel_drawing(int width, int height)
{
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, width, height, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glDisable(GL_ALPHA_TEST);
}

void end_pixel_drawing()
{
    // pixel_rect leaves blending on; the tests that begin switched off stay off.
    glDisable(GL_BLEND);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

void pixel_rect(float left, float top, float right, float bottom, float r, float g, float b, float a)
{
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(r, g, b, a);
    glBegin(GL_QUADS);
    glVertex2f(left, top);
    glVertex2f(right, top);
    glVertex2f(right, bottom);
    glVertex2f(left, bottom);
    glEnd();
}
