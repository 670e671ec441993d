// Setting the renderer up, clearing and finishing frames, screen text, and
// the drawn frame read back.
#include "render/frame.h"

#include "files/file_index.h"
#include "files/image.h"
#include "files/texture.h"
#include "platform/language.h"
#include "platform/log.h"
#include "platform/messages.h"
#include "render/gl_caps.h"
#include "render/gl_renderer.h"
#include "render/model.h"
#include "render/projection.h"
#include "render/rider_looks.h"
#include "render/shaders.h"
#include "render/terrain_render.h"
#include "render/text.h"
#include "render/texture_gl.h"

#include <algorithm>
#include <cstdio>
#include <vector>

// Brings the GL renderer up once, then supplies the small jobs around a frame: clearing, waiting,
// text, and copying pixels out. render_start has to run first, with a current GL context, because
// it fills gl_caps, lowers its flags to match the configuration, and only then configures the
// texture, model and ground code that depends on them. Both read-back functions fetch GL's rows,
// which start at the bottom, and reverse them for the image. Screenshots also rely on the pack
// alignment set at start-up.
GlOffer render_start(const RendererSetup &setup, void (*loading_screen)(const char *text))
{
    gl_caps_init();
    zeph_log("GL_VENDOR: %s\n", gl_caps.vendor.c_str());
    zeph_log("GL_RENDERER: %s\n", gl_caps.renderer.c_str());
    zeph_log("GL_VERSION: %s\n", gl_caps.version.c_str());
    zeph_log("GL_EXTENSIONS: %s\n", gl_caps.extensions.c_str());
    // Taken before the flags below are cleared, so the caller can tell "not offered" from "turned
    // off".
    GlOffer offer = {gl_caps.has_fbo != 0, gl_caps.has_fragment_shader != 0};
    // Clearing a capability flag is how a feature is switched off: the set-up further down reads
    // gl_caps, not the configuration.
    if (!setup.use_fbo)
        gl_caps.has_fbo = 0;
    if (!setup.ground_mipmaps)
        gl_caps.has_generate_mipmap = 0;
    if (!setup.use_shaders)
        gl_caps.has_fragment_shader = gl_caps.has_vertex_shader = 0;
    else if (gl_caps.has_fragment_shader)
        shaders_init();

    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0.196078f, 0.6f, 0.8f, 0);
    glEnable(GL_CULL_FACE);
    // GL pads rows to four bytes by default; a row of 3 RGB pixels is 9 bytes and would be taken
    // as 12.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (setup.fugly)
        glShadeModel(GL_FLAT);

    gl_renderer_install(loading_screen);
    texture_settings(setup.model_texture_detail, setup.debug >= 1);
    model_settings(setup.lod_scale, setup.lod_bias, setup.vertex_arrays, true, setup.debug >= 1);
    terrain_render_settings(setup.terrain_detail,
                            {setup.ground_texture_dim, setup.ground_texture_detail, setup.ground_mipmaps,
                             gl_caps.has_fbo != 0, setup.debug >= 1},
                            setup.vertex_arrays);
    // Riders and statues look for normal and specular maps only where the
    // shaders can use them.
    LookSettings looks;
    looks.rider_maps = gl_caps.has_fragment_shader != 0;
    looks.statue_normal_maps = !gl_caps.has_fragment_shader || gl_caps.texture_units >= 2;
    looks.statue_specular_maps = !gl_caps.has_fragment_shader || gl_caps.texture_units >= 3;
    looks_configure(looks);
    for (const char *image : {"!@tach.png", "!@shifter.png", "!@pitboard.png", "!@title.ppm"})
        load_texture(image);
    fonts_load();
    return offer;
}

void clear_frame(bool title)
{
    if (title)
        glClearColor(0, 0, 0, 1);
    else
        glClearColor(0.45f, 0.6f, 0.8f, 1);
    // The stencil goes with the depth: nothing uses it, and clearing the
    // two together is one fill where the depth alone must spare the
    // stencil bits (three times the work for the software renderer).
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void finish_frame()
{
    glFinish();
}

void draw_screen_text(const char *text, int line)
{
    // One line is a tenth of view_extents.y. Scaling by it makes a line one unit high, so the side
    // limits are divided by it too: extents of 1.5 by 1 give 0.1 and limits of -15 to 15. The
    // depth test is left off on return.
    float height = view_extents.y / 10;
    glDisable(GL_DEPTH_TEST);
    glPushMatrix();
    glTranslatef(0, -height * (float)line, -1);
    glScalef(height, height, 1);
    text_draw_centred(1, 1, 1, 1, -view_extents.x / height, view_extents.x / height, text);
    glPopMatrix();
}

// A PPM header, then the rows from the top of the screen down.
bool write_video_frame(int width, int height)
{
    std::vector<unsigned char> pixels((size_t)width * height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    bool written = printf("P6\n%d %d\n255\n", width, height) > 0;
    // The first short write ends the loop, so a closed pipe does not cost a whole frame of
    // attempts.
    for (int y = height - 1; y >= 0 && written; --y)
        written = fwrite(&pixels[(size_t)y * width * 3], 1, (size_t)width * 3, stdout) == (size_t)width * 3;
    return fflush(stdout) == 0 && written;
}

void take_screenshot(int *number, int w, int h)
{
    if (*number < 0) {
        unsigned largest = 0;
        // The list ends with a null entry. "screenshot007.png" reads as 7, so the next number is
        // 8; with no match it is 1.
        for (const char *const *n = gf_list_names(); *n; ++n) {
            unsigned number;
            if (sscanf(*n, "screenshot%u", &number) == 1)
                largest = std::max(largest, number);
        }
        *number = (int)largest + 1;
    }
    std::vector<uint8_t> pixels((size_t)w * h * 3), rows(pixels.size());
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    // Output row 0 comes from GL row h - 1, the top of the screen.
    for (int y = 0; y < h; ++y) // GL reads bottom up
        std::copy(&pixels[(size_t)(h - 1 - y) * w * 3], &pixels[(size_t)(h - y) * w * 3], &rows[(size_t)y * w * 3]);
    char name[64];
    // The number moves on even when saving fails; three digits are a minimum, so 1000 prints in
    // full.
    snprintf(name, sizeof name, "screenshot%03d.png", (*number)++);
    if (write_rgb_png((std::string("@") + name).c_str(), rows.data(), w, h))
        show_messagef(_("Saved \"%s\""), name);
}
