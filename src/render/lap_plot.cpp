// The lap analysis picture.
#include "render/lap_plot.h"

#include "render/palette.h"

#include "platform/language.h"
#include "platform/tick_math.h"
#include "race/timing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{

// Colour parts run from 0 to 1. The panel colour also stripes the split table, and the grid colour
// also draws the reference's line on the map.
const Rgb background = {0.07f, 0.08f, 0.09f}, panel = {0.11f, 0.12f, 0.14f}, grid = {0.22f, 0.24f, 0.27f},
          ink = {0.92f, 0.92f, 0.9f}, faint = {0.6f, 0.62f, 0.65f}, lap_colour = {1.0f, 0.62f, 0.15f},
          reference_colour = {0.45f, 0.7f, 1.0f}, air = {0.35f, 0.55f, 0.9f};
// Metres in a foot: distances in the telemetry are in feet and are multiplied by this only for
// display.
const float metres = 0.3048f;

// Edges in pixels with y growing downwards, so values plotted in a box are measured up from its
// bottom.
struct Box {
    float left, top, right, bottom;
    float width() const { return right - left; }
    float height() const { return bottom - top; }
};

// Where each part of the picture goes.
struct Layout {
    // Picture height over 1000; most margins and text sizes in lap_plot are multiplied by it.
    float scale;
    Box speed, difference, controls, map, splits;
};

// Heights follow the picture's height alone, while the split between traces and map sits at 66% of
// its width. At 960 x 600 the scale is 0.6, so the speed box runs from x = 72 to 615.6 and from y
// = 48 to 300. Both lap_plot and lap_plot_cursor take their boxes from here, which keeps the
// cursor on the drawn traces.
Layout layout_of(int width, int height)
{
    float w = (float)width, h = (float)height, s = h / 1000, split = w * 0.66f;
    Layout l;
    l.scale = s;
    l.speed = {120 * s, 80 * s, split - 30 * s, 500 * s};
    // The three trace boxes share their left and right edges, so one x means the same fraction of
    // the lap in each and a single cursor line can cross them all.
    l.difference = {l.speed.left, 525 * s, l.speed.right, 720 * s};
    l.controls = {l.speed.left, 745 * s, l.speed.right, 900 * s};
    l.map = {split + 10 * s, 80 * s, w - 24 * s, 520 * s};
    l.splits = {split + 20 * s, 545 * s, w - 24 * s, h - 20 * s};
    return l;
}

// The map's frame: both laps' lines fitted into its box.
struct MapFrame {
    // The smallest x and z of both laps land on the pixel (ox, oz); larger z goes down the
    // picture.
    float x0 = 0, z0 = 0, scale = 0, ox = 0, oz = 0;
    // Stays false when there is nothing to fit; at() must not be used then.
    bool valid = false;
    void at(const TelemetrySample &s, float *x, float *y) const
    {
        *x = ox + (s.x - x0) * scale;
        *y = oz + (s.z - z0) * scale;
    }
};

// Fits both laps with one scale for x and z, so the track keeps its shape, and centres them in the
// box.
MapFrame map_frame(const Box &b, const LapTelemetry &lap, const LapTelemetry &reference)
{
    MapFrame f;
    float x1 = -1e9f, z1 = -1e9f;
    f.x0 = f.z0 = 1e9f;
    for (const LapTelemetry *l : {&lap, &reference})
        for (const TelemetrySample &s : l->samples) {
            f.x0 = std::min(f.x0, s.x), x1 = std::max(x1, s.x);
            f.z0 = std::min(f.z0, s.z), z1 = std::max(z1, s.z);
        }
    // Without samples the limits are still crossed over, and a single spot or a line straight
    // along one axis has no extent. Returning here keeps the divisions below from dividing by
    // zero.
    if (x1 <= f.x0 || z1 <= f.z0)
        return f;
    // The tighter direction decides. With 370 x 250 pixels free and a track of 1000 x 500, the
    // scales are 0.37 and 0.5, and 0.37 is taken.
    f.scale = std::min((b.width() - 30) / (x1 - f.x0), (b.height() - 50) / (z1 - f.z0));
    f.ox = b.left + (b.width() - (x1 - f.x0) * f.scale) / 2;
    // Of the 50 pixels held back in height, 36 lie above the lines to leave room for the caption.
    f.oz = b.top + 36 + (b.height() - 50 - (z1 - f.z0) * f.scale) / 2;
    f.valid = true;
    return f;
}

// A nice step for axis labels: 1, 2 or 5 times a power of ten.
float axis_step(float range, int wanted)
{
    // Rounds the step up, so the range holds about the wanted number of steps or fewer. A range of
    // 108 with 5 wanted gives 21.6 raw and a power of 10; 10 and 20 are too small, so the step is
    // 50.
    float raw = range / (float)std::max(wanted, 1);
    // The lower bound keeps the logarithm finite for a range of zero.
    float power = std::pow(10.0f, std::floor(std::log10(std::max(raw, 1e-6f))));
    for (float m : {1.0f, 2.0f, 5.0f, 10.0f})
        if (m * power >= raw)
            return m * power;
    // Reached only if rounding leaves ten times the power just below the raw step.
    return 10 * power;
}

// The lap's values drawn against x = its fraction of the lap.
void trace(Canvas *c, const Box &b, const LapTelemetry &lap, float lo, float hi, const std::vector<float> &values,
           Rgb colour, float width)
{
    // The last point drawn to, not the last sample looked at.
    float px = 0, py = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        // values[i] belongs to lap.samples[i], so there may be no more values than samples. A lap
        // without length puts every point at the left edge.
        float f = lap.length > 0 ? lap.samples[i].distance / lap.length : 0;
        // Needs hi above lo; the callers ensure it by giving their ranges a minimum.
        float x = b.left + f * b.width(), y = b.bottom - (values[i] - lo) / (hi - lo) * b.height();
        y = std::clamp(y, b.top, b.bottom);
        // A skipped sample leaves px and py alone, so small moves add up until they are worth a
        // line. The last sample is exempt, so the trace reaches its end.
        if (i > 0 && std::fabs(x - px) + std::fabs(y - py) < 0.6f && i + 1 < values.size())
            continue; // below a pixel's move: the next sample draws on
        if (i > 0)
            canvas_line(c, px, py, x, y, width, colour);
        px = x, py = y;
    }
}

void axis_labels(Canvas *c, const CanvasFont &font, const Box &b, float lo, float hi, float step, const char *unit,
                 bool lines)
{
    // Starts at the first multiple of the step inside the range: from -0.115 in steps of 0.1 the
    // labels are -0.1, 0 and 0.1. The small tolerance keeps the top label when repeated adding
    // drifts past hi.
    for (float v = std::ceil(lo / step) * step; v <= hi + 1e-3f; v += step) {
        float y = b.bottom - (v - lo) / (hi - lo) * b.height();
        if (lines)
            canvas_line(c, b.left, y, b.right, y, 1, grid);
        char text[32];
        snprintf(text, sizeof text, step < 1 ? "%.1f%s" : "%.0f%s", (double)v, unit);
        // Subtracting the text's width lines the labels up on the right, 8 pixels outside the box.
        canvas_text(c, font, b.left - 8 - canvas_text_width(font, 15, text), y - 8, 15, faint, text);
    }
}

// Bands along the lap where a condition holds.
void bands(Canvas *c, const Box &b, const LapTelemetry &lap, Rgb colour, float alpha,
           bool (*holds)(const TelemetrySample &), float (*amount)(const TelemetrySample &))
{
    // A sample's state is taken to last until the next sample, so the last one only closes the
    // band before it.
    for (size_t i = 0; i + 1 < lap.samples.size(); ++i) {
        const TelemetrySample &s = lap.samples[i];
        if (!holds(s))
            continue;
        float x0 = b.left + s.distance / lap.length * b.width();
        float x1 = b.left + lap.samples[i + 1].distance / lap.length * b.width();
        // At least half a pixel wide, so a short stretch does not vanish. The amount, where given,
        // scales the opacity.
        canvas_fill(c, x0, b.top, std::max(x1, x0 + 0.5f), b.bottom, colour, alpha * (amount ? amount(s) : 1));
    }
}

void speed_panel(Canvas *c, const CanvasFont &font, const Box &b, const LapTelemetry &lap,
                 const LapTelemetry &reference)
{
    canvas_fill(c, b.left, b.top, b.right, b.bottom, panel);
    // The shading comes first so that the grid and both traces stay readable on top of it.
    bands(
        c, b, lap, air, 0.25f, [](const TelemetrySample &s) { return s.airborne; }, nullptr);
    // Both laps share one axis, with 8% of headroom above the faster one.
    float hi = speed_kmh(std::max(lap.top_speed, reference.top_speed)) * 1.08f;
    // A floor of 20 km/h keeps the range above zero even if neither lap moved.
    hi = std::max(hi, 20.0f);
    axis_labels(c, font, b, 0, hi, axis_step(hi, 5), "", true);
    // The reference is drawn at its own fractions of the lap.
    std::vector<float> ref_values, values;
    for (const TelemetrySample &s : reference.samples)
        ref_values.push_back(speed_kmh(s.speed));
    for (const TelemetrySample &s : lap.samples)
        values.push_back(speed_kmh(s.speed));
    // The reference goes first and thinner, leaving the lap's own line on top where they meet.
    trace(c, b, reference, 0, hi, ref_values, reference_colour, 2);
    trace(c, b, lap, 0, hi, values, lap_colour, 2.5f);
    canvas_text(c, font, b.left + 8, b.top + 6, 17, faint, _("Speed (km/h); in the air shaded"));
}

void difference_panel(Canvas *c, const CanvasFont &font, const Box &b, const LapTelemetry &lap,
                      const std::vector<float> &difference)
{
    canvas_fill(c, b.left, b.top, b.right, b.bottom, panel);
    // Starting at 0.1 s gives two equal laps a usable axis and keeps tiny differences from filling
    // the panel.
    float extent = 0.1f;
    for (float d : difference)
        extent = std::max(extent, std::fabs(d));
    extent *= 1.15f;
    // The range is the same on both sides, which puts zero at half the height, where the heavier
    // line is drawn.
    axis_labels(c, font, b, -extent, extent, axis_step(2 * extent, 4), "", true);
    float zero = b.top + b.height() / 2;
    canvas_line(c, b.left, zero, b.right, zero, 1.5f, faint);
    trace(c, b, lap, -extent, extent, difference, ink, 2);
    char text[64];
    snprintf(text, sizeof text, _("Time difference (s): %+.3f at the line; above is behind"),
             difference.empty() ? 0.0 : (double)difference.back());
    canvas_text(c, font, b.left + 8, b.top + 6, 17, faint, text);
}

void control_bands(Canvas *c, const CanvasFont &font, const Box &b, const LapTelemetry &lap,
                   const LapTelemetry &reference, const Palette &colours)
{
    const char *names[] = {_("Throttle"), _("Brake"), _("Throttle (ref.)"), _("Brake (ref.)")};
    float row = b.height() / 4;
    // Rows 0 and 1 are the lap, 2 and 3 the reference; even rows show throttle, with opacity
    // following its amount, and odd rows show braking as simply on or off.
    for (int r = 0; r < 4; ++r) {
        // One pixel off the top and bottom leaves a gap of two between rows.
        Box band = {b.left, b.top + (float)r * row + 1, b.right, b.top + (float)(r + 1) * row - 1};
        canvas_fill(c, band.left, band.top, band.right, band.bottom, panel);
        const LapTelemetry &l = r < 2 ? lap : reference;
        // The reference's bands at its own fractions of the lap.
        if (r % 2 == 0)
            bands(
                c, band, l, colours.gain, 1, [](const TelemetrySample &s) { return s.throttle > 0.02f; },
                [](const TelemetrySample &s) { return s.throttle; });
        else
            bands(
                c, band, l, colours.loss, 0.9f, [](const TelemetrySample &s) { return s.braking; }, nullptr);
        canvas_text(c, font, b.left - 8 - canvas_text_width(font, 14, names[r]), band.top + (row - 16) / 2, 14, faint,
                    names[r]);
    }
}

void map_panel(Canvas *c, const CanvasFont &font, const Box &b, const LapTelemetry &lap, const LapTelemetry &reference,
               bool colour_safe)
{
    canvas_fill(c, b.left, b.top, b.right, b.bottom, panel);
    MapFrame frame = map_frame(b, lap, reference);
    if (!frame.valid)
        return;
    auto at = [&](const TelemetrySample &s, float *x, float *y) { frame.at(s, x, y); };
    float px, py, x, y;
    // Every second sample is enough for the map. This wide, dim line goes under the lap's narrower
    // coloured one.
    for (size_t i = 0; i < reference.samples.size(); i += 2) {
        at(reference.samples[i], &x, &y);
        if (i > 0)
            canvas_line(c, px, py, x, y, 5, grid);
        px = x, py = y;
    }
    // Colours from the lap's slowest to its fastest.
    float slowest = lap.top_speed;
    for (const TelemetrySample &s : lap.samples)
        slowest = std::min(slowest, s.speed);
    // At least 1, so a lap at constant speed gets the slow colour throughout instead of a division
    // by zero.
    float range = std::max(lap.top_speed - slowest, 1.0f);
    for (size_t i = 0; i < lap.samples.size(); i += 2) {
        at(lap.samples[i], &x, &y);
        if (i > 0)
            canvas_line(c, px, py, x, y, 3, speed_colour((lap.samples[i].speed - slowest) / range, colour_safe));
        px = x, py = y;
    }
    // A square marks where the lap starts.
    if (!lap.samples.empty()) {
        at(lap.samples.front(), &x, &y);
        canvas_fill(c, x - 5, y - 5, x + 5, y + 5, ink);
    }
    canvas_text(c, font, b.left + 8, b.top + 6, 17, faint,
                colour_safe ? _("The line by speed: blue slow, yellow fast")
                            : _("The line by speed: blue slow, red fast"));
}

void splits_panel(Canvas *c, const CanvasFont &font, const Box &b, const LapTelemetry &lap,
                  const LapTelemetry &reference, const Palette &colours)
{
    // One table, or two side by side when the gates are many.
    size_t count = std::max(lap.splits.size(), reference.splits.size());
    // The total takes a row too, so 22 gates or more make two tables.
    int groups = count + 1 > 22 ? 2 : 1;
    // Divides rounding up: 25 gates and the total are 26 rows, 13 in each table.
    size_t per_group = (count + 1 + (size_t)groups - 1) / (size_t)groups;
    float group_width = b.width() / (float)groups;
    // Rows shrink from 24 pixels to fit below the 26 kept for the headings, and the text shrinks
    // with them.
    float row = std::min(24.0f, (b.height() - 26) / (float)std::max<size_t>(per_group, 1));
    float size = std::min(17.0f, row - 3);
    const float columns[] = {0, 0.2f, 0.46f, 0.72f};
    const char *headings[] = {_("Gate"), _("Lap"), _("Ref."), _("Gain")};
    for (int g = 0; g < groups; ++g)
        for (int k = 0; k < 4; ++k)
            canvas_text(c, font, b.left + (float)g * group_width + columns[k] * group_width, b.top, 17, faint,
                        headings[k]);
    int lap_sum = 0, ref_sum = 0;
    // The extra turn at i == count writes the total, which works because the sums are complete by
    // then.
    for (size_t i = 0; i <= count; ++i) {
        bool total = i == count;
        // With 13 rows a table, i = 14 lands in the second table on its row 1.
        float left = b.left + (float)(i / per_group) * group_width, y = b.top + 26 + (float)(i % per_group) * row;
        // A lap with fewer splits than the other counts 0 for the rest.
        int mine = total ? lap_sum : i < lap.splits.size() ? lap.splits[i] : 0;
        int theirs = total ? ref_sum : i < reference.splits.size() ? reference.splits[i] : 0;
        lap_sum += total ? 0 : mine, ref_sum += total ? 0 : theirs;
        int delta = theirs - mine; // positive: the lap gained
        if (!total && i % 2)
            canvas_fill(c, left - 4, y - 2, left + group_width - 8, y + row - 2, panel);
        char gate[16], a[24], r[24], g[24];
        if (total)
            snprintf(gate, sizeof gate, "%s", _("Lap"));
        else
            snprintf(gate, sizeof gate, "%zu", i + 1);
        snprintf(a, sizeof a, "%.3f", (double)mine / TICKS_PER_SECOND);
        snprintf(r, sizeof r, "%.3f", (double)theirs / TICKS_PER_SECOND);
        snprintf(g, sizeof g, "%+.3f", (double)delta / TICKS_PER_SECOND);
        // An equal time keeps the plain text colour.
        Rgb colour = delta > 0 ? colours.gain : delta < 0 ? colours.loss : ink;
        const char *cells[] = {gate, a, r, g};
        for (int k = 0; k < 4; ++k)
            canvas_text(c, font, left + columns[k] * group_width, y, size, k == 3 ? colour : ink, cells[k]);
    }
}

} // namespace

void lap_plot(Canvas *c, int width, int height, const CanvasFont &font, const LapTelemetry &lap,
              const LapTelemetry &reference, const LapPlotLabels &labels, float cursor)
{
    // lap_plot_cursor raises the size to the same minimum; change both together or the cursor
    // leaves the traces.
    width = std::max(width, 960), height = std::max(height, 600);
    canvas_create(c, width, height, background);
    Layout l = layout_of(width, height);
    float w = (float)width, h = (float)height, s = l.scale;
    (void)w, (void)h;
    std::vector<float> difference = lap_time_difference(lap, reference);

    std::string title = labels.title + ": " + labels.lap + " " + lap_time_text(lap.ticks()) + " " + _("against") + " " +
                        labels.reference + " " + lap_time_text(reference.ticks());
    const Palette &colours = palette(labels.colour_safe);
    canvas_text(c, font, 24 * s, 18 * s, 30 * s, ink, title.c_str());
    const Box &speed = l.speed, &diff = l.difference, &controls = l.controls;
    speed_panel(c, font, speed, lap, reference);
    difference_panel(c, font, diff, lap, difference);
    control_bands(c, font, controls, lap, reference, colours);
    // The distance along the lap under the panels.
    float length = lap.length * metres, step = axis_step(length, 8);
    // Marks are spaced in whole steps of metres but placed by their share of the lap, which
    // matches the traces above.
    for (float d = 0; d <= length + 1e-3f; d += step) {
        float x = speed.left + d / length * speed.width();
        char text[32];
        snprintf(text, sizeof text, "%.0f", (double)d);
        canvas_line(c, x, controls.bottom + 2, x, controls.bottom + 8, 1, faint);
        canvas_text(c, font, x - canvas_text_width(font, 15 * s, text) / 2, controls.bottom + 10, 15 * s, faint, text);
    }
    canvas_text(c, font, speed.right - canvas_text_width(font, 16 * s, _("distance along the lap (m)")),
                controls.bottom + 32 * s, 16 * s, faint, _("distance along the lap (m)"));
    // The key.
    float ky = controls.bottom + 32 * s;
    canvas_line(c, speed.left, ky + 9 * s, speed.left + 30 * s, ky + 9 * s, 3, lap_colour);
    // The result of canvas_text is added as the label's width, so the reference's key starts clear
    // of a long lap name.
    float kx = speed.left + 38 * s + canvas_text(c, font, speed.left + 38 * s, ky, 16 * s, ink, labels.lap.c_str());
    canvas_line(c, kx + 20 * s, ky + 9 * s, kx + 50 * s, ky + 9 * s, 3, reference_colour);
    canvas_text(c, font, kx + 58 * s, ky, 16 * s, ink, labels.reference.c_str());

    map_panel(c, font, l.map, lap, reference, labels.colour_safe);
    splits_panel(c, font, l.splits, lap, reference, colours);

    // Drawn last, over the finished panels.
    if (cursor >= 0 && !lap.samples.empty()) {
        LapPlotCursor at = lap_plot_cursor(lap, reference, cursor, width, height);
        canvas_line(c, at.x, at.top, at.x, at.bottom, 1.5f, ink, 0.8f);
        canvas_line(c, at.map_x, at.map_y, at.map_x, at.map_y, 14, ink);
        canvas_text(c, font, speed.left, 52 * s, 18 * s, ink, at.text.c_str());
    }
}

LapPlotCursor lap_plot_cursor(const LapTelemetry &lap, const LapTelemetry &reference, float cursor, int width,
                              int height)
{
    LapPlotCursor out;
    if (lap.samples.empty())
        return out;
    Layout l = layout_of(std::max(width, 960), std::max(height, 600));
    // The cursor picks a sample by its index, rounding down: 0.5 of 101 samples is sample 50. The
    // drawn position then comes from that sample's distance.
    size_t i =
        std::min(lap.samples.size() - 1, (size_t)(std::clamp(cursor, 0.0f, 1.0f) * (float)(lap.samples.size() - 1)));
    const TelemetrySample &a = lap.samples[i];
    float fraction = lap.length > 0 ? a.distance / lap.length : 0;
    out.x = l.speed.left + fraction * l.speed.width();
    out.top = l.speed.top, out.bottom = l.controls.bottom;
    MapFrame frame = map_frame(l.map, lap, reference);
    if (frame.valid)
        frame.at(a, &out.map_x, &out.map_y);
    // Ends as the last reference sample at or before the same fraction of its own lap; if there is
    // none, the text shows zeros for the reference.
    const TelemetrySample *r = nullptr;
    for (const TelemetrySample &t : reference.samples)
        if (reference.length > 0 && t.distance / reference.length <= fraction)
            r = &t;
    // Positive means the lap is behind: 30.0 s against 29.8 s gives +0.200. The gain column of the
    // splits has the opposite sign.
    float difference = (float)(a.tick - lap.start_tick) / TICKS_PER_SECOND - lap_time_at(reference, fraction);
    char text[200];
    snprintf(text, sizeof text, "%.0f m: %.0f km/h, gear %d, %.0f rpm%s%s | reference %.0f km/h, gear %d | %+.3f s",
             (double)(a.distance * metres), (double)speed_kmh(a.speed), a.gear, (double)a.rpm,
             a.airborne ? ", in the air" : "", a.braking ? ", braking" : "", r ? (double)speed_kmh(r->speed) : 0.0,
             r ? r->gear : 0, (double)difference);
    out.text = text;
    return out;
}
