// The colours that carry meaning on the HUD and the lap analysis, in two
// palettes: the standard one, and one for red-green colour blindness that
// tells gains from losses by blue against orange and runs the speed line
// from blue to yellow.
#pragma once

#include "render/canvas.h"

struct Palette {
    Rgb gain, loss; // time gained and lost; throttle and brake
    Rgb leader;     // the race leader on the map (drawn larger, as a diamond, too)
};

const Palette &palette(bool colour_safe);

// The speed line's colour at a fraction of the lap's speed range (0 the
// slowest): blue through green and yellow to red, or blue through grey to
// yellow.
Rgb speed_colour(float t, bool colour_safe);
