// The two palettes.
#include "render/palette.h"

#include <algorithm>

namespace
{

const Palette standard = {{0.3f, 0.85f, 0.4f}, {0.95f, 0.3f, 0.25f}, {0, 1, 0}};
// Blue and orange stay apart for every kind of red-green colour blindness;
// the leader's orange stands out from the white of the other riders.
const Palette colour_safe_palette = {{0.25f, 0.55f, 1.0f}, {1.0f, 0.6f, 0.1f}, {1.0f, 0.6f, 0.1f}};

Rgb blend(const Rgb *stops, int count, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    float at = t * (float)(count - 1);
    int i = std::min((int)at, count - 2);
    float f = at - (float)i;
    return {stops[i].r + (stops[i + 1].r - stops[i].r) * f, stops[i].g + (stops[i + 1].g - stops[i].g) * f,
            stops[i].b + (stops[i + 1].b - stops[i].b) * f};
}

} // namespace

const Palette &palette(bool colour_safe)
{
    return colour_safe ? colour_safe_palette : standard;
}

Rgb speed_colour(float t, bool colour_safe)
{
    static const Rgb rainbow[] = {{0.2f, 0.4f, 1.0f}, {0.2f, 0.85f, 0.5f}, {1.0f, 0.85f, 0.2f}, {1.0f, 0.25f, 0.15f}};
    static const Rgb blue_yellow[] = {{0.15f, 0.35f, 0.95f}, {0.6f, 0.6f, 0.65f}, {1.0f, 0.9f, 0.15f}};
    return colour_safe ? blend(blue_yellow, 3, t) : blend(rainbow, 4, t);
}
