// Flat textured quads drawn from an array in one call: text, pictures and
// the scaled scene go to GL without a call for every corner.
#pragma once

// Draws `quads` quads of four corners each, every corner four floats: x and
// y on the current plane (z = 0), then s and t of the bound texture. The
// current colour, texture and blending apply; the client arrays are left as
// they were.
void draw_textured_quads(const float *corners, int quads);
