/*
 * Measures and rasterises single characters with FreeType and blends them into a picture. The
 * other functions reach a font through face_at, directly or by way of draw_glyph and
 * glyph_advance. FreeType keeps one current size and one glyph slot per face, so a later call for
 * the same face overwrites both; results are read out at once and no face is kept between calls.
 */
#include "glyphs.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{

// Indexed by FontFace, so the order must match that enum.
const char *const font_files[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf",
};

FT_Face face_at(FontFace which, float size)
{
    // Opened on first use and kept until the program ends.
    static FT_Library library;
    static FT_Face faces[3];
    if (!library && FT_Init_FreeType(&library) != 0) {
        fprintf(stderr, "datagen: can't start FreeType\n");
        exit(1);
    }
    if (!faces[which] && FT_New_Face(library, font_files[which], 0, &faces[which]) != 0) {
        fprintf(stderr, "datagen: can't read the font '%s' (package fonts-dejavu-core)\n", font_files[which]);
        exit(1);
    }
    // At 72 dpi one point is one pixel, so size is in pixels, passed in 1/64ths: 26 becomes 1664.
    // Set on each call because callers share the face.
    FT_Set_Char_Size(faces[which], 0, (FT_F26Dot6)std::lround(size * 64), 72, 72);
    return faces[which];
}

} // namespace

void face_metrics(FontFace which, float size, float *ascender, float *descender)
{
    FT_Face f = face_at(which, size);
    *ascender = f->size->metrics.ascender / 64.0f;
    *descender = f->size->metrics.descender / 64.0f;
}

float text_advance(FontFace which, float size, const std::string &text)
{
    FT_Face f = face_at(which, size);
    float x = 0;
    for (unsigned char c : text)
        if (FT_Load_Char(f, c, FT_LOAD_DEFAULT) == 0)
            x += f->glyph->advance.x / 64.0f;
    return x;
}

float draw_text(Picture *p, FontFace which, float size, float x, float y, const std::string &text, Colour colour)
{
    float start = x;
    // Each byte is taken as a code point, so UTF-8 sequences beyond ASCII would come out as
    // several characters. No kerning is applied, which keeps the result equal to text_advance.
    for (unsigned char c : text) {
        draw_glyph(p, which, size, x, y, c, colour);
        x += glyph_advance(which, size, c);
    }
    return x - start;
}

bool has_glyph(FontFace which, uint32_t code)
{
    // Index 0 is FreeType's missing glyph; the size doesn't affect the lookup.
    return FT_Get_Char_Index(face_at(which, 26), code) != 0;
}

float glyph_advance(FontFace which, float size, uint32_t code)
{
    FT_Face f = face_at(which, size);
    return FT_Load_Char(f, code, FT_LOAD_DEFAULT) == 0 ? f->glyph->advance.x / 64.0f : 0;
}

float glyph_kerning(FontFace which, float size, uint32_t first, uint32_t second)
{
    FT_Face f = face_at(which, size);
    if (!FT_HAS_KERNING(f))
        return 0;
    FT_Vector k;
    if (FT_Get_Kerning(f, FT_Get_Char_Index(f, first), FT_Get_Char_Index(f, second), FT_KERNING_UNFITTED, &k) != 0)
        return 0;
    return k.x / 64.0f;
}

void draw_glyph(Picture *p, FontFace which, float size, float x, float y, uint32_t code, Colour colour)
{
    FT_Face f = face_at(which, size);
    if (FT_Load_Char(f, code, FT_LOAD_RENDER) != 0)
        return;
    FT_GlyphSlot g = f->glyph;
    // Only here is the pen rounded to whole pixels, so rounding doesn't build up along a text.
    // bitmap_top counts upwards from the baseline while picture rows run down, hence the minus.
    int left = (int)std::lround(x) + g->bitmap_left, top = (int)std::lround(y) - g->bitmap_top;
    for (unsigned row = 0; row < g->bitmap.rows; ++row)
        for (unsigned col = 0; col < g->bitmap.width; ++col) {
            float cover = g->bitmap.buffer[row * g->bitmap.pitch + col] / 255.0f;
            if (cover > 0)
                p->blend(left + (int)col, top + (int)row, {colour.r, colour.g, colour.b, colour.a * cover});
        }
}
