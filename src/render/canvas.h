// Pictures drawn without a window: a canvas of RGB pixels with filled
// boxes, anti-aliased lines and text in a font picture, written as a PNG.
// Coordinates are pixels from the top left; a pixel's centre is at +0.5.
#pragma once

#include "files/font_cells.h"
#include "files/image.h"

#include <string>
#include <vector>

struct Rgb {
    float r = 0, g = 0, b = 0;
};

struct Canvas {
    int width = 0, height = 0;
    std::vector<float> pixels; // r, g, b in 0..1, row by row from the top
};

// A font picture with its cells, for drawing text on a canvas.
struct CanvasFont {
    Image picture; // RGBA
    FontCells cells;
    bool loaded = false;
};

// Reads the game's text font ("@font.png"); false when it cannot be read
// (text is then left out of the pictures).
bool canvas_font_load(CanvasFont *font, const char *name = "@font.png");

void canvas_create(Canvas *canvas, int width, int height, Rgb background);

// A box, its edges anti-aliased, blended at `alpha`.
void canvas_fill(Canvas *canvas, float x0, float y0, float x1, float y1, Rgb colour, float alpha = 1);

// A line `width` pixels wide with round ends, anti-aliased.
void canvas_line(Canvas *canvas, float x0, float y0, float x1, float y1, float width, Rgb colour, float alpha = 1);

// Text `size` pixels high with its top at y; its width in pixels.
float canvas_text(Canvas *canvas, const CanvasFont &font, float x, float y, float size, Rgb colour, const char *text);
float canvas_text_width(const CanvasFont &font, float size, const char *text);

// The pixels as 8-bit RGB, and written as a PNG file (false when it
// cannot be).
std::vector<uint8_t> canvas_rgb8(const Canvas &canvas);
bool canvas_write_png(const Canvas &canvas, const std::string &name);
