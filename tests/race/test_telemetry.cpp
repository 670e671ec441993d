// Lap analysis: the pilot's laps of a recorded race read back from the demo
// match the race as it was ridden; a lap against itself; the picture and
// the samples; demos, slots and laps that are not there.
#include "files/image.h"
#include "race/demo.h"
#include "race/race.h"
#include "race/sim_fixture.h"
#include "race/telemetry.h"
#include "race/timing.h"
#include "render/canvas.h"
#include "render/lap_plot.h"
#include "robots/pilot.h"
#include "test_folders.h"
#include "track/track.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace
{

class Telemetry : public GameRaceTest
{
  protected:
    // The live race's chassis positions by tick, as ridden.
    std::vector<std::array<float, 3>> positions;
    int first_tick = 0;

    // The pilot alone on quarry, recorded, until it has finished two laps.
    // (Three laps are the race: it goes on past the second.)
    void ride()
    {
        sim.settings.track_folder = "quarry";
        sim.settings.learning = false;
        int lineup[SLOTS] = {LINEUP_HUMAN};
        ASSERT_TRUE(race_start(&sim, lineup, false, true, 0, 3, 0, 5));
        pilot_take(&sim, 0);
        const TimingGates &g = sim_track(sim).objects.gates;
        first_tick = race.tick + 1;
        for (int n = 0; n < 400 * TICKS_PER_SECOND && laps_completed(g, race.slots[0].next_gate) < 2; ++n) {
            sim_tick(&sim);
            const dReal *p = dBodyGetPosition(race.slots[0].rider->bodies[FRAME]);
            positions.push_back({(float)p[0], (float)p[1], (float)p[2]});
        }
        ASSERT_EQ(laps_completed(g, race.slots[0].next_gate), 2) << "the pilot rode two laps";
        // On a little past the line, so that the demo holds the crossing.
        for (int n = 0; n < 2 * TICKS_PER_SECOND; ++n) {
            sim_tick(&sim);
            const dReal *p = dBodyGetPosition(race.slots[0].rider->bodies[FRAME]);
            positions.push_back({(float)p[0], (float)p[1], (float)p[2]});
        }
        demo_record_stop(&sim);
    }
    // The live lap's length and top speed, measured as the analysis does.
    void measure(int begin, int end, float *length, float *top)
    {
        std::vector<float> along{0};
        for (int t = begin + 1; t <= end; ++t) {
            const auto &a = positions[(size_t)(t - 1 - first_tick)], &b = positions[(size_t)(t - first_tick)];
            along.push_back(along.back() + std::sqrt((b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]) +
                                                     (b[2] - a[2]) * (b[2] - a[2])));
        }
        *length = along.back();
        *top = 0;
        for (size_t i = 1; i + 1 < along.size(); ++i)
            *top = std::max(*top, (along[i + 1] - along[i - 1]) * TICKS_PER_SECOND / 2);
    }
};

TEST_F(Telemetry, ThePilotsLapsReadBackFromItsDemo)
{
    ride();
    int lap2 = lap_ticks(sim, 0, 2);
    ASSERT_GT(lap2, 20 * TICKS_PER_SECOND);
    const TimingGates &g = sim_track(sim).objects.gates;
    int begin = race.slots[0].gate_ticks[(size_t)lap_end_position(g, 1)];
    float length, top;
    measure(begin, begin + lap2, &length, &top);

    DemoTelemetry t;
    std::string error;
    ASSERT_TRUE(telemetry_from_demo(home.path + "/Rutvale/demos/default.rvdemo", &t, &error)) << error;
    EXPECT_EQ(t.track, "quarry");
    ASSERT_EQ(t.riders.size(), 1u);
    const LapTelemetry *lap = telemetry_lap(t, 0, 2, &error);
    ASSERT_NE(lap, nullptr) << error;
    // A demo keeps positions to a fraction of an inch: a gate crossed right
    // at a tick's turn may fall on the tick beside it when played back.
    EXPECT_NEAR(lap->ticks(), lap2, 1);
    int sum = 0;
    for (int split : lap->splits)
        sum += split;
    EXPECT_EQ(sum, lap->ticks()) << "the gate splits add up to the lap";
    EXPECT_EQ((int)lap->splits.size(), g.normal_lap_count);
    EXPECT_NEAR(lap->length, length, length * 0.002f);
    EXPECT_NEAR(lap->top_speed, top, top * 0.01f);
    EXPECT_EQ(telemetry_lap(t, 0, 0, &error), lap) << "the fastest: the only lap after the first";

    // A lap against itself: nothing gained or lost anywhere.
    for (float d : lap_time_difference(*lap, *lap))
        ASSERT_NEAR(d, 0, 1e-4f);
    // Against the first lap (from the gate), the difference at the line is
    // the difference of the lap times.
    const LapTelemetry *lap1 = telemetry_lap(t, 0, 1, &error);
    ASSERT_NE(lap1, nullptr);
    EXPECT_NEAR(lap_time_difference(*lap, *lap1).back(), (float)(lap->ticks() - lap1->ticks()) / TICKS_PER_SECOND,
                1e-3f);

    std::string csv = lap_csv(*lap, lap_time_difference(*lap, *lap1));
    EXPECT_EQ(csv.compare(0, 15, "tick,time_s,dis"), 0);
    EXPECT_EQ((size_t)std::count(csv.begin(), csv.end(), '\n'), lap->samples.size() + 1);

    // The picture: its size, and the lap's orange trace in the speed panel.
    CanvasFont font;
    ASSERT_TRUE(canvas_font_load(&font));
    Canvas canvas;
    lap_plot(&canvas, 1280, 720, font, *lap, *lap1, {"Quarry", "#999 lap 2", "#999 lap 1"});
    std::string png = home.path + "/analysis.png";
    ASSERT_TRUE(canvas_write_png(canvas, png));
    Image image;
    ASSERT_TRUE(read_image_png(png.c_str(), &image));
    EXPECT_EQ(image.width, 1280);
    EXPECT_EQ(image.height, 720);
    int columns_with_trace = 0;
    for (int x = 120; x < 800; x += 10) {
        bool seen = false;
        for (int y = 60; y < 360; ++y) {
            const uint8_t *p = &image.pixels[((size_t)y * image.width + x) * image.channels];
            bool is_orange = p[0] > 200 && p[1] > 110 && p[1] < 190 && p[2] < 90;
            seen |= is_orange;
        }
        columns_with_trace += seen;
    }
    EXPECT_GT(columns_with_trace, 60) << "the trace runs the panel's width";
}

// A time trial keeps the lap just ridden and the ghost it raced; each
// reads back as one lap from the lap line, timed as the trial timed it.
TEST_F(Telemetry, ATimeTrialLapAgainstTheGhostItRaced)
{
    sim.settings.track_folder = "quarry";
    sim.settings.learning = false;
    ASSERT_TRUE(race_start(&sim, nullptr, false, false, 0, 1000, 0, 1));
    pilot_take(&sim, 0);
    int first_lap = 0;
    for (int n = 0; n < 400 * TICKS_PER_SECOND && sim.demo.ridden_laps < 2; ++n) {
        sim_tick(&sim);
        if (sim.demo.ridden_laps == 1 && !first_lap) {
            first_lap = race.last_lap_time;
            EXPECT_EQ(sim.demo.ridden_lap_ghost, "") << "the first lap raced no ghost";
        }
    }
    ASSERT_EQ(sim.demo.ridden_laps, 2) << "two laps ridden";
    int second_lap = race.last_lap_time;
    ASSERT_GT(first_lap, 20 * TICKS_PER_SECOND);
    std::string ghost = second_lap < first_lap ? "beatenlap" : "fastlap";
    EXPECT_EQ(sim.demo.ridden_lap_ghost, "@quarry/" + ghost + ".rvdemo") << "the ghost as it was raced";
    EXPECT_EQ(sim.demo.ridden_lap, "@quarry/riddenlap.rvdemo");

    const TimingGates &g = sim_track(sim).objects.gates;
    for (auto [demo, ticks] : {std::pair{sim.demo.ridden_lap, second_lap}, {sim.demo.ridden_lap_ghost, first_lap}}) {
        DemoTelemetry t;
        std::string error;
        ASSERT_TRUE(telemetry_from_demo(home.path + "/Rutvale/" + demo.substr(1), &t, &error)) << error;
        ASSERT_EQ(t.riders.size(), 1u);
        ASSERT_EQ(t.riders[0].laps.size(), 1u) << demo;
        const LapTelemetry &lap = t.riders[0].laps[0];
        EXPECT_EQ(lap.lap, 1);
        EXPECT_NEAR(lap.ticks(), ticks, 1) << demo;
        int sum = 0;
        for (int split : lap.splits)
            sum += split;
        EXPECT_EQ(sum, lap.ticks());
        EXPECT_EQ((int)lap.splits.size(), g.normal_lap_count);
    }
}

TEST_F(Telemetry, WhatIsNotThereIsSaidSo)
{
    DemoTelemetry t;
    std::string error;
    EXPECT_FALSE(telemetry_from_demo(home.path + "/missing.rvdemo", &t, &error));
    EXPECT_NE(error.find("can't play the demo"), std::string::npos) << error;
    write_file(home.path + "/broken.rvdemo", "RV05 1 0 3 100\nquarry\n");
    EXPECT_FALSE(telemetry_from_demo(home.path + "/broken.rvdemo", &t, &error));
    write_file(home.path + "/nobody.rvdemo", "RV05 0 0 3 100\nquarry\n");
    EXPECT_FALSE(telemetry_from_demo(home.path + "/nobody.rvdemo", &t, &error)) << "no riders, nothing to analyse";

    t.riders.resize(2);
    t.riders[0].number = "7", t.riders[1].number = "22";
    t.riders[0].laps.resize(1);
    t.riders[0].laps[0].lap = 1;
    EXPECT_EQ(telemetry_lap(t, 3, 1, &error), nullptr);
    EXPECT_NE(error.find("no rider 3"), std::string::npos) << error;
    EXPECT_EQ(telemetry_lap(t, 0, 2, &error), nullptr);
    EXPECT_NE(error.find("rider 0 (#7) never finished lap 2"), std::string::npos) << error;
    // Riders by their place among the recorded ones or by number.
    const struct {
        const char *name;
        int rider;
        const char *says;
    } riders[] = {{"1", 1, ""},
                  {"#22", 1, ""},
                  {"#7", 0, ""},
                  {"2", -1, "0 to 1"},
                  {"#99", -1, "no rider #99"},
                  {"x", -1, "no rider x"},
                  {"", -1, "no rider"},
                  {"-1", -1, "no rider -1"}};
    for (const auto &c : riders) {
        error.clear();
        EXPECT_EQ(telemetry_rider(t, c.name, &error), c.rider) << c.name;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
    }
}

TEST(AnalysisSimulator, BadInputIsExitStatusTwo)
{
    TempDir home;
    std::string out;
    EXPECT_EQ(simulator("--analyse " + home / "missing.rvdemo" + " --plot " + home / "x.png", &out, home.path), 2);
    EXPECT_NE(out.find("can't play the demo"), std::string::npos) << out;
    EXPECT_EQ(simulator("--analyse " + home / "missing.rvdemo", &out, home.path), 2) << "no file to write";
    EXPECT_EQ(simulator("--analyse x.rvdemo --against nonsense --plot x.png", &out, home.path), 2);
    // A real demo without the lap asked for.
    ASSERT_EQ(
        simulator("--track quarry --pilot --riders 0 --seconds 20 --record " + home / "short.rvdemo", &out, home.path),
        0)
        << out;
    EXPECT_EQ(simulator("--analyse " + home / "short.rvdemo" + " --plot " + home / "x.png", &out, home.path), 2);
    EXPECT_NE(out.find("finished no lap"), std::string::npos) << out;
    EXPECT_EQ(simulator("--analyse " + home / "short.rvdemo" + " --against-demo " + home / "gone.rvdemo" + " --plot " +
                            home / "x.png",
                        &out, home.path),
              2);
    EXPECT_NE(out.find("can't play the demo"), std::string::npos) << out;
    EXPECT_FALSE(path_exists(home / "x.png"));
    EXPECT_EQ(
        simulator("--analyse " + home / "short.rvdemo" + " --slot '#12345' --plot " + home / "x.png", &out, home.path),
        2);
    EXPECT_NE(out.find("no rider #12345"), std::string::npos) << out;
    EXPECT_EQ(simulator("--analyse x.rvdemo --slot 1a --plot x.png", &out, home.path), 2);
    EXPECT_NE(out.find("--slot needs a rider"), std::string::npos) << out;
}

// The files are written whole beside their place and renamed over it: one
// that cannot be put in place leaves the old as it was and nothing beside.
TEST(AnalysisSimulator, FilesAreWrittenWholeOrNotAtAll)
{
    TempDir home;
    std::string out, demo = home / "laps.rvdemo";
    ASSERT_EQ(simulator("--track quarry --pilot --riders 0 --laps 2 --seconds 200 --record " + demo, &out, home.path),
              0)
        << out;
    write_file(home / "taken/file", "x");
    EXPECT_EQ(simulator("--analyse " + demo + " --csv " + home / "taken", &out, home.path), 1) << out;
    EXPECT_EQ(simulator("--analyse " + demo + " --plot " + home / "taken", &out, home.path), 1) << out;
    EXPECT_FALSE(scratch_left(home / "taken"));
    // The rider by number as by place.
    ASSERT_EQ(simulator("--analyse " + demo + " --csv " + home / "lap.csv", &out, home.path), 0) << out;
    size_t hash = out.find("lap: rider 0 (#");
    ASSERT_NE(hash, std::string::npos) << out;
    std::string number = out.substr(hash + 15, out.find(')', hash) - hash - 15);
    ASSERT_EQ(simulator("--analyse " + demo + " --slot '#" + number + "' --against 0:1 --csv " + home / "lap.csv", &out,
                        home.path),
              0)
        << out;
    EXPECT_NE(out.find("lap: rider 0 (#" + number + ") lap 2"), std::string::npos) << out;
    EXPECT_NE(out.find("reference: rider 0 (#" + number + ") lap 1"), std::string::npos) << out;
    EXPECT_TRUE(path_exists(home / "lap.csv"));
    EXPECT_FALSE(scratch_left(home / "lap.csv"));
}

} // namespace
