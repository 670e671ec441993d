/*
 * Draws a view's scene either straight into the window or into a smaller offscreen picture that is
 * then stretched over the view. scene_begin sets the projection, picks the way and returns the
 * scale really used; that value must go to scene_end, which uses it to tell whether there is a
 * picture to bring up. The target's objects are made on first need and kept between frames. Once
 * the driver refuses them, the target's failed flag keeps later scenes at full size.
 */
#include "render/render_view.h"

#include "platform/log.h"
#include "render/frame.h"
#include "render/gl_caps.h"
#include "render/projection.h"
#include "render/quad_arrays.h"
#include "render/render_state.h"
#include "render/shaders.h"

#include <algorithm>
#include <cmath>

namespace
{

// The extension flag alone is not enough: the entry points for depth storage must have been found
// too, or every scene is drawn at full size.
bool can_scale()
{
    return gl_caps.has_fbo && glext.GenFramebuffersEXT && glext.GenRenderbuffersEXT && glext.BindRenderbufferEXT &&
           glext.RenderbufferStorageEXT && glext.FramebufferRenderbufferEXT && glext.DeleteRenderbuffersEXT;
}

// Makes the target's picture `width` x `height`; false when the driver
// will not draw into it.
bool target_size(SceneTarget *t, int width, int height)
{
    // The size must match exactly, a larger picture will not do: scene_end samples the texture
    // from 0 to 1, edge to edge. A change of size gives the same objects new storage.
    if (t->framebuffer && t->width == width && t->height == height)
        return true;
    // The sizing may happen between other drawing, so the texture bound by the caller is put back
    // afterwards.
    GLint before = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &before);
    if (!t->framebuffer) {
        GLuint fb = 0, rb = 0, tex = 0;
        glext.GenFramebuffersEXT(1, &fb);
        glext.GenRenderbuffersEXT(1, &rb);
        glGenTextures(1, &tex);
        t->framebuffer = fb, t->depth = rb, t->colour = tex;
    }
    glBindTexture(GL_TEXTURE_2D, t->colour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // Bilinear, one level, edges clamped: the scene is sampled only where
    // it was drawn.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Only level 0 is ever given storage, so sampling is kept to it.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, (GLuint)before);
    glext.BindRenderbufferEXT(GL_RENDERBUFFER_EXT, t->depth);
    // Depth and stencil in one: the window's buffer has both, and clearing
    // them together is one fill.
    glext.RenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH24_STENCIL8_EXT, width, height);
    glext.BindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
    glext.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, t->framebuffer);
    glext.FramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, t->colour, 0);
    glext.FramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, t->depth);
    glext.FramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, t->depth);
    GLenum status = glext.CheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
    glext.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    t->width = width, t->height = height;
    if (status == GL_FRAMEBUFFER_COMPLETE_EXT)
        return true;
    zeph_log("Render scale: the scene's frame buffer is incomplete (%x); drawing at full size\n", status);
    // Freeing resets the record but carries failed over, so the flag is set after it.
    scene_target_free(t);
    t->failed = true;
    return false;
}

// Clears the view's share of the window to the sky's colour.
void clear_view(const RenderView &view)
{
    // glClear ignores the viewport; only the scissor box keeps it from wiping the neighbouring
    // views of a split screen. The pop restores the caller's box and test.
    glPushAttrib(GL_SCISSOR_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(view.x, view.y, view.width, view.height);
    clear_frame(false);
    glPopAttrib();
}

} // namespace

// The origin stays at 0, 0 and window_cleared stays true, so at full size scene_begin expects the
// window to be cleared already.
RenderView whole_window_view(int width, int height, float fov, int slot, float scale)
{
    RenderView v;
    v.slot = slot;
    v.width = v.window_width = width;
    v.height = v.window_height = height;
    v.fov = fov;
    v.scale = scale;
    return v;
}

// Each side is rounded on its own: 1920 x 1080 at 0.75 becomes 1440 x 810.
void scaled_size(const RenderView &view, float scale, int *width, int *height)
{
    *width = std::max(1, (int)std::lround(view.width * scale));
    *height = std::max(1, (int)std::lround(view.height * scale));
}

float scene_begin(SceneTarget *target, const RenderView &view)
{
    // The extents follow the view's own shape, whatever size it is drawn at.
    set_view_projection(view.x, view.y, view.width, view.height, view.window_width, view.window_height, view.fov);
    // Scales outside 0.5 to 1 are pulled to the nearer end, so a view asking for 0.3 is drawn at
    // 0.5.
    float scale = std::clamp(view.scale, 0.5f, 1.0f);
    int w = view.width, h = view.height;
    if (scale < 0.999f && can_scale() && !target->failed && view.width >= 2 && view.height >= 2)
        scaled_size(view, scale, &w, &h);
    // Rounding can also lead back to full size: a 100 x 100 view at 0.997 is still 100 x 100.
    // Returning 1 then tells scene_end that nothing was drawn offscreen.
    if ((w == view.width && h == view.height) || !target_size(target, w, h)) {
        if (!view.window_cleared)
            clear_view(view);
        return 1;
    }
    glext.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, target->framebuffer);
    // Replaces the viewport only; the frustum set above stays, so the smaller picture shows
    // exactly what the view would.
    glViewport(0, 0, w, h);
    // The sky's colour behind the scene, as in the window.
    clear_frame(false);
    return scale;
}

void scene_end(SceneTarget *target, const RenderView &view, float scale)
{
    if (scale < 1 && target->framebuffer) {
        glext.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        glViewport(view.x, view.y, view.width, view.height);
        // One quad over the view, its picture filtered up from the target.
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glOrtho(0, 1, 0, 1, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_DEPTH_BUFFER_BIT);
        for (GLenum feature : {GL_DEPTH_TEST, GL_LIGHTING, GL_FOG, GL_CULL_FACE, GL_ALPHA_TEST, GL_BLEND})
            glDisable(feature);
        if (gl_caps.has_fragment_shader)
            use_program(PROGRAM_FIXED);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, target->colour);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        // Each corner's texture coordinates equal its position, so the picture's bottom-left lands
        // on the view's bottom-left.
        static const float corners[16] = {0, 0, 0, 0, 1, 0, 1, 0, 1, 1, 1, 1, 0, 1, 0, 1};
        draw_textured_quads(corners, 1);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glPopAttrib();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
    }
    // Runs for unscaled scenes too, and resets the model-view matrix to identity, so the camera's
    // rotation is gone after this.
    set_view_projection(view.x, view.y, view.width, view.height, view.window_width, view.window_height, view.fov);
}

void scene_target_free(SceneTarget *t)
{
    if (t->framebuffer && glext.DeleteFramebuffersEXT) {
        GLuint fb = t->framebuffer, rb = t->depth, tex = t->colour;
        glext.DeleteFramebuffersEXT(1, &fb);
        glext.DeleteRenderbuffersEXT(1, &rb);
        glDeleteTextures(1, &tex);
    }
    // Kept through the reset, or the next scaled view would try the refused buffer again and log
    // the failure each time.
    bool failed = t->failed;
    *t = SceneTarget();
    t->failed = failed;
}

void render_state_free(RenderState *render)
{
    scene_target_free(&render->scene_target);
}
