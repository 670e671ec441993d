// Demo files, played on the small track: the header and rider descriptions,
// then up to two seconds of snapshots applied to the replayed riders and
// stepped by the simulation; then the same demo's lap analysis, and its
// riders' controls and checkpoints ridden again by the verifier.
#include "fuzz_target.h"
#include "fuzz_track.h"

#include "race/race.h"
#include "race/telemetry.h"
#include "race/verify.h"
#include "track/track.h"

FUZZ_TARGET(demo)
{
    fuzz_track_with("", nullptr, 0);
    fuzz_write("demos/default.rvdemo", data, size);
    static Track track;
    Sim sim;
    sim_create(&sim, &track);
    sim.settings.track_folder = "small";
    sim.settings.learning = false;
    int lineup[SLOTS] = {};
    if (race_start(&sim, lineup, true, false, 0, 3, 0, 1))
        for (int n = 0; n < 2 * TICKS_PER_SECOND && sim.demo.in && !sim.demo.at_end; ++n)
            sim_tick(&sim);
    sim_destroy(&sim);
    // The lap analysis of the same demo: every lap's splits add up to it.
    DemoTelemetry telemetry;
    std::string error;
    if (telemetry_from_demo("@demos/default.rvdemo", &telemetry, &error))
        for (const RiderTelemetry &rider : telemetry.riders)
            for (const LapTelemetry &lap : rider.laps) {
                int sum = 0;
                for (int split : lap.splits)
                    sum += split;
                if (sum != lap.ticks() || lap.samples.empty())
                    __builtin_trap();
            }
    // Whatever the verifier says, a second it calls verified was ridden.
    VerifyReport report = verify_demo("@demos/default.rvdemo", VerifyOptions());
    if (report.result == VERIFY_OK && report.seconds.empty())
        __builtin_trap();
}
