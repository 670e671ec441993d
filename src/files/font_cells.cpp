// Font pictures: the cells of their glyphs.
#include "files/font_cells.h"

#include "files/image.h"

#include <cstring>
#include <utility>
#include <vector>

namespace
{

bool is_separator(const uint8_t *pixel, const uint8_t *separator)
{
    return memcmp(pixel, separator, 4) == 0;
}

// The [start, end) pixel ranges between separator pixels along a line.
std::vector<std::pair<int, int>> cells_along(const Image &image, bool rows, const uint8_t *separator)
{
    std::vector<std::pair<int, int>> cells;
    int count = rows ? image.height : image.width;
    int start = -1;
    for (int i = 0; i <= count; ++i) {
        bool separates = i == count;
        if (!separates) {
            size_t offset = rows ? (size_t)i * image.width * 4 : (size_t)i * 4;
            separates = is_separator(&image.pixels[offset], separator);
        }
        if (separates) {
            if (start >= 0)
                cells.push_back({start, i});
            start = -1;
        } else if (start < 0) {
            start = i;
        }
    }
    return cells;
}

} // namespace

void font_cells_reset(FontCells *font)
{
    for (int c = 0; c < 256; ++c) {
        font->rect[c][0] = font->rect[c][1] = font->rect[c][2] = font->rect[c][3] = 0;
        font->width[c] = MISSING_GLYPH_WIDTH;
    }
}

void font_cells_layout(FontCells *font, Image *image, const char *characters)
{
    font_cells_reset(font);
    if (image->channels != 4 || image->width < 1 || image->height < 1)
        return;
    uint8_t separator[4];
    memcpy(separator, image->pixels.data(), 4);
    auto columns = cells_along(*image, false, separator);
    auto rows = cells_along(*image, true, separator);
    const unsigned char *c = (const unsigned char *)characters;
    for (const auto &row : rows)
        for (const auto &column : columns) {
            if (!*c)
                break;
            float *rect = font->rect[*c];
            rect[0] = (float)column.first / image->width;
            rect[1] = (float)row.first / image->height;
            rect[2] = (float)column.second / image->width;
            rect[3] = (float)row.second / image->height;
            font->width[*c] = (float)(column.second - column.first) / (float)(row.second - row.first);
            ++c;
        }
    size_t pixels = (size_t)image->width * image->height;
    for (size_t i = 0; i < pixels; ++i)
        if (is_separator(&image->pixels[i * 4], separator))
            image->pixels[i * 4 + 3] = 0;
}

const char *font_printable_characters()
{
    static char printable[95];
    if (!printable[0]) {
        for (int c = '!'; c <= '~'; ++c)
            printable[c - '!'] = (char)c;
        printable[94] = 0;
    }
    return printable;
}
