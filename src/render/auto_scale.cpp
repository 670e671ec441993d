#include "render/auto_scale.h"

#include <algorithm>
#include <cmath>

namespace
{

// A new scale is measured for this long before the next change.
const double settle_seconds = 0.25;
// With frames no faster than the target (a display's refresh holds them)
// the scale tries a step up after this long.
const double probe_seconds = 4;
const double longest_hold = 64;

void change(AutoScale *a, float scale, double now)
{
    a->scale = scale;
    a->changed_at = now;
}

} // namespace

float render_scale_snap(float scale)
{
    if (!(scale > min_render_scale))
        return min_render_scale;
    if (scale >= 1)
        return 1;
    return std::round(scale / render_scale_step) * render_scale_step;
}

void auto_scale_start(AutoScale *a, int hz)
{
    *a = AutoScale();
    a->target = 1.0 / (hz > 0 ? hz : 60);
}

float auto_scale_frame(AutoScale *a, double frame_seconds, double now)
{
    // A hitch (a track loading, the window moved) counts as a slow frame,
    // not as a hundred.
    double t = std::clamp(frame_seconds, 0.0, 0.25);
    if (a->smoothed > 0)
        t = std::min(t, 4 * a->smoothed);
    a->smoothed = a->smoothed > 0 ? a->smoothed + 0.15 * (t - a->smoothed) : t;
    if (now - a->changed_at < settle_seconds)
        return a->scale;
    if (now >= a->ceiling_until)
        a->ceiling = 1;
    if (a->smoothed > a->target * 1.02) {
        if (a->scale <= min_render_scale)
            return a->scale;
        // The pixels shaded go with the square of the scale; the rest of a
        // frame does not shrink with it, so the step falls a little short
        // and the next one makes up the rest.
        float fit = a->scale * (float)std::sqrt(a->target * 0.95 / a->smoothed);
        float lower = std::floor(fit / render_scale_step + 1e-3f) * render_scale_step;
        lower = std::max(min_render_scale, std::min(lower, a->scale - render_scale_step));
        // A scale tried and found too slow waits longer each time.
        if (now - a->changed_at < probe_seconds && a->ceiling_until > 0) {
            a->hold = std::min(a->hold * 2, longest_hold);
        }
        a->ceiling = a->scale - render_scale_step;
        a->ceiling_until = now + a->hold;
        change(a, render_scale_snap(lower), now);
        return a->scale;
    }
    if (a->scale >= std::min(1.0f, a->ceiling) - 1e-4f)
        return a->scale;
    bool spare = a->smoothed < a->target * 0.88;
    bool held = a->capped && a->smoothed < a->target * 1.02 && now - a->changed_at >= probe_seconds;
    if (spare || held)
        change(a, render_scale_snap(a->scale + render_scale_step), now);
    return a->scale;
}
