// Fonts from separator-grid pictures and the text routines.
#include "render/text.h"

#include "files/font_cells.h"
#include "files/image.h"
#include "platform/log.h"
#include "platform/utf8.h"
#include "render/gl_caps.h"
#include "render/quad_arrays.h"
#include "render/render_target.h"
#include "render/texture_gl.h"

#include <cstring>
#include <vector>

// Turns font pictures into glyph cells and textures, and draws strings as batches of textured
// quads from the current origin. The drawing and measuring routines share one selected font, so
// what they produce depends on the last font_select, and the fonts have to be loaded first. The
// shadowed, centred and boxed forms only set up the matrix around text_draw. text_texture sends
// the same drawing into a texture and puts the caller's font selection back afterwards.
Font text_font, numbers_font, condensed_numbers_font;

namespace
{

const Font *current_font = &text_font;

} // namespace

void font_layout(Font *font, Image *image, const char *characters)
{
    font_cells_layout(font, image, characters);
}

void font_load(Font *font, const char *image_name, const char *characters)
{
    Image image;
    if (!read_image_rgba(image_name, &image)) {
        font_cells_reset(font);
        zeph_log("Can't load font \"%s\": %s\n", image_name, image_error());
        return;
    }
    // The text font's glyphs come from its table; the figures' fonts are
    // one row of the characters given.
    if (!characters)
        font_cells_load_text(font, &image);
    else
        font_layout(font, &image, characters);
    // The cells are laid out before this because resampling could blend the separator lines into
    // the glyphs. They are kept as texture coordinates, so stretching the picture does not move
    // them.
    if (!is_power_of_two(image.width) || !is_power_of_two(image.height))
        resample_to_power_of_two(&image);
    make_mipmaps(&image);
    font->texture = texture_gl_create(image, false, false);
}

void fonts_load()
{
    font_load(&text_font, "@font.png", nullptr);
    font_load(&numbers_font, "@numbers.png", "0123456789");
    font_load(&condensed_numbers_font, "@numbers-condensed.png", "0123456789");
}

void font_select(const Font *font)
{
    // Only the pointer is kept, so the font has to outlive its selection; null brings the text
    // font back.
    current_font = font ? font : &text_font;
}

void text_draw(float r, float g, float b, float a, const char *text)
{
    const Font &font = *current_font;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, font.texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glColor4f(r, g, b, a);
    // The glyphs' corners (x, y, s, t) go to GL in one array draw.
    std::vector<float> corners;
    float x = 0, y = 0;
    uint32_t previous = 0;
    while (uint32_t c = utf8_next(&text)) {
        const float *t;
        bool line_break = font_pen_move(font, previous, c, &x, &y, &t);
        // A zero here keeps the first glyph of a new line from being kerned against the last one
        // of the line before.
        previous = line_break ? 0 : c;
        if (line_break || !t)
            continue;
        // The kerning moved the pen before the glyph.
        float left = x - font_advance(font, c, &t);
        // The pen already stands past the glyph, so the quad runs from left to x. t[3] belongs to
        // the lower edge and t[1] to the upper one.
        const float quad[16] = {left, y, t[0], t[3], x, y, t[2], t[3], x, y + 1, t[2], t[1], left, y + 1, t[0], t[1]};
        corners.insert(corners.end(), quad, quad + 16);
    }
    draw_textured_quads(corners.data(), (int)(corners.size() / 16));
    glDisable(GL_TEXTURE_2D);
}

void text_draw_shadowed(float r, float g, float b, float a, const char *text)
{
    glPushMatrix();
    glTranslatef(1.0f / 16, -1.0f / 16, 0);
    text_draw(0, 0, 0, a * 0.5f, text);
    glPopMatrix();
    text_draw(r, g, b, a, text);
}

void text_draw_centred(float r, float g, float b, float a, float left, float right, const char *text)
{
    glPushMatrix();
    // With left 0, right 10 and a text 4 wide, drawing starts at 3 and ends at 7.
    glTranslatef((left + right - text_width(text)) * 0.5f, 0, 0);
    text_draw_shadowed(r, g, b, a, text);
    glPopMatrix();
}

float text_width(const char *text)
{
    return font_text_width(*current_font, text);
}

unsigned text_texture(const char *text, int size)
{
    Image image;
    image.width = image.height = size;
    image.channels = 4;
    image.pixels.assign((size_t)size * size * 4, 255);
    make_mipmaps(&image);
    unsigned id = texture_gl_create(image, false, false);
    // Without text the plain white texture is the result.
    if (!id || !text || !*text)
        return id;
    RenderTarget target;
    render_target_open(&target, true, false);
    const float area[4] = {0, 1, 0, 1};
    if (render_target_begin(&target, id, size, area)) {
        glRectf(0, 0, 1, 1);
        const Font *previous = current_font;
        // The font is chosen before measuring, since the width depends on it.
        font_select(std::strlen(text) >= 3 ? &condensed_numbers_font : &numbers_font);
        float height = 0.7f, width = text_width(text) * height;
        if (width > 0.9f) {
            // Height and width shrink together: a text 2 units wide would take 1.4 at height 0.7,
            // so the height becomes 0.45 and the width 0.9.
            height *= 0.9f / width;
            width = 0.9f;
        }
        glTranslatef((1 - width) / 2, (1 - height) / 2, 0);
        glScalef(height, height, 1);
        text_draw(0, 0, 0, 1, text);
        font_select(previous);
        render_target_end(&target, id, size, true);
    }
    render_target_close(&target);
    return id;
}

void free_text_texture(unsigned id)
{
    texture_gl_delete(id);
}

void text_draw_box(float x, float y, float size, float r, float g, float b, float a, const char *text, float room)
{
    // Only the width is squeezed: 10 units at size 16 take 160 pixels, so a room of 80 gives a
    // factor of 0.5.
    float wide = text_width(text) * size, squeeze = room > 0 && wide > room ? room / wide : 1;
    glPushMatrix();
    // The origin goes to the bottom of the box because the negative y scale makes the glyphs rise
    // from there.
    glTranslatef(x, y + size, 0);
    glScalef(size * squeeze, -size, 1);
    text_draw(r, g, b, a, text);
    glPopMatrix();
}
