// Starting races: the roster draw, the track, the riders on the gate and
// the race set going.
#include "race/race.h"

#include "files/game_file.h"
#include "files/renderer.h"
#include "files/texture.h"
#include "physics/aids.h"
#include "physics/rider.h"
#include "physics/world.h"
#include "platform/language.h"
#include "platform/log.h"
#include "platform/messages.h"
#include "race/demo.h"
#include "race/line_plans.h"
#include "race/progress.h"
#include "race/race_local.h"
#include "race/roster.h"
#include "race/snapshot.h"
#include "race/timing.h"
#include "track/track.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace
{

// Whether the sim's races are drawn: a race replayed only for its physics
// (lap analysis) leaves the renderer alone.
bool drawn(const Sim &sim)
{
    return !sim.track || sim.track->terrain.drawn;
}

// A loading step: shown on the loading screen, which logs it (headless, the
// null renderer just logs it).
void screen(const Sim &sim, const char *text)
{
    renderer_for(drawn(sim)).loading_screen(text);
}

// The next shuffled roster rider not yet taken that matches a bike filter.
const RosterRider *next_robot(Sim *sim, const char *filter)
{
    const RosterRider *roster = robot_roster();
    for (int k = 0; k < ROSTER_SIZE; ++k) {
        int i = sim->roster_order[k];
        if (sim->roster_taken[i] || (filter && roster[i].outfit.bike.find(filter) == std::string::npos))
            continue;
        sim->roster_taken[i] = true;
        return &roster[i];
    }
    return nullptr;
}

// The height of the grid sample nearest a point.
float nearest_sample(const Terrain &t, float x, float z)
{
    if (t.heights.empty())
        return 0;
    return terrain_point(t, (int)std::lround(x / t.spacing), (int)std::lround(z / t.spacing));
}

} // namespace

void race_place_on_grid(const Track &track, Rider *r, int slot, int position)
{
    const TimingGates &g = track.objects.gates;
    float x, z, heading;
    if (!g.starts.empty()) {
        int count = (int)g.starts.size();
        const StartPosition &p = g.starts[(position >= 0 ? position : slot) % count];
        int row = slot / count;
        x = p.x + std::sin(p.angle) * (row + 0.0625f) * 10;
        z = p.z + std::cos(p.angle) * (row + 0.0625f) * 10;
        heading = p.angle;
    } else {
        x = 5.0f * slot + track.terrain.extent / 2;
        z = track.terrain.extent / 2;
        heading = 0;
    }
    rider_place_at(r, x, nearest_sample(track.terrain, x, z), z, heading);
}

namespace
{

// Makes a track the race's, loading it unless it is loaded; false when it
// cannot be loaded.
bool use_track(Sim *sim, const std::string &folder, const std::string &name)
{
    Track &track = *sim->track;
    // An edited (or eroded) ground is loaded again from the saved files.
    if (track.folder != folder || track.terrain.modified) {
        unload_track(&track);
        if (!load_track(&track, folder, name)) {
            physics_world_set_track(&sim->physics, &track);
            return false;
        }
    }
    return true;
}

// The learnt lines of the race's track and skill: read, thinned out and
// planned. A table made for other gates (another track, or its gates
// changed) is made afresh.
void load_lines(Sim *sim, int skill)
{
    const Track &track = sim_track(*sim);
    LineTable fresh = line_table_for(track.objects.gates);
    if (sim->lines_folder != track.folder || fresh.sections.size() != sim->lines.sections.size()) {
        sim->lines = std::move(fresh);
        sim->lines_folder = track.folder;
    }
    sim->lines_skill = std::min(std::max(skill, 0), 2);
    int count = lines_load(&sim->lines, track.folder, sim->lines_skill);
    if (sim->settings.debug)
        zeph_log("%d learnt lines for %s\n", count, lines_file_name(sim->lines_skill));
    screen(*sim, N_("Analyzing lines..."));
    lines_prune(&sim->lines);
    lines_plan(&sim->lines, sim->settings.debug);
}

// The roster drawn afresh from the race's seed; the seed's next number
// places the gate drop 13 to 15 s after the start.
void draw_roster_and_gate(Sim *sim, unsigned seed)
{
    std::mt19937 twister(seed);
    for (int k = 0; k < ROSTER_SIZE; ++k)
        sim->roster_order[k] = k;
    for (int n = ROSTER_SIZE - 1; n >= 1; --n)
        std::swap(sim->roster_order[n], sim->roster_order[(twister() >> 16) % n]);
    std::fill(sim->roster_taken, sim->roster_taken + ROSTER_SIZE, false);
    double u = (twister() & 0x7fffffffu) * (1.0 / 2147483648.0);
    sim->race.start_tick = (int)(TICKS_PER_SECOND * (13 + 2 * u));
}

// The race before is left: its lines remembered, its demos closed, its
// riders freed.
void leave_race(Sim *sim)
{
    if (sim->track && !sim->track->folder.empty()) {
        screen(*sim, N_("Remembering lines..."));
        sim_save_lines(sim);
        lines_clear(&sim->lines);
    }
    demo_close(sim);
    demo_record_stop(sim);
    sim->demo.riders.clear();
    screen(*sim, N_("Cleaning up..."));
    race_clear(sim);
}

// The race's track: a played demo brings its own (one whose track is not
// here is not played: `playing` turns false), a server's race the server's,
// else the settings'. False when it cannot be loaded.
bool choose_track(Sim *sim, bool *playing)
{
    RaceState &race = sim->race;
    if (*playing && !use_track(sim, sim->demo.track, "")) {
        zeph_log("The demo's track '%s' isn't here\n", sim->demo.track.c_str());
        demo_close(sim);
        sim->demo.riders.clear();
        *playing = false;
    }
    const NetworkRace &network = sim->network;
    if (*playing) {
        zeph_log("Playing the demo '%s' on %s\n", sim->demo.chosen.c_str(), sim->demo.track.c_str());
        race.time_limit = sim->demo.time_limit;
        race.laps = sim->demo.laps;
        race.start_tick = sim->demo.start_tick;
    } else if (network.server_race) {
        if (!use_track(sim, network.track_folder, ""))
            return false;
        race.start_tick = network.start_tick;
    } else if (!use_track(sim, sim->settings.track_folder, sim->settings.track_name)) {
        return false;
    }
    return true;
}

// The line-up ridden: a time trial's lone player; a robot in the first slot
// of an empty line-up (unless a demo fills it); as many humans as ride on
// this machine at most (one online, where a client rides one rider). The
// watched slot is the first human's, else the first taken.
void ridden_lineup(Sim *sim, const int *lineup, bool playing, int working[SLOTS])
{
    RaceState &race = sim->race;
    std::fill(working, working + SLOTS, (int)LINEUP_EMPTY);
    if (race.time_trial) {
        race.last_lap_time = race.best_lap_time = 0;
        sim->demo.ridden_lap.clear(), sim->demo.ridden_lap_ghost.clear();
        sim->demo.ridden_laps = 0;
        working[0] = LINEUP_HUMAN;
        race.tick = 300 * TICKS_PER_SECOND;
    } else {
        std::copy(lineup, lineup + SLOTS, working);
    }
    int first = -1;
    for (int k = 0; k < SLOTS && first < 0; ++k)
        if (working[k] != LINEUP_EMPTY)
            first = k;
    if (first < 0) {
        if (!playing)
            working[0] = LINEUP_ROBOT;
        first = 0;
    }
    race.watched_slot = first;
    int humans = 0, most = sim->network.server_race ? 1 : MAX_LOCAL_PLAYERS;
    bool named_first = false; // player 1's slot named: watched wherever it is
    for (int k = 0; k < SLOTS; ++k) {
        bool named = working[k] >= LINEUP_PLAYER && working[k] < LINEUP_PLAYER + MAX_LOCAL_PLAYERS;
        if (working[k] != LINEUP_HUMAN && !named)
            continue;
        if (humans == most) {
            working[k] = LINEUP_EMPTY;
            continue;
        }
        if (working[k] == LINEUP_PLAYER) {
            race.watched_slot = k;
            named_first = true;
        } else if (humans == 0 && !named_first) {
            race.watched_slot = k;
        }
        ++humans;
    }
}

// The roster robot a line-up value asks for (taking it), or null.
const RosterRider *lineup_robot(Sim *sim, int v)
{
    if (v == LINEUP_ROBOT)
        return next_robot(sim, nullptr);
    if (v == LINEUP_ROBOT_125)
        return next_robot(sim, "125");
    if (v == LINEUP_ROBOT_250)
        return next_robot(sim, "250");
    int n = v - LINEUP_NUMBER;
    if (v > LINEUP_NUMBER && n >= 20 && n <= 99) {
        sim->roster_taken[n - 20] = true;
        return &robot_roster()[n - 20];
    }
    return nullptr;
}

// A replayed rider on the grid: moved only by the snapshots it is given.
void put_replayed(Sim *sim, int k, const RiderOutfit &outfit)
{
    RiderSlot &slot = sim->race.slots[k];
    slot.rider = rider_create(&sim->physics, outfit, k);
    slot.kind = KIND_REPLAYED;
    race_place_on_grid(sim_track(*sim), slot.rider, k);
    rider_disable(slot.rider);
}

// The rider of a start slot's line-up value: a remote player as the server
// describes it, the demo's next rider in an empty slot, the player, or a
// robot.
void fill_slot(Sim *sim, int k, int v, bool playing, size_t *demo_rider)
{
    RaceState &race = sim->race;
    RiderSlot &slot = race.slots[k];
    const NetworkRace &network = sim->network;
    if (v == LINEUP_REMOTE) {
        if (network.server_race && !network.riders[k].bike.empty())
            put_replayed(sim, k, network.riders[k]);
        return;
    }
    if (v == LINEUP_EMPTY) {
        if (playing && *demo_rider < sim->demo.riders.size())
            put_replayed(sim, k, sim->demo.riders[(*demo_rider)++]);
        return;
    }
    const RosterRider *robot = nullptr;
    if (v == LINEUP_HUMAN || (v >= LINEUP_PLAYER && v < LINEUP_PLAYER + MAX_LOCAL_PLAYERS)) {
        // A Human slot is the next player's who has none yet.
        int player = v - LINEUP_PLAYER;
        if (v == LINEUP_HUMAN) {
            bool taken[SLOTS] = {};
            for (const RiderSlot &other : race.slots)
                if (other.rider && other.kind == KIND_LOCAL && other.player >= 0 && other.player < SLOTS)
                    taken[other.player] = true;
            player = 0;
            while (player < MAX_LOCAL_PLAYERS - 1 && taken[player])
                ++player;
        }
        const RiderOutfit &outfit = player == 0
                                        ? sim->settings.player
                                        : sim->settings.other_players[std::min(player, MAX_LOCAL_PLAYERS - 1) - 1];
        slot.rider = rider_create(&sim->physics, outfit, k);
        slot.kind = KIND_LOCAL;
        slot.player = player;
    } else {
        robot = lineup_robot(sim, v);
        RiderOutfit unknown = {"rm125", "0", "", "", "", ""};
        slot.rider = rider_create(&sim->physics, robot ? robot->outfit : unknown, k);
        slot.kind = KIND_ROBOT;
    }
    bool own_place = network.server_race && is_own_slot(slot) && has_start_slot(network);
    race_place_on_grid(sim_track(*sim), slot.rider, k, own_place ? network.start_slot : -1);
    rider_enable(slot.rider);
    if (slot.kind == KIND_ROBOT) {
        slot.rider->personality = sim->settings.practice ? PERSONALITY_TESTER
                                  : robot                ? robot->personality
                                                         : PERSONALITY_OSPREY;
        if (sim->robot_driver)
            sim_set_controller(sim, k, sim->robot_driver(*sim, k));
    } else {
        race.false_start_penalty = 0;
        const dReal *p = dBodyGetPosition(slot.rider->bodies[FRAME]);
        for (int i = 0; i < 3; ++i)
            race.start_position[i] = (float)p[i];
    }
}

// The race set going once its riders stand on the gate: the recording,
// the race's length and order, the raised gate, the first tick's demo
// records and the player's bike setup.
void set_off(Sim *sim, bool record_demo, bool playing)
{
    RaceState &race = sim->race;
    if (record_demo && playing && sim->demo.chosen == DEFAULT_DEMO) {
        show_message(_("Can't record and play from same file - recording disabled"));
        record_demo = false;
    }
    if (record_demo)
        demo_record_start(sim);
    for (auto &section : sim->lines.sections)
        for (LineSlot &line : section)
            line.last_picked = -1000000;

    if (drawn(*sim)) {
        show_messagef("%d MB texture memory used\n", (int)(texture_memory() >> 20));
        free_stale_textures();
    }
    renderer_for(drawn(*sim)).race_set_up();
    race.race_laps = race.time_limit ? 1000000 : race.laps;
    race.half_race_lap = race.time_limit ? 1000000 : (race.laps + 1) / 2;
    race.results_final = race.results_reported = false;
    race.order = race.final_order = RaceOrder();
    roost_reset(sim);
    for (size_t k = 0; k < gate_pieces(*sim); ++k) {
        race.gate_raise[k] = 1.0f;
        show_gate_raise(sim, k);
    }
    if (race.time_trial)
        time_trial_reset(sim);
    demo_record_tick(sim);
    demo_play_tick(sim);
    physics_contacts_clear(&sim->physics);
    results_update(sim);
    if (!race.slots[race.watched_slot].rider && race.order.count)
        race.watched_slot = race.order.entries[0].slot;
    // Every local player's bike takes the configured setup and aids.
    for (RiderSlot &slot : race.slots)
        if (is_own_slot(slot))
            apply_bike_setup(slot.rider, sim->settings.setup);
}

} // namespace

bool race_start(Sim *sim, const int *lineup, bool play_demo, bool record_demo, int time_limit, int laps, int skill,
                unsigned seed)
{
    RaceState &race = sim->race;
    // A series event left for another race counts as it stands.
    sim_report_results(sim);
    screen(*sim, N_("Resetting..."));
    draw_roster_and_gate(sim, seed);
    leave_race(sim);
    race.tick = 0;
    race.time_limit = time_limit;
    race.laps = laps;
    race.five_seconds = 5 * TICKS_PER_SECOND;
    race.time_trial = lineup == nullptr;
    if (!sim->track) {
        zeph_log("No track to race on\n");
        return false;
    }
    bool playing = play_demo && demo_open(sim, sim->demo.chosen);
    if (!choose_track(sim, &playing))
        return false;
    // Statue hits and poses are the race's own: every race starts afresh.
    physics_world_set_track(&sim->physics, sim->track);
    load_lines(sim, skill);

    int working[SLOTS];
    ridden_lineup(sim, lineup, playing, working);
    screen(*sim, N_("Loading bikes..."));
    size_t demo_rider = 0;
    for (int k = 0; k < SLOTS; ++k)
        fill_slot(sim, k, working[k], playing, &demo_rider);
    set_off(sim, record_demo, playing);
    return true;
}
