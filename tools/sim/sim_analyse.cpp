#include "sim_analyse.h"

#include "platform/tick_math.h"
#include "race/telemetry.h"
#include "race/timing.h"
#include "render/canvas.h"
#include "render/lap_plot.h"

#include <cstdio>
#include <cstring>

namespace
{

void describe(const char *what, const LapTelemetry &l)
{
    printf("%s: slot %d lap %d %s, %.1f m, top speed %.1f km/h, %zu gates\n", what, l.slot, l.lap,
           lap_time_text(l.ticks()).c_str(), (double)(l.length * 0.3048f), (double)speed_kmh(l.top_speed),
           l.splits.size());
}

std::string lap_label(const DemoTelemetry &t, const LapTelemetry &l, bool fastest)
{
    const RiderTelemetry &r = t.riders[(size_t)l.slot];
    return "#" + r.number + " lap " + std::to_string(l.lap) + (fastest ? " (best)" : "");
}

} // namespace

bool parse_lap_reference(const char *text, int *slot, int *lap)
{
    char rest[16] = "";
    if (sscanf(text, "%d:%15s", slot, rest) != 2 || *slot < 0 || *slot >= 40)
        return false;
    if (strcmp(rest, "best") == 0) {
        *lap = 0;
        return true;
    }
    char extra;
    return sscanf(rest, "%d%c", lap, &extra) == 1 && *lap >= 0;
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
    const LapTelemetry *lap = telemetry_lap(t, o.slot, o.lap, &error);
    int against_slot = o.against_slot >= 0 ? o.against_slot : o.against_demo.empty() ? o.slot : 0;
    const LapTelemetry *reference = lap ? telemetry_lap(rt, against_slot, o.against_lap, &error) : nullptr;
    if (!lap || !reference) {
        fprintf(stderr, "rutvale-sim: %s%s\n", lap && !o.against_demo.empty() ? "the reference demo: " : "",
                error.c_str());
        return 2;
    }
    const LapTelemetry *fastest = telemetry_lap(t, o.slot, 0, &error);
    const LapTelemetry *ref_fastest = telemetry_lap(rt, against_slot, 0, &error);
    describe("lap", *lap);
    describe("reference", *reference);
    std::vector<float> difference = lap_time_difference(*lap, *reference);
    printf("difference at the line: %+.3f s\n", difference.empty() ? 0.0 : (double)difference.back());
    if (!o.csv.empty()) {
        std::string csv = lap_csv(*lap, difference);
        FILE *f = fopen(o.csv.c_str(), "wb");
        bool ok = f && fwrite(csv.data(), 1, csv.size(), f) == csv.size();
        if (f && fclose(f) != 0)
            ok = false;
        if (!ok) {
            fprintf(stderr, "rutvale-sim: can't write %s\n", o.csv.c_str());
            return 1;
        }
        printf("csv: %s (%zu rows)\n", o.csv.c_str(), lap->samples.size());
    }
    if (!o.plot.empty()) {
        CanvasFont font;
        if (!canvas_font_load(&font))
            fprintf(stderr, "rutvale-sim: can't read the font: the plot has no labels\n");
        LapPlotLabels labels;
        labels.title = t.track_name;
        labels.lap = lap_label(t, *lap, lap == fastest);
        labels.reference = lap_label(rt, *reference, reference == ref_fastest);
        // A lap of another demo goes by that demo's name.
        if (!o.against_demo.empty()) {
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
