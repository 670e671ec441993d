// The time trial: a lone rider's runs from the lap line, each lap timed
// from the line to the line, the fastest lap kept as the ghost to race and
// the lap just ridden kept for the lap analysis.
#include "race/race.h"

#include "files/game_file.h"
#include "physics/rider.h"
#include "physics/world.h"
#include "platform/language.h"
#include "platform/messages.h"
#include "race/demo.h"
#include "race/progress.h"
#include "race/race_local.h"
#include "race/snapshot.h"
#include "race/timing.h"
#include "track/track.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{

// The time of a time-trial lap: from the lap line of the first lap to the
// same line a lap later (0 when a crossing is missing).
int time_trial_lap(const Sim &sim, int slot)
{
    const TimingGates &g = sim_track(sim).objects.gates;
    const std::vector<int> &ticks = sim.race.slots[slot].gate_ticks;
    size_t from = (size_t)std::max(g.first_lap_count - 1, 0), to = from + (size_t)g.normal_lap_count;
    if (to >= ticks.size() || ticks[from] < 0 || ticks[to] < 0)
        return 0;
    return ticks[to] - ticks[from];
}

// The riders of the ghost demo in slots 1 on, replayed, starting where the
// player is, all on the lap line.
void add_ghosts(Sim *sim, int lap_line)
{
    const Rider *player = sim->race.slots[0].rider;
    const std::vector<RiderOutfit> &riders = sim->demo.riders;
    for (int k = 1; k < SLOTS && k <= (int)riders.size(); ++k) {
        RiderSlot &slot = sim->race.slots[k];
        slot.rider = rider_create(&sim->physics, riders[(size_t)k - 1], k);
        slot.kind = KIND_REPLAYED;
        rider_disable(slot.rider);
        const Terrain &ground = sim_track(*sim).terrain;
        snapshot_apply(slot.rider, ground, snapshot_encode(*player, ground), 0);
        set_race_position(sim, k, lap_line);
    }
}

// The ticks of the lap an own ghost holds: its demo runs from the lap line
// to the lap line, a tick a snapshot (the first stands on the line). A
// ghost that cannot be read holds no lap worth keeping.
int own_ghost_lap(Sim *sim, const std::string &fastest)
{
    int ticks = demo_open(sim, fastest) ? demo_tick_count(sim->demo) - 1 : 0;
    demo_close(sim);
    return ticks > 0 ? ticks : INT32_MAX;
}

} // namespace

void time_trial_reset(Sim *sim)
{
    demo_record_stop(sim);
    demo_close(sim);
    free_riders(sim, 1);
    RiderSlot &slot = sim->race.slots[0];
    Rider *r = slot.rider;
    const TimingGates &g = sim_track(*sim).objects.gates;
    if (!r || g.gates.empty())
        return;
    int index = std::max(0, g.first_lap_count - 2);
    const Checkpoint &c = g.checkpoints[gate_sequence(g, index) % UNTIMED_GATE];
    float heading = std::atan2(-c.direction[0], -c.direction[2]);
    rider_place(r, c.centre[0], c.centre[2], heading);
    physics_contacts_clear(&sim->physics);
    slot.gate_ticks.clear();
    slot.record_buffer[0].clear();
    slot.record_buffer[1].clear();
    slot.finished = false;
    set_race_position(sim, 0, index);
    sim->race.last_lap_time = 0;
    results_update(sim);
}

// A time-trial lap just completed: the ghost's may be the best; the
// player's is the last (and maybe best) lap, and its next lap starts on
// the lap line it stands on.
void time_trial_laps(Sim *sim, const int laps_before[2])
{
    RaceState &race = sim->race;
    const TimingGates &g = sim_track(*sim).objects.gates;
    auto completed = [&](int slot) {
        const RiderSlot &s = race.slots[slot];
        return s.rider && laps_completed(g, s.next_gate) > laps_before[slot];
    };
    auto better = [&](int ticks) {
        if (ticks > 0 && (race.best_lap_time == 0 || ticks < race.best_lap_time))
            race.best_lap_time = ticks;
    };
    if (completed(1))
        better(time_trial_lap(*sim, 1));
    if (!completed(0))
        return;
    bool ghost_riding = race.slots[1].rider != nullptr;
    demo_record_stop(sim);
    demo_close(sim);
    free_riders(sim, 1);
    int lap_line = std::max(g.first_lap_count - 1, 0);
    if (!g.gates.empty()) {
        race.last_lap_time = time_trial_lap(*sim, 0);
        better(race.last_lap_time);
        // The lap just ridden becomes the ghost when there is none yet or
        // it beat the ghost home.
        const std::string &folder = sim_track(*sim).folder;
        std::string fastest = fastest_lap_demo(folder), last = last_lap_demo(folder);
        const std::string &chosen = sim->demo.trial_ghost;
        GameFile *ghost = gf_open(fastest.c_str(), "rb");
        gf_close(ghost);
        // The lap just ridden and the ghost it raced stay for the lap
        // analysis; an own ghost it beat is kept aside before it goes.
        DemoState &d = sim->demo;
        d.ridden_lap_ghost = !ghost_riding ? "" : !chosen.empty() ? chosen : fastest;
        // The lap takes the ghost's place when it is quicker than the lap
        // the own ghost holds, whichever ghost rode beside it (none on the
        // first lap of a session, or a chosen one).
        bool beat = race.last_lap_time > 0 && (!ghost || race.last_lap_time < own_ghost_lap(sim, fastest));
        if (beat) {
            std::string beaten = beaten_lap_demo(folder);
            bool aside = ghost && chosen.empty() && ghost_riding && gf_rename(fastest.c_str(), beaten.c_str());
            if (aside)
                d.ridden_lap_ghost = beaten;
            // A copy that fails leaves the ghost as it was.
            if (!demo_copy(last, fastest) && aside && gf_rename(beaten.c_str(), fastest.c_str()))
                d.ridden_lap_ghost = fastest;
        }
        std::string ridden = ridden_lap_demo(folder);
        d.ridden_lap = race.last_lap_time > 0 && gf_rename(last.c_str(), ridden.c_str()) ? ridden : "";
        d.ridden_laps += !d.ridden_lap.empty();
        // The lap's time, and that it can be looked into.
        if (!d.ridden_lap.empty())
            show_messagef(race.last_lap_time == race.best_lap_time ? _("Lap %s, the best. F6: lap analysis")
                                                                   : _("Lap %s. F6: lap analysis"),
                          lap_time_text(race.last_lap_time).c_str());
        // The ghost: the own fastest lap, or the lap chosen instead.
        if (demo_open(sim, chosen.empty() ? fastest : chosen))
            add_ghosts(sim, lap_line);
        demo_record_start(sim);
    }
    set_race_position(sim, 0, lap_line);
    rider_progress_step(sim, 0);
    results_update(sim);
}
