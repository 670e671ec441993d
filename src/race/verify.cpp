// Riding a recorded rider's seconds again and comparing.
#include "race/verify.h"

#include "files/game_file.h"
#include "race/demo.h"
#include "race/race.h"
#include "race/snapshot.h"
#include "race/timing.h"
#include "track/track.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{

// Seconds from the end of a contact with another rider that still count as
// touched by it.
const int CONTACT_WAKE_SECONDS = 4;

// Hands the recorded controls to the rider after the world step, where a
// controller gave them.
void drive_recorded(Sim &, int, void *state, RiderInput *input)
{
    *input = static_cast<const GivenControls *>(state)->input;
}

std::string number_text(double v)
{
    char text[32];
    snprintf(text, sizeof text, v < 0.01 ? "%.2g" : "%.3f", v);
    return text;
}

// Why a second does not verify; empty when it does.
std::string judge(const VerifiedSecond &s, const RideTolerance &t)
{
    std::string why;
    if (s.snapshot_state)
        why = "a tick's gear or crash differs from what was recorded";
    else if (s.snapshot_position > t.position)
        why = "a tick's snapshot is " + number_text(s.snapshot_position) + " ft from what was recorded";
    else if (s.snapshot_orientation > t.orientation)
        why = "a tick's snapshot is turned " + number_text(s.snapshot_orientation) + " from what was recorded";
    else if (s.has_end && s.end.worst > 1)
        why = "its end differs in " + s.end.what + " (" +
              number_text(s.end.what == "position"           ? s.end.position
                          : s.end.what == "velocity"         ? s.end.velocity
                          : s.end.what == "orientation"      ? s.end.orientation
                          : s.end.what == "angular velocity" ? s.end.angular_velocity
                          : s.end.what == "engine speed"     ? s.end.engine
                                                             : INFINITY) +
              ")";
    if (!why.empty() && s.contact)
        why += ", in or just after a contact with another rider";
    return why;
}

// The race ticks lap `lap` of a slot ran between (false when not ridden whole).
bool lap_window(const Sim &sim, int slot, int lap, int *begin, int *end)
{
    const TimingGates &g = sim_track(sim).objects.gates;
    const RiderSlot &s = sim.race.slots[slot];
    if (lap < 1 || laps_completed(g, s.next_gate) < lap)
        return false;
    auto crossing = [&](int position) {
        return position >= 0 && position < (int)s.gate_ticks.size() ? s.gate_ticks[(size_t)position] : -1;
    };
    int first = lap == 1 ? 0 : lap_end_position(g, lap - 1) + 1;
    *begin = lap == 1 ? sim.race.start_tick : crossing(first - 1);
    *end = crossing(lap_end_position(g, lap));
    return *begin >= 0 && *end > *begin;
}

struct Verifier {
    Track track;
    Sim sim;
    DemoState reader;
    int slot = -1, controlled = -1;
    GivenControls after_step;

    ~Verifier()
    {
        gf_close(reader.in);
        sim_destroy(&sim);
        unload_track(&track);
    }
};

// Whether a ride's first checkpoint is the rider as a race puts it on the
// grid: on its place, at rest, with the gate still up. A ride that need
// not begin there could begin at any speed.
bool on_the_gate(Verifier *v, const RiderCheckpoint &first, const VerifyOptions &o)
{
    Rider *r = v->sim.race.slots[v->slot].rider;
    if (checkpoint_tick(first) > v->sim.race.start_tick)
        return false;
    RiderCheckpoint before = checkpoint_take(*r, v->sim.physics, checkpoint_tick(first));
    race_place_on_grid(sim_track(v->sim), r, o.gate_slot >= 0 ? o.gate_slot : v->slot, o.gate_position);
    RiderCheckpoint placed = checkpoint_take(*r, v->sim.physics, checkpoint_tick(first));
    checkpoint_restore(r, &v->sim.physics, before, checkpoint_tick(first));
    // A tick or two of settling onto the ground after being put there.
    CheckpointDifference d = checkpoint_difference(placed, first, RideTolerance());
    return d.position <= 1 && d.velocity <= 2 && d.angular_velocity <= 2;
}

} // namespace

VerifyReport verify_demo(const std::string &demo, const VerifyOptions &o)
{
    VerifyReport report;
    auto error = [&](const std::string &why) {
        report.result = VERIFY_ERROR;
        report.message = why;
        return report;
    };
    Verifier v;
    DemoState &r = v.reader;
    r.in = gf_open(demo.c_str(), "rb");
    std::string why;
    if (!r.in)
        return error("can't open the demo '" + demo + "'");
    if (!demo_read_header(r.in, &r, &why))
        return error("the demo '" + demo + "' can't be read: " + why);
    for (size_t i = 0; i < r.controlled.size() && v.controlled < 0; ++i)
        if (o.rider < 0 || r.controlled[i] == o.rider)
            v.controlled = (int)i;
    if (v.controlled < 0)
        return error(o.rider < 0 ? "the demo holds no rider's controls"
                                 : "the demo holds no controls of rider " + std::to_string(o.rider));
    v.slot = report.rider = r.controlled[(size_t)v.controlled];

    // The race the demo was of, every rider replayed; the checked one is
    // then ridden from its checkpoints instead.
    v.track.terrain.drawn = false;
    sim_create(&v.sim, &v.track);
    Sim &sim = v.sim;
    sim.settings.learning = false;
    sim.verifying = true;
    sim.demo.chosen = demo;
    int lineup[SLOTS] = {};
    if (!race_start(&sim, lineup, true, false, 0, 1000, 0, 1) || !sim.demo.in ||
        sim.demo.riders.size() != r.riders.size())
        return error("can't play the demo '" + demo + "'");
    // Its riders move from the verifier's own reading of the file.
    demo_close(&sim);
    RiderSlot &own = sim.race.slots[v.slot];
    if (!own.rider)
        return error("the demo's rider " + std::to_string(v.slot) + " has no bike");
    const Terrain &ground = sim_track(sim).terrain;
    own.kind = KIND_LOCAL;
    rider_enable(own.rider);

    RiderCheckpoint checkpoint;
    VerifiedSecond *second = nullptr;
    for (int block = 0; demo_read_block(&r); ++block) {
        // The others where the block has them.
        for (int k = 0; k < (int)r.riders.size(); ++k) {
            RiderSlot &s = sim.race.slots[k];
            RiderSnapshot snapshot;
            if (block > 0 && k != v.slot && s.rider && demo_block_snapshot(r, k, &snapshot))
                snapshot_apply(s.rider, ground, snapshot, 1);
        }
        RiderSnapshot recorded;
        if (!demo_block_snapshot(r, v.slot, &recorded))
            return error("a block of the demo can't be read");
        if (block > 0) {
            SnapshotDifference d = snapshot_difference(snapshot_encode(*own.rider, ground), recorded, ground);
            second->snapshot_position = std::max(second->snapshot_position, d.position);
            second->snapshot_orientation = std::max(second->snapshot_orientation, d.orientation);
            second->snapshot_state |= d.state;
            ++second->ticks;
        }
        bool has_checkpoint = demo_block_checkpoint(r, v.controlled, &checkpoint);
        if (block % DEMO_CHECKPOINT_BLOCKS == 0) {
            if (!has_checkpoint)
                return error("the demo's checkpoint of second " + std::to_string(block / DEMO_CHECKPOINT_BLOCKS + 1) +
                             " can't be read");
            RiderCheckpoint ridden = checkpoint_take(*own.rider, sim.physics, sim.race.tick);
            if (second) {
                second->has_end = true;
                second->end = checkpoint_difference(ridden, checkpoint, o.tolerance);
                // A contact, or its wake: the other rider was not ridden
                // again, and what it left behind takes seconds to die away.
                int age = checkpoint_contact_age(checkpoint);
                second->contact = age >= 0 && age <= CONTACT_WAKE_SECONDS * DEMO_CHECKPOINT_BLOCKS;
                second->down = checkpoint_crashed(checkpoint);
            }
            if (block == 0 && o.from_gate && !on_the_gate(&v, checkpoint, o)) {
                report.result = VERIFY_REFUSED;
                report.message = "refused: the ride does not begin at rest on its place at the starting gate";
                return report;
            }
            // The race's clock is the recording's from its first checkpoint
            // on (a lap recorded from the lap line starts a tick after its
            // header was written). The starting gate stays as the race left
            // it: a race recorded from its start drops it as it ticks on, and
            // a time trial's never drops.
            if (block == 0)
                sim.race.tick = checkpoint_tick(checkpoint);
            // The next second starts from the recorded state put back, as
            // the recording rode on from it: each second stands on its own.
            if (checkpoint_tick(checkpoint) != sim.race.tick ||
                !checkpoint_restore(own.rider, &sim.physics, checkpoint, sim.race.tick)) {
                VerifiedSecond broken;
                broken.second = (int)report.seconds.size() + 1;
                broken.first_tick = sim.race.tick;
                broken.refused = "its checkpoint does not fit the demo";
                report.seconds.push_back(broken);
                break;
            }
            VerifiedSecond next;
            // Until its end says otherwise (a demo may end before), a second
            // starting in a contact's wake is in it.
            int wake = checkpoint_contact_age(checkpoint);
            next.contact = wake >= 0 && wake <= CONTACT_WAKE_SECONDS * DEMO_CHECKPOINT_BLOCKS;
            next.second = (int)report.seconds.size() + 1;
            next.first_tick = sim.race.tick;
            report.seconds.push_back(next);
            second = &report.seconds.back();
        }
        // The next tick with the controls it was given: read ahead.
        long at = r.file_size - (long)gf_remaining(r.in);
        bool more = demo_read_block(&r);
        GivenControls given;
        bool readable = more && demo_block_controls(r, v.controlled, &given);
        if (more) {
            gf_seek(r.in, at);
            --r.next_block;
        }
        if (!more)
            break;
        if (!readable) {
            second->refused = "its controls can't be read";
            break;
        }
        if (given.when & CONTROLS_BEFORE_STEP)
            sim_set_input(&sim, v.slot, given.input);
        v.after_step = given;
        SlotController c;
        if (given.when & CONTROLS_AFTER_STEP)
            c = {drive_recorded, nullptr, &v.after_step};
        sim.controllers[v.slot] = c;
        sim_tick(&sim);
    }
    sim.controllers[v.slot] = SlotController();
    // A checkpoint the demo ended on begins no second.
    if (!report.seconds.empty() && report.seconds.back().ticks == 0 && report.seconds.back().refused.empty())
        report.seconds.pop_back();

    const TimingGates &gates = sim_track(sim).objects.gates;
    for (int lap = 1; lap <= laps_completed(gates, own.next_gate); ++lap) {
        VerifyReport::Lap window;
        if (lap_window(sim, v.slot, lap, &window.begin, &window.end))
            report.laps.push_back(window);
    }

    // Judge the seconds asked for.
    int begin = -1, end = -1;
    if (o.lap > 0) {
        if (!lap_window(sim, v.slot, o.lap, &begin, &end))
            return error("rider " + std::to_string(v.slot) + " never finished lap " + std::to_string(o.lap) +
                         " in the demo");
        report.lap_begin = begin, report.lap_end = end;
    }
    report.result = VERIFY_OK;
    report.message = "verified";
    for (VerifiedSecond &s : report.seconds) {
        if (s.refused.empty())
            s.refused = judge(s, o.tolerance);
        bool counts = o.lap == 0 || (s.first_tick < end && s.first_tick + DEMO_CHECKPOINT_BLOCKS > begin);
        if (counts && !s.refused.empty() && report.result == VERIFY_OK) {
            report.result = VERIFY_REFUSED;
            report.message = "refused: second " + std::to_string(s.second) + ": " + s.refused;
        }
    }
    // A lap's every tick must have been ridden again.
    if (report.result == VERIFY_OK && o.lap > 0 &&
        (report.seconds.empty() || report.seconds.front().first_tick > begin ||
         report.seconds.back().first_tick + report.seconds.back().ticks < end)) {
        report.result = VERIFY_REFUSED;
        report.message = "refused: the demo does not hold the whole lap";
    }
    if (report.seconds.empty())
        return error("the demo holds no whole second");
    return report;
}
