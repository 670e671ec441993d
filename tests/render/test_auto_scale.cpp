// The render scale under Auto: it falls to what holds the frame rate,
// settles there rather than pumping, never goes below half, rises again
// when frames have time to spare, and the steps snap to 5 %.
#include "render/auto_scale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{

// A frame whose time is `fixed` seconds plus `pixels` seconds at full size,
// shrinking with the square of the scale (the pixels a software renderer
// shades).
struct Machine {
    double fixed, pixels;
    double frame(float scale) const { return fixed + pixels * scale * scale; }
};

// Runs Auto for `seconds` on a machine; returns the scales of the last
// `tail` seconds.
std::vector<float> run(AutoScale *a, const Machine &m, double seconds, double tail, double *now)
{
    std::vector<float> seen;
    for (double end = *now + seconds; *now < end;) {
        double t = m.frame(a->scale);
        *now += t;
        float s = auto_scale_frame(a, t, *now);
        if (*now > end - tail)
            seen.push_back(s);
    }
    return seen;
}

TEST(AutoScale, SettlesWhereTheFrameRateHoldsWithoutPumping)
{
    const struct {
        Machine machine;
        float lowest, highest; // where it may settle
    } cases[] = {
        {{0.006, 0.020}, 0.6f, 0.75f}, // 38 fps at full size: settles around 0.7
        {{0.004, 0.010}, 1.0f, 1.0f},  // 71 fps at full size: stays there
        {{0.015, 0.040}, 0.5f, 0.5f},  // too slow even at half: half, no lower
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.machine.pixels);
        AutoScale a;
        auto_scale_start(&a, 60);
        double now = 0;
        run(&a, c.machine, 20, 0, &now);
        std::vector<float> last = run(&a, c.machine, 20, 20, &now);
        float lo = *std::min_element(last.begin(), last.end()), hi = *std::max_element(last.begin(), last.end());
        EXPECT_GE(lo, c.lowest - 1e-4f);
        EXPECT_LE(hi, c.highest + 1e-4f);
        // Settled: at most one step of movement over the last 20 seconds.
        EXPECT_LE(hi - lo, render_scale_step + 1e-4f);
        for (float s : last)
            EXPECT_NEAR(s, render_scale_snap(s), 1e-5f);
        // What it settles on holds the rate, unless half is all it has.
        if (c.lowest > min_render_scale) {
            EXPECT_LE(c.machine.frame(lo), a.target * 1.02);
        }
    }
}

TEST(AutoScale, RisesAgainWhenTheLoadGoesAndTakesAHitchInItsStride)
{
    AutoScale a;
    auto_scale_start(&a, 60);
    double now = 0;
    run(&a, {0.015, 0.040}, 10, 0, &now);
    EXPECT_FLOAT_EQ(a.scale, min_render_scale);
    run(&a, {0.003, 0.008}, 10, 0, &now);
    EXPECT_FLOAT_EQ(a.scale, 1.0f) << "a light scene goes back to full size";
    // One long frame (a track loading) is not a slow machine.
    now += 0.5;
    auto_scale_frame(&a, 0.5, now);
    run(&a, {0.003, 0.008}, 2, 0, &now);
    EXPECT_GE(a.scale, 0.9f);
}

// With v-sync a frame never shows time to spare: the scale climbs by trying
// a step now and then, and a step found too slow is tried ever more rarely.
TEST(AutoScale, UnderVsyncItClimbsByTryingAndTriesLessOften)
{
    AutoScale a;
    auto_scale_start(&a, 60);
    a.capped = true;
    a.scale = min_render_scale;
    const Machine m = {0.006, 0.020}; // fits at 70 %, not at 75 %
    double now = 0;
    int changes = 0;
    float last = a.scale;
    for (double end = 240; now < end;) {
        double t = std::max(a.target, m.frame(a.scale));
        now += t;
        float s = auto_scale_frame(&a, t, now);
        changes += s != last;
        last = s;
        if (now > 200) {
            EXPECT_GE(s, 0.65f - 1e-4f);
        }
    }
    // Four steps up, then tries of 75 % 4, 8, 16, 32 and then 64 seconds
    // apart: seven in four minutes, two changes each.
    EXPECT_LE(changes, 4 + 2 * 7);
}

TEST(AutoScale, TheTargetFollowsTheDisplay)
{
    AutoScale a;
    auto_scale_start(&a, 144);
    EXPECT_NEAR(a.target, 1.0 / 144, 1e-9);
    auto_scale_start(&a, 0);
    EXPECT_NEAR(a.target, 1.0 / 60, 1e-9) << "60 where the display's rate is unknown";
    EXPECT_FLOAT_EQ(render_scale_snap(0.2f), 0.5f);
    EXPECT_FLOAT_EQ(render_scale_snap(0.73f), 0.75f);
    EXPECT_FLOAT_EQ(render_scale_snap(1.3f), 1.0f);
}

} // namespace
