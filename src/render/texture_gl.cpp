// The GL side of textures: wrap modes, filters, border colour and levels.
#include "render/texture_gl.h"

#include "files/texture.h"
#include "render/gl_caps.h"

#include <vector>

namespace
{

// Texture ids made here without an alpha channel: parts textured with them
// need neither blending nor the alpha test.
std::vector<bool> opaque_ids;

void note_opaque(unsigned id, bool opaque)
{
    // The list is indexed by texture id and grows on demand; the ids skipped over count as not
    // opaque.
    if (id >= opaque_ids.size())
        opaque_ids.resize(id + 1, false);
    opaque_ids[id] = opaque;
}

GLenum format_of(int channels)
{
    return channels == 4 ? GL_RGBA : channels == 1 ? GL_LUMINANCE : GL_RGB;
}

// Works on the bound texture. Level first_level of the image becomes GL level 0: a 256x64 image
// with first_level 2 starts at 64x16. Skipped levels still pass through the loop so that the size
// stays in step.
void upload_levels(const Image &image, int first_level, bool replace)
{
    int w = image.width, h = image.height;
    for (int level = 0; level < image.levels; ++level) {
        if (level >= first_level) {
            const uint8_t *pixels = image.pixels.data() + image_level_offset(image, level);
            GLenum format = format_of(image.channels);
            if (replace)
                glTexSubImage2D(GL_TEXTURE_2D, level - first_level, 0, 0, w, h, format, GL_UNSIGNED_BYTE, pixels);
            else
                glTexImage2D(GL_TEXTURE_2D, level - first_level, (GLint)format, w, h, 0, format, GL_UNSIGNED_BYTE,
                             pixels);
        }
        // Each side stops at 1 by itself, so 4x1 is followed by 2x1 and 1x1.
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
}

unsigned create(const Image &image, int first_level, bool repeat_h, bool repeat_v)
{
    GLuint id = 0;
    glGenTextures(1, &id);
    if (!id)
        return 0;
    glBindTexture(GL_TEXTURE_2D, id);
    // Errors left by earlier calls are drained here; otherwise the check after the clamp mode
    // would take them for a refusal.
    while (glGetError() != GL_NO_ERROR) {
    }
    bool clamp_refused = false;
    for (auto [axis, repeat] :
         {std::pair<GLenum, bool>{GL_TEXTURE_WRAP_S, repeat_h}, std::pair<GLenum, bool>{GL_TEXTURE_WRAP_T, repeat_v}}) {
        if (repeat) {
            glTexParameteri(GL_TEXTURE_2D, axis, GL_REPEAT);
            continue;
        }
        glTexParameteri(GL_TEXTURE_2D, axis, GL_CLAMP);
        glTexParameteri(GL_TEXTURE_2D, axis, GL_CLAMP_TO_EDGE);
        // A GL without GL_CLAMP_TO_EDGE reports an error, and the axis falls back to GL_CLAMP.
        if (glGetError() != GL_NO_ERROR) {
            glTexParameteri(GL_TEXTURE_2D, axis, GL_CLAMP);
            clamp_refused = true;
        }
    }
    // Under plain GL_CLAMP, linear filtering mixes the border colour in at the edges; nearest
    // sampling avoids that when the texture is minified.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    clamp_refused ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Magnification stays linear, so the border can still show there and gets a colour worked out
    // from the image.
    if (image.channels == 3) {
        float border[4];
        image_border_colour(image, border);
        glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    }
    upload_levels(image, first_level, false);
    note_opaque(id, image.channels == 3 || image.channels == 1);
    return id;
}

// Overwrites texels in storage that already exists, so the image needs the level sizes and the
// channel layout the texture was created with. The wrap modes, filters and opaque note stay as
// they were.
void replace(unsigned id, const Image &image, int first_level)
{
    glBindTexture(GL_TEXTURE_2D, id);
    upload_levels(image, first_level, true);
}

void destroy(unsigned id)
{
    GLuint name = id;
    glDeleteTextures(1, &name);
    // GL may hand the same id out again, and a stale note would then describe another texture.
    note_opaque(id, false);
}

} // namespace

bool texture_gl_opaque(unsigned id)
{
    return id < opaque_ids.size() && opaque_ids[id];
}

unsigned texture_gl_upload(const Image &image, int first_level, bool repeat_h, bool repeat_v)
{
    return create(image, first_level, repeat_h, repeat_v);
}

void texture_gl_replace(unsigned id, const Image &image, int first_level)
{
    replace(id, image, first_level);
}

void texture_gl_delete(unsigned id)
{
    destroy(id);
}

unsigned texture_gl_create(const Image &image, bool repeat_h, bool repeat_v)
{
    return create(image, 0, repeat_h, repeat_v);
}
