// Font pictures: a grid of glyph cells divided by lines of one separator
// colour (the colour of its top-left pixel). Where each character's cell
// is and how far it moves the pen; shared by the screen text and the
// pictures drawn without a window.
#pragma once

struct Image;

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Width of a character the font does not hold (the blank among them).
constexpr float MISSING_GLYPH_WIDTH = 0.6666667f;

// A glyph past Latin-1: its code point, cell and advance.
struct FontGlyph {
    uint32_t code;
    float rect[4];
    float width;
};

struct FontCells {
    float rect[256][4];            // Latin-1: left, top, right, bottom as fractions of the picture
    float width[256];              // advance in units of the glyph height
    std::vector<FontGlyph> glyphs; // code points 256 and up, sorted
    // Kerning pairs (first << 32 | second), sorted, with the change of
    // advance between them in units of the glyph height.
    std::vector<std::pair<uint64_t, float>> kerning;
    uint32_t missing = 0; // what a character without a glyph shows (a box); 0: a blank
};

// Every character missing.
void font_cells_reset(FontCells *font);

// Gives the characters the picture's cells, left to right and then row by
// row, and makes every separator pixel fully transparent. The picture is
// RGBA, one level.
void font_cells_layout(FontCells *font, Image *image, const char *characters);

// Reads a glyph table (the "@font.glyphs" beside "@font.png") for a picture
// of the given size: lines "g CODE LEFT TOP RIGHT BOTTOM" (the cell in
// pixels; the advance is its width against its height), "k FIRST SECOND
// AMOUNT" (kerning in units of the glyph height) and "missing CODE". False,
// with every character missing, when it is not such a table.
bool font_cells_read_table(FontCells *font, const std::string &table, int picture_width, int picture_height);

// A character's cell (null: drawn as a blank) and how far it moves the
// pen. A character without a glyph shows the font's missing-glyph box.
float font_advance(const FontCells &font, uint32_t code, const float **rect);

// How far the pen moves between two characters besides their advances
// (0 after `previous` 0, the start of a line).
float font_kerning(const FontCells &font, uint32_t previous, uint32_t code);

// Moves the pen (x along a line, y down the lines, in glyph heights) over
// character `code` after `previous`: a line break returns true; `rect` is
// set to the cell drawn, null for none.
bool font_pen_move(const FontCells &font, uint32_t previous, uint32_t code, float *x, float *y, const float **rect);

// How far a UTF-8 text moves the pen, in glyph heights (to the end of its
// last line).
float font_text_width(const FontCells &font, const char *text);

// The text font's cells for its picture: from its glyph table, else (older
// data) the picture laid out as one row of printable ASCII. False when the
// table was not there.
bool font_cells_load_text(FontCells *font, Image *picture);

// The printable ASCII characters in the order the game's text font holds
// them ('!' to '~').
const char *font_printable_characters();
