// The text font's glyph table, read for a small picture, and text measured
// with it: every glyph and kerning pair found is looked up.
#include "fuzz_target.h"

#include "files/font_cells.h"
#include "platform/utf8.h"

#include <string>

FUZZ_TARGET(font_glyphs)
{
    std::string table((const char *)data, size);
    FontCells font;
    font_cells_read_table(&font, table, 64, 32);
    // The table's own bytes as text to measure: any UTF-8, broken or not.
    const char *at = table.c_str();
    uint32_t previous = 0;
    float width = 0;
    while (uint32_t c = utf8_next(&at)) {
        const float *rect;
        width += font_kerning(font, previous, c) + font_advance(font, c, &rect);
        previous = c;
    }
    (void)width;
}
