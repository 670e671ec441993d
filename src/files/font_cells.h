// Font pictures: a grid of glyph cells divided by lines of one separator
// colour (the colour of its top-left pixel). Where each character's cell
// is and how far it moves the pen; shared by the screen text and the
// pictures drawn without a window.
#pragma once

struct Image;

// Width of a character the font does not hold (the blank among them).
constexpr float MISSING_GLYPH_WIDTH = 0.6666667f;

struct FontCells {
    float rect[256][4]; // left, top, right, bottom as fractions of the picture
    float width[256];   // advance in units of the glyph height
};

// Every character missing.
void font_cells_reset(FontCells *font);

// Gives the characters the picture's cells, left to right and then row by
// row, and makes every separator pixel fully transparent. The picture is
// RGBA, one level.
void font_cells_layout(FontCells *font, Image *image, const char *characters);

// The printable ASCII characters in the order the game's text font holds
// them ('!' to '~').
const char *font_printable_characters();
