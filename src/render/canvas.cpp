// Pictures drawn without a window.
#include "render/canvas.h"

#include "platform/utf8.h"

#include <algorithm>
#include <cmath>

namespace
{

// Moves a pixel towards the colour by a fraction: 0.2 blended with 1 at 0.25 becomes 0.4. Pixels
// off the canvas are dropped here, which canvas_text relies on because it does not clip its own
// loops.
void blend(Canvas *c, int x, int y, Rgb colour, float amount)
{
    if (x < 0 || y < 0 || x >= c->width || y >= c->height || amount <= 0)
        return;
    amount = std::min(amount, 1.0f);
    float *p = &c->pixels[((size_t)y * c->width + x) * 3];
    p[0] += (colour.r - p[0]) * amount;
    p[1] += (colour.g - p[1]) * amount;
    p[2] += (colour.b - p[2]) * amount;
}

// How much of a pixel [x, x + 1) an interval [a, b) covers.
float overlap(float x, float a, float b)
{
    // Pixel 2 against [2.25, 5) gives 3 - 2.25 = 0.75; intervals that miss the pixel come out
    // negative and are raised to 0.
    return std::max(0.0f, std::min(x + 1, b) - std::max(x, a));
}

// A glyph's alpha averaged over a box of the picture (in pixels of it).
float picture_alpha(const Image &picture, float x0, float y0, float x1, float y1)
{
    // Only the part of the box inside the picture enters the sum and the area, so a box hanging
    // over the edge is not diluted, and one wholly outside returns 0.
    float sum = 0, area = 0;
    int ix0 = std::max(0, (int)std::floor(x0)), ix1 = std::min(picture.width, (int)std::ceil(x1));
    int iy0 = std::max(0, (int)std::floor(y0)), iy1 = std::min(picture.height, (int)std::ceil(y1));
    for (int y = iy0; y < iy1; ++y) {
        float wy = overlap((float)y, y0, y1);
        for (int x = ix0; x < ix1; ++x) {
            float w = wy * overlap((float)x, x0, x1);
            sum += w * picture.pixels[((size_t)y * picture.width + x) * 4 + 3] / 255.0f;
            area += w;
        }
    }
    return area > 0 ? sum / area : 0;
}

} // namespace

bool canvas_font_load(CanvasFont *font, const char *name)
{
    // A picture without four channels counts as a failure, because picture_alpha steps four bytes
    // per pixel and reads the fourth.
    font->loaded = read_image_rgba(name, &font->picture) && font->picture.channels == 4;
    if (font->loaded)
        font_cells_load_text(&font->cells, &font->picture);
    else
        font_cells_reset(&font->cells);
    return font->loaded;
}

void canvas_create(Canvas *c, int width, int height, Rgb background)
{
    // Sizes below 1 become 1, so there is at least one pixel. Every value is overwritten below, so
    // a canvas can be created again over an old one.
    c->width = std::max(width, 1);
    c->height = std::max(height, 1);
    c->pixels.resize((size_t)c->width * c->height * 3);
    for (size_t i = 0; i < c->pixels.size(); i += 3) {
        c->pixels[i] = background.r;
        c->pixels[i + 1] = background.g;
        c->pixels[i + 2] = background.b;
    }
}

void canvas_fill(Canvas *c, float x0, float y0, float x1, float y1, Rgb colour, float alpha)
{
    // The corners may come in either order; the loops and overlap need the smaller one first.
    if (x1 < x0)
        std::swap(x0, x1);
    if (y1 < y0)
        std::swap(y0, y1);
    int ix0 = std::max(0, (int)std::floor(x0)), ix1 = std::min(c->width, (int)std::ceil(x1));
    int iy0 = std::max(0, (int)std::floor(y0)), iy1 = std::min(c->height, (int)std::ceil(y1));
    for (int y = iy0; y < iy1; ++y) {
        // Coverage is the product of the overlaps on both axes: a box starting at (0.5, 0.5) and
        // reaching past the first pixel covers a quarter of it.
        float wy = overlap((float)y, y0, y1);
        for (int x = ix0; x < ix1; ++x)
            blend(c, x, y, colour, alpha * wy * overlap((float)x, x0, x1));
    }
}

void canvas_line(Canvas *c, float x0, float y0, float x1, float y1, float width, Rgb colour, float alpha)
{
    float half = width / 2;
    float dx = x1 - x0, dy = y1 - y0, length2 = dx * dx + dy * dy;
    // Coverage reaches half a pixel beyond the line's edge, so the box is widened by half the
    // width plus 1 to leave none of it out.
    int ix0 = std::max(0, (int)std::floor(std::min(x0, x1) - half - 1));
    int ix1 = std::min(c->width, (int)std::ceil(std::max(x0, x1) + half + 1));
    int iy0 = std::max(0, (int)std::floor(std::min(y0, y1) - half - 1));
    int iy1 = std::min(c->height, (int)std::ceil(std::max(y0, y1) + half + 1));
    for (int y = iy0; y < iy1; ++y)
        for (int x = ix0; x < ix1; ++x) {
            // Distance from the pixel's centre to the segment; a pixel is
            // covered by how far inside the line's edge it lies.
            float px = (float)x + 0.5f - x0, py = (float)y + 0.5f - y0;
            // The nearest point along the segment, as a fraction of it. Clamping to the ends makes
            // them round, and a zero-length line becomes a dot around its start.
            float t = length2 > 0 ? std::clamp((px * dx + py * dy) / length2, 0.0f, 1.0f) : 0;
            float ex = px - t * dx, ey = py - t * dy;
            // For a width of 2, a centre 0.5 from the segment is fully covered, one at 1 is half
            // covered and one at 1.5 not at all.
            float coverage = std::clamp(half + 0.5f - std::sqrt(ex * ex + ey * ey), 0.0f, 1.0f);
            blend(c, x, y, colour, alpha * coverage);
        }
}

// Adds up the same kerning and advances as canvas_text, so text can be measured before it is
// drawn; a change to the spacing in one must be made in the other.
float canvas_text_width(const CanvasFont &font, float size, const char *text)
{
    float width = 0;
    uint32_t previous = 0;
    const float *rect;
    while (uint32_t c = utf8_next(&text)) {
        width += (font_kerning(font.cells, previous, c) + font_advance(font.cells, c, &rect)) * size;
        previous = c;
    }
    return width;
}

float canvas_text(Canvas *c, const CanvasFont &font, float x, float y, float size, Rgb colour, const char *text)
{
    float start = x;
    uint32_t previous = 0;
    while (uint32_t code = utf8_next(&text)) {
        // Kerning moves the pen before the glyph is placed; the first character is paired with 0
        // as its predecessor.
        x += font_kerning(font.cells, previous, code) * size;
        previous = code;
        const float *r;
        float advance = font_advance(font.cells, code, &r) * size;
        // Without a loaded font or a cell rectangle nothing is drawn, but the pen still advances,
        // so the returned width stays consistent.
        if (font.loaded && r) {
            const Image &pic = font.picture;
            float sx0 = r[0] * pic.width, sy0 = r[1] * pic.height;
            // Picture pixels per canvas pixel on each axis: a cell 32 pixels wide drawn 8 wide
            // gives 4. The cell is stretched to fill the advance by the size.
            float sx = (r[2] - r[0]) * pic.width / advance, sy = (r[3] - r[1]) * pic.height / size;
            int ix0 = (int)std::floor(x), ix1 = (int)std::ceil(x + advance);
            int iy0 = (int)std::floor(y), iy1 = (int)std::ceil(y + size);
            // Each pixel takes the glyph's alpha averaged over the part of
            // the picture it covers: smooth at any size.
            for (int py = iy0; py < iy1; ++py)
                for (int px = ix0; px < ix1; ++px) {
                    // The part of this pixel inside the glyph's box, measured from the box's
                    // corner. With x at 10.25 and an advance of 8, pixel 10 runs from 0 to 0.75.
                    float u0 = std::max((float)px, x) - x, u1 = std::min((float)px + 1, x + advance) - x;
                    float v0 = std::max((float)py, y) - y, v1 = std::min((float)py + 1, y + size) - y;
                    if (u1 <= u0 || v1 <= v0)
                        continue;
                    float a = picture_alpha(pic, sx0 + u0 * sx, sy0 + v0 * sy, sx0 + u1 * sx, sy0 + v1 * sy);
                    // The alpha is an average over the covered part only, so it is scaled by that
                    // part's area to soften edges that fall within a pixel.
                    blend(c, px, py, colour, a * (u1 - u0) * (v1 - v0));
                }
        }
        x += advance;
    }
    return x - start;
}

std::vector<uint8_t> canvas_rgb8(const Canvas &c)
{
    std::vector<uint8_t> out(c.pixels.size());
    // Values are clamped before scaling so that none wraps in the 8-bit cast, and rounded to the
    // nearest step: 0.5 becomes 128.
    for (size_t i = 0; i < c.pixels.size(); ++i)
        out[i] = (uint8_t)std::lround(std::clamp(c.pixels[i], 0.0f, 1.0f) * 255);
    return out;
}

bool canvas_write_png(const Canvas &c, const std::string &name)
{
    std::vector<uint8_t> rgb = canvas_rgb8(c);
    return write_rgb_png(name.c_str(), rgb.data(), c.width, c.height);
}
