// The palette for red-green colour blindness keeps its meanings apart as
// people with protanopia and deuteranopia see it (Viénot, Brettel and
// Mollon's simulation in linear RGB); the standard palette's green and red
// do not, which is why it exists.
#include "render/palette.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

struct Linear {
    double r, g, b;
};

double linear(float c)
{
    return c <= 0.04045f ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// A colour as a viewer lacking one kind of cone sees it.
Linear seen(const double m[3][3], const Rgb &c)
{
    double l[3] = {linear(c.r), linear(c.g), linear(c.b)};
    double o[3];
    for (int i = 0; i < 3; ++i)
        o[i] = m[i][0] * l[0] + m[i][1] * l[1] + m[i][2] * l[2];
    return {o[0], o[1], o[2]};
}

double distance(const Linear &a, const Linear &b)
{
    return std::sqrt((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b));
}

const double normal[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
const double protanopia[3][3] = {{0.11238, 0.88762, 0}, {0.11238, 0.88762, 0}, {0.00401, -0.00401, 1}};
const double deuteranopia[3][3] = {{0.29275, 0.70725, 0}, {0.29275, 0.70725, 0}, {-0.02234, 0.02234, 1}};

// How much of a pair's difference a viewer keeps, against normal vision.
double kept(const double m[3][3], const Rgb &a, const Rgb &b)
{
    return distance(seen(m, a), seen(m, b)) / distance(seen(normal, a), seen(normal, b));
}

TEST(Palette, GainsAndLossesStayApartForRedGreenColourBlindness)
{
    const Palette &safe = palette(true), &standard = palette(false);
    const Rgb white = {1, 1, 1};
    static const struct {
        const char *viewer;
        const double (*m)[3];
    } viewers[] = {{"protanopia", protanopia}, {"deuteranopia", deuteranopia}};
    for (const auto &v : viewers) {
        EXPECT_GT(kept(v.m, safe.gain, safe.loss), 0.7) << v.viewer;
        EXPECT_GT(distance(seen(v.m, safe.leader), seen(v.m, white)), 0.5) << v.viewer << ": the leader among white";
        // Slow and fast at the two ends of the speed line.
        EXPECT_GT(kept(v.m, speed_colour(0, true), speed_colour(1, true)), 0.7) << v.viewer;
    }
    // The standard green and red lose most of their difference.
    EXPECT_LT(kept(deuteranopia, standard.gain, standard.loss), 0.5);
}

} // namespace
