// Font pictures: the cells of their glyphs.
#include "files/font_cells.h"

#include "files/game_file.h"
#include "files/image.h"
#include "platform/utf8.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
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
    font->glyphs.clear();
    font->kerning.clear();
    font->missing = 0;
}

bool font_cells_read_table(FontCells *font, const std::string &table, int picture_width, int picture_height)
{
    font_cells_reset(font);
    if (picture_width < 1 || picture_height < 1)
        return false;
    bool any = false;
    size_t at = 0;
    while (at < table.size()) {
        size_t end = table.find('\n', at);
        if (end == std::string::npos)
            end = table.size();
        std::string line = table.substr(at, std::min<size_t>(end - at, 200));
        at = end + 1;
        unsigned code, second;
        int left, top, right, bottom;
        float amount;
        char tail;
        if (sscanf(line.c_str(), "g %u %d %d %d %d %c", &code, &left, &top, &right, &bottom, &tail) == 5) {
            // A cell inside the picture, of a character (not a control).
            if (code < 32 || code > 0x10ffff || left < 0 || top < 0 || right <= left || bottom <= top ||
                right > picture_width || bottom > picture_height)
                continue;
            FontGlyph g{code,
                        {(float)left / picture_width, (float)top / picture_height, (float)right / picture_width,
                         (float)bottom / picture_height},
                        (float)(right - left) / (float)(bottom - top)};
            if (code < 256) {
                std::copy(g.rect, g.rect + 4, font->rect[code]);
                font->width[code] = g.width;
            } else {
                font->glyphs.push_back(g);
            }
            any = true;
        } else if (sscanf(line.c_str(), "k %u %u %f %c", &code, &second, &amount, &tail) == 3) {
            if (std::isfinite(amount) && std::fabs(amount) < 1 && code <= 0x10ffff && second <= 0x10ffff)
                font->kerning.push_back({(uint64_t)code << 32 | second, amount});
        } else if (sscanf(line.c_str(), "missing %u %c", &code, &tail) == 1) {
            font->missing = code <= 0x10ffff ? code : 0;
        }
    }
    if (!any) {
        font_cells_reset(font);
        return false;
    }
    auto by_code = [](const FontGlyph &a, const FontGlyph &b) { return a.code < b.code; };
    std::stable_sort(font->glyphs.begin(), font->glyphs.end(), by_code);
    // A code given twice keeps its first cell.
    font->glyphs.erase(std::unique(font->glyphs.begin(), font->glyphs.end(),
                                   [](const FontGlyph &a, const FontGlyph &b) { return a.code == b.code; }),
                       font->glyphs.end());
    std::stable_sort(font->kerning.begin(), font->kerning.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    return true;
}

namespace
{

const float *glyph_of(const FontCells &font, uint32_t code, float *width)
{
    if (code < 256) {
        *width = font.width[code];
        return font.rect[code][2] > font.rect[code][0] ? font.rect[code] : nullptr;
    }
    auto it = std::lower_bound(font.glyphs.begin(), font.glyphs.end(), code,
                               [](const FontGlyph &g, uint32_t c) { return g.code < c; });
    if (it == font.glyphs.end() || it->code != code) {
        *width = MISSING_GLYPH_WIDTH;
        return nullptr;
    }
    *width = it->width;
    return it->rect;
}

} // namespace

float font_advance(const FontCells &font, uint32_t code, const float **rect)
{
    float width;
    *rect = glyph_of(font, code, &width);
    // The blank is a blank; anything else the font lacks shows its box.
    if (!*rect && code != ' ' && font.missing && font.missing != code)
        *rect = glyph_of(font, font.missing, &width);
    return width;
}

float font_kerning(const FontCells &font, uint32_t previous, uint32_t code)
{
    if (!previous || font.kerning.empty())
        return 0;
    uint64_t pair = (uint64_t)previous << 32 | code;
    auto it = std::lower_bound(font.kerning.begin(), font.kerning.end(), pair,
                               [](const auto &k, uint64_t p) { return k.first < p; });
    return it != font.kerning.end() && it->first == pair ? it->second : 0;
}

bool font_pen_move(const FontCells &font, uint32_t previous, uint32_t code, float *x, float *y, const float **rect)
{
    *rect = nullptr;
    switch (code) {
    case '\n':
        *x = 0;
        *y -= 1;
        return true;
    case '\r':
        *x = 0;
        return true;
    case '\t': {
        float tab = 8 * font.width[(unsigned char)' '];
        if (tab > 0)
            *x = (float)((int)(*x / tab) + 1) * tab;
        return false;
    }
    default:
        *x += font_kerning(font, previous, code);
        *x += font_advance(font, code, rect);
        return false;
    }
}

float font_text_width(const FontCells &font, const char *text)
{
    float x = 0, y = 0;
    uint32_t previous = 0;
    const float *rect;
    while (uint32_t c = utf8_next(&text))
        previous = font_pen_move(font, previous, c, &x, &y, &rect) ? 0 : c;
    return x;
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

bool font_cells_load_text(FontCells *font, Image *picture)
{
    std::string table;
    if (GameFile *f = gf_open("@font.glyphs", "rb")) {
        // A table is a few hundred kilobytes at most.
        char buffer[4096];
        size_t n;
        while ((n = gf_read(f, buffer, sizeof buffer)) > 0 && table.size() < (1u << 22))
            table.append(buffer, n);
        gf_close(f);
    }
    if (picture->channels == 4 && font_cells_read_table(font, table, picture->width, picture->height))
        return true;
    // A font picture of one row of printable ASCII, as older data had.
    font_cells_layout(font, picture, font_printable_characters());
    return false;
}
