// Text drawn into generated pictures with FreeType and the DejaVu fonts
// (at generation time only; the game reads the finished pictures).
#pragma once

#include "picture.h"

#include <cstdint>
#include <string>

enum FontFace { FACE_SANS_BOLD, FACE_SANS, FACE_CONDENSED_BOLD };

// Width in pixels of a text at a pixel size.
float text_advance(FontFace face, float size, const std::string &text);

// Draws a text with its baseline starting at (x, y); returns the advance.
float draw_text(Picture *p, FontFace face, float size, float x, float y, const std::string &text, Colour colour);

// Ascender and descender of a face at a pixel size (descender negative).
void face_metrics(FontFace face, float size, float *ascender, float *descender);

// One character by code point: whether the face has it, its advance in
// pixels, the kerning between two (pixels, 0 when the face has none) and
// the glyph drawn with its baseline starting at (x, y).
bool has_glyph(FontFace face, uint32_t code);
float glyph_advance(FontFace face, float size, uint32_t code);
float glyph_kerning(FontFace face, float size, uint32_t first, uint32_t second);
void draw_glyph(Picture *p, FontFace face, float size, float x, float y, uint32_t code, Colour colour);
