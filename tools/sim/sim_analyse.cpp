/*
 * Loads a demo's telemetry, and a second demo's when the reference lap comes from there, then
 * picks one lap from each side and prints both with their time difference at the line. The same
 * pair of laps and the same difference feed the CSV, and the pair is drawn again as the plot. Bad
 * input returns 2 before a file is touched; a failed write returns 1. The CSV is written first, so
 * it can exist even when the plot fails.
 */
#include "sim_analyse.h"

#include "files/game_file.h"
#include "platform/tick_math.h"
#include "race/telemetry.h"
#include "race/timing.h"
#include "render/canvas.h"
#include "render/lap_plot.h"

#include <cstdio>
#include <cstring>

namespace
{

// The lap's slot indexes t.riders, so t must be the telemetry the lap was taken from. Length is
// kept in feet: 1000 ft prints as 304.8 m.
void describe(const char *what, const DemoTelemetry &t, const LapTelemetry &l)
{
    printf("%s: rider %d (#%s) lap %d %s, %.1f m, top speed %.1f km/h, %zu gates\n", what, l.slot,
           t.riders[(size_t)l.slot].number.c_str(), l.lap, lap_time_text(l.ticks()).c_str(),
           (double)(l.length * 0.3048f), (double)speed_kmh(l.top_speed), l.splits.size());
}

std::string lap_label(const DemoTelemetry &t, const LapTelemetry &l, bool fastest)
{
    const RiderTelemetry &r = t.riders[(size_t)l.slot];
    return "#" + r.number + " lap " + std::to_string(l.lap) + (fastest ? " (best)" : "");
}

} // namespace

// Splits at the last colon: "#22:3" gives rider "#22" and lap 3, "2:best" gives rider "2" and lap
// 0. The outputs may already be changed when it returns false, so use them only after true.
bool parse_lap_reference(const char *text, std::string *rider, int *lap)
{
    const char *colon = strrchr(text, ':');
    if (!colon || colon == text)
        return false;
    std::string name(text, (size_t)(colon - text)), rest = colon + 1;
    // A lone "#" does not count as a number and then fails the digits test below. After "#" other
    // characters than digits are accepted.
    bool number = name[0] == '#' && name.size() > 1;
    if (!number && name.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *rider = name;
    if (rest == "best") {
        *lap = 0;
        return true;
    }
    char extra;
    // The extra %c catches trailing text: "3" converts one item and passes, "3x" converts two and
    // fails. An empty lap converts nothing and fails too.
    return sscanf(rest.c_str(), "%d%c", lap, &extra) == 1 && *lap >= 0;
}

int run_analyse(const AnalyseOptions &o)
{
    if (o.plot.empty() && o.csv.empty()) {
        fprintf(stderr, "rutvale-sim: --analyse needs --plot FILE or --csv FILE\n");
        return 2;
    }
    DemoTelemetry t;
    std::string error;
    if (!telemetry_from_demo(o.demo, &t, &error)) {
        fprintf(stderr, "rutvale-sim: %s\n", error.c_str());
        return 2;
    }
    // The reference lap: of this demo, or of another one (a ghost's).
    DemoTelemetry other;
    if (!o.against_demo.empty() && !telemetry_from_demo(o.against_demo, &other, &error)) {
        fprintf(stderr, "rutvale-sim: %s\n", error.c_str());
        return 2;
    }
    const DemoTelemetry &rt = o.against_demo.empty() ? t : other;
    // Each lookup runs only if the one before it succeeded, so error still holds the first failure
    // when it is printed.
    int slot = telemetry_rider(t, o.rider, &error);
    const LapTelemetry *lap = slot >= 0 ? telemetry_lap(t, slot, o.lap, &error) : nullptr;
    std::string against = !o.against_rider.empty() ? o.against_rider : o.against_demo.empty() ? o.rider : "0";
    int against_slot = lap ? telemetry_rider(rt, against, &error) : -1;
    const LapTelemetry *reference =
        against_slot >= 0 ? telemetry_lap(rt, against_slot, o.against_lap, &error) : nullptr;
    if (!lap || !reference) {
        fprintf(stderr, "rutvale-sim: %s%s\n", lap && !o.against_demo.empty() ? "the reference demo: " : "",
                error.c_str());
        return 2;
    }
    // Lap 0 asks for the fastest. Its address is compared with the chosen lap's below, so a lap
    // picked by its number can also be marked "(best)".
    const LapTelemetry *fastest = telemetry_lap(t, slot, 0, &error);
    const LapTelemetry *ref_fastest = telemetry_lap(rt, against_slot, 0, &error);
    describe("lap", t, *lap);
    describe("reference", rt, *reference);
    std::vector<float> difference = lap_time_difference(*lap, *reference);
    printf("difference at the line: %+.3f s\n", difference.empty() ? 0.0 : (double)difference.back());
    if (!o.csv.empty()) {
        // Written whole beside its place and then renamed over it: a run
        // stopped half way leaves no half a file.
        std::string csv = lap_csv(*lap, difference);
        GameFile *f = gf_open_new(o.csv.c_str());
        bool ok = f && gf_write(f, csv.data(), csv.size()) == csv.size();
        if (!f || !gf_replace(f, o.csv.c_str()))
            ok = false;
        if (!ok) {
            fprintf(stderr, "rutvale-sim: can't write %s\n", o.csv.c_str());
            return 1;
        }
        printf("csv: %s (%zu rows)\n", o.csv.c_str(), lap->samples.size());
    }
    if (!o.plot.empty()) {
        CanvasFont font;
        // A missing font costs only the labels; the plot is still drawn.
        if (!canvas_font_load(&font))
            fprintf(stderr, "rutvale-sim: can't read the font: the plot has no labels\n");
        LapPlotLabels labels;
        labels.title = t.track_name;
        labels.lap = lap_label(t, *lap, lap == fastest);
        labels.reference = lap_label(rt, *reference, reference == ref_fastest);
        // A lap of another demo goes by that demo's name.
        if (!o.against_demo.empty()) {
            // "demos/ghost.rvdemo" becomes "ghost", giving "ghost #22 lap 3". Without a slash npos
            // + 1 wraps to 0 and the whole name is kept; without the extension the second substr
            // keeps everything.
            std::string stem = o.against_demo.substr(o.against_demo.find_last_of('/') + 1);
            labels.reference = stem.substr(0, stem.rfind(".rvdemo")) + " " + labels.reference;
        }
        Canvas canvas;
        lap_plot(&canvas, o.width, o.height, font, *lap, *reference, labels);
        if (!canvas_write_png(canvas, o.plot)) {
            fprintf(stderr, "rutvale-sim: can't write %s\n", o.plot.c_str());
            return 1;
        }
        printf("plot: %s (%d x %d)\n", o.plot.c_str(), canvas.width, canvas.height);
    }
    return 0;
}
