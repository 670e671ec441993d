// Recording and playing demos.
#include "race/demo.h"

#include "files/game_file.h"
#include "physics/rider.h"
#include "platform/log.h"
#include "platform/utf8.h"
#include "race/progress.h"
#include "race/race.h"
#include "race/snapshot.h"
#include "track/track.h"
#include "track/track_list.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Records a race as a header plus one block per tick, and reads such files back to play, seek and
// count them. Recording goes start, tick, stop: demo_record_start writes the header and fixes
// which slots keep controls, and demo_record_tick numbers its blocks with `blocks_written`.
// Playing goes through demo_open, whose header gives the rider and controlled counts from which
// block sizes and offsets are computed; demo_read_block then loads one block and the demo_block
// functions cut parts out of it. Both directions share sim->demo, with `out` and `in` as separate
// files but `block` as one common buffer.
const char *const DEFAULT_DEMO = "@demos/default.rvdemo";

std::string last_lap_demo(const std::string &track)
{
    return track_file(track, "lastlap.rvdemo");
}

std::string fastest_lap_demo(const std::string &track)
{
    return track_file(track, "fastlap.rvdemo");
}

std::string ridden_lap_demo(const std::string &track)
{
    return track_file(track, "riddenlap.rvdemo");
}

std::string beaten_lap_demo(const std::string &track)
{
    return track_file(track, "beatenlap.rvdemo");
}

namespace
{

// The largest header numbers a demo may give: a day of ticks, a thousand
// laps; anything beyond is not a demo of this game.
const int max_ticks = 24 * 3600 * TICKS_PER_SECOND, max_laps = 1000000;

// Reads one whole line ("\n" included) into `line` without it; false when
// the line is missing, cut off or too long.
bool read_line(GameFile *f, std::string *line)
{
    char buffer[1024];
    if (!gf_gets(f, buffer, sizeof buffer))
        return false;
    size_t n = strlen(buffer);
    if (n == 0 || buffer[n - 1] != '\n')
        return false;
    // Header text (numbers, names) is UTF-8; a broken sequence is replaced.
    *line = utf8_repair(std::string(buffer, n - 1));
    return true;
}

// Must use the same test as the loops that write the rider lines and the snapshots: a reader takes
// this number as the count of both.
int recorded_count(const Sim &sim)
{
    int n = 0;
    for (int k = 0; k < SLOTS; ++k)
        n += demo_records(sim, k);
    return n;
}

// Closes the demo too, so `in` is null after a failed open, and returns false so that demo_open
// can pass the result straight on.
bool fail(Sim *sim, const std::string &name, const std::string &why)
{
    zeph_log("Can't play the demo '%s': %s\n", name.c_str(), why.c_str());
    demo_close(sim);
    return false;
}

// The bytes of one block of a demo.
size_t block_bytes(const DemoState &d, int block)
{
    size_t controlled = d.controlled.size();
    // With two riders, one of them controlled, block 0 holds two snapshots, one control record and
    // one checkpoint; blocks 1 to 127 lack the checkpoint and block 128 has one again.
    return d.riders.size() * SNAPSHOT_BYTES + controlled * CONTROL_BYTES +
           (demo_checkpoint_block(block) ? controlled * CHECKPOINT_BYTES : 0);
}

// Where a block starts in the file.
long block_start(const DemoState &d, int block)
{
    long plain = (long)(d.riders.size() * SNAPSHOT_BYTES + d.controlled.size() * CONTROL_BYTES);
    // Counts the checkpoint blocks before this one, rounding up because block 0 is one of them:
    // block 0 gives 127 / 128 = 0, blocks 1 to 128 give 1, and block 129 gives 256 / 128 = 2.
    long checkpoints = (long)(block + DEMO_CHECKPOINT_BLOCKS - 1) / DEMO_CHECKPOINT_BLOCKS;
    return d.block_offset + (long)block * plain + checkpoints * (long)(d.controlled.size() * CHECKPOINT_BYTES);
}

// Whether a slot's controls and checkpoints go into the recording: a rider
// ridden on this machine, offline (a server's race is recorded from the
// snapshots received, a second behind).
bool records_controls(const Sim &sim, int slot)
{
    const RiderSlot &s = sim.race.slots[slot];
    return !sim.network.connected && demo_records(sim, slot) && (is_own_slot(s) || s.keeps_controls);
}

} // namespace

bool plain_track_folder(const std::string &name)
{
    // A control character would make a folder no one can type and break
    // the demo header's line that names it.
    for (char c : name)
        if ((unsigned char)c < 32 || c == 127)
            return false;
    // The empty test stands first, so name[0] is looked at only when there is a character. Two
    // dots are refused anywhere in the name, so "a..b" fails as well as "..".
    return !name.empty() && name.size() < 256 && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find("..") == std::string::npos && name[0] != '@' &&
           name[0] != '.';
}

bool demo_track_folder(const std::string &name)
{
    // The prefix is ten characters long, so substr(10) is reached only when the name has at least
    // that many. "downloads/hill" is tested as "hill"; "downloads/" alone leaves an empty name and
    // "downloads/a/b" leaves a separator, and both are refused.
    return plain_track_folder(name) || (name.compare(0, 10, "downloads/") == 0 && plain_track_folder(name.substr(10)));
}

bool demo_records(const Sim &sim, int slot)
{
    const RiderSlot &s = sim.race.slots[slot];
    if (!s.rider)
        return false;
    // In a server's race remote riders are recorded too; the local one counts only while it has a
    // start slot.
    if (sim.network.connected)
        return s.kind != KIND_LOCAL || has_start_slot(sim.network);
    // Replayed riders are left out, so a ghost raced against does not end up in the new recording.
    return s.kind == KIND_LOCAL || s.kind == KIND_ROBOT;
}

void demo_record_start(Sim *sim)
{
    DemoState &d = sim->demo;
    // Ends a recording still running before a name is opened for writing: its pending rename has
    // to move the default demo away before "wb" empties that same file.
    demo_record_stop(sim);
    const RaceState &race = sim->race;
    std::string name = !d.record_name.empty() ? d.record_name
                       : race.time_trial      ? last_lap_demo(sim_track(*sim).folder)
                                              : DEFAULT_DEMO;
    d.out = gf_open(name.c_str(), "wb");
    if (!d.out)
        return;
    gf_printf(d.out, "RV06 %d %d %d %d %d\n", recorded_count(*sim), race.time_limit, race.laps, race.start_tick,
              race.tick);
    gf_printf(d.out, "%s\n", sim_track(*sim).folder.c_str());
    for (int k = 0; k < SLOTS; ++k) {
        if (!demo_records(*sim, k))
            continue;
        const Rider *r = race.slots[k].rider;
        if (is_remote(*sim, k)) {
            // A remote rider as the server described it.
            const RiderOutfit &o = sim->network.riders[k];
            gf_printf(d.out, "%s|%s|%s|%s|%s\n%s\n", o.bike.c_str(), o.body_texture.c_str(), o.bike_texture.c_str(),
                      o.wheel_texture.c_str(), o.head_texture.c_str(), o.number.c_str());
            continue;
        }
        gf_printf(d.out, "%s", demo_rider_lines(*r).c_str());
    }
    d.recorded_controls.clear();
    gf_printf(d.out, "controls");
    // `index` counts recorded riders, not slots. With riders recorded in slots 0, 3 and 5 and
    // controls kept for 0 and 5, the line reads "controls 0 2" while `recorded_controls` holds 0
    // and 5.
    for (int k = 0, index = 0; k < SLOTS; ++k) {
        if (!demo_records(*sim, k))
            continue;
        if (records_controls(*sim, k)) {
            // The list is settled here for the whole recording. demo_record_tick walks it without
            // testing the slots again, so the control part of each block keeps the size the header
            // promises.
            d.recorded_controls.push_back(k);
            gf_printf(d.out, " %d", index);
        }
        ++index;
    }
    gf_printf(d.out, "\n");
    d.blocks_written = 0;
    gf_flush(d.out);
}

bool demo_checkpoint_block(int block)
{
    // Block 0 qualifies. Before anything is read, demo_block_checkpoint asks about block -1, whose
    // remainder is -1, and so gets false.
    return block % DEMO_CHECKPOINT_BLOCKS == 0;
}

// Must give the same two lines, with the textures in the same order, as demo_record_start writes
// for a remote rider, since demo_read_header splits both alike.
std::string demo_rider_lines(const Rider &r)
{
    char text[512];
    snprintf(text, sizeof text, "%s|%s|%s|%s|%s\n%s\n", r.spec.name, r.skins[TEX_BODY].c_str(),
             r.skins[TEX_BIKE].c_str(), r.skins[TEX_WHEELS].c_str(), r.skins[TEX_HEAD].c_str(), r.number);
    return text;
}

void demo_append_controls(const Sim &sim, int slot, int block, std::vector<uint8_t> *out)
{
    // The controls in block n led from the state in block n - 1 to the one in block n. Block 0 has
    // no state before it, so it stores default controls to keep its size.
    ControlRecord c = control_encode(block > 0 ? sim.given[slot] : GivenControls());
    out->insert(out->end(), c.bytes, c.bytes + CONTROL_BYTES);
}

void demo_append_checkpoint(Sim *sim, int slot, std::vector<uint8_t> *out)
{
    Rider *r = sim->race.slots[slot].rider;
    // A slot without a rider still adds a default checkpoint, because a missing one would shift
    // every later block away from where block_start looks for it.
    RiderCheckpoint c = r ? checkpoint_take(*r, sim->physics, sim->race.tick) : RiderCheckpoint();
    // The rider rides on from its checkpoint put back, as it is when
    // ridden again: setting a body's orientation can move it by a hair,
    // and both rides take the same hair.
    if (r)
        checkpoint_restore(r, &sim->physics, c, sim->race.tick);
    out->insert(out->end(), c.bytes, c.bytes + CHECKPOINT_BYTES);
}

void demo_record_tick(Sim *sim)
{
    DemoState &d = sim->demo;
    if (!d.out)
        return;
    // The whole tick in one write: a recording cut off ends between ticks
    // or inside its last one, never in the middle of what came before.
    // In a server's race every rider is recorded one second behind, from
    // the snapshots received: one timeline for all of them.
    const NetworkRace &network = sim->network;
    const Terrain &ground = sim_track(*sim).terrain;
    // At tick 127 this is 0, the first moment that can be recorded. At tick 126 it is -1 and the
    // function returns without counting a block, so block 0 of a server's race is written later
    // than its header.
    int behind = sim->race.tick - 127;
    // Until there is a ring for each slot, the snapshots are taken from the riders themselves.
    bool from_rings = network.connected && network.rings.size() == SLOTS;
    if (from_rings && behind < 0)
        return;
    // This is also the buffer demo_read_block fills, so recording a tick drops the block last
    // read. Parts of a read block must be taken out before the next tick is recorded, as
    // demo_play_tick does within one call.
    std::vector<uint8_t> &tick = d.block;
    tick.clear();
    // Slot order and the same test as in the header, so the nth snapshot belongs to the nth rider
    // described there.
    for (int k = 0; k < SLOTS; ++k) {
        if (!demo_records(*sim, k))
            continue;
        const Rider *r = sim->race.slots[k].rider;
        RiderSnapshot s = from_rings && k < SLOTS ? ring_sample(network.rings[(size_t)k], behind, r, ground)
                                                  : snapshot_encode(*r, ground);
        tick.insert(tick.end(), s.bytes, s.bytes + SNAPSHOT_BYTES);
    }
    // The controls given in the tick just run (none before the first), and
    // every 128th block the state they led to.
    for (int k : d.recorded_controls)
        demo_append_controls(*sim, k, d.blocks_written, &tick);
    // Checkpoints come last, both because the reader expects them after all control records and
    // because taking one also puts the rider's state back; the snapshots above are from before
    // that.
    if (demo_checkpoint_block(d.blocks_written))
        for (int k : d.recorded_controls)
            demo_append_checkpoint(sim, k, &tick);
    // Raised only now: until here it is the number of the block being built, which the controls
    // and the checkpoint test depend on.
    ++d.blocks_written;
    gf_write(d.out, tick.data(), tick.size());
    gf_flush(d.out);
}

void demo_record_stop(Sim *sim)
{
    DemoState &d = sim->demo;
    if (!d.out)
        return;
    // Closed before the rename, so that the finished file gets the new name. Clearing the name
    // afterwards keeps the next recording from being renamed as well.
    gf_close(d.out);
    d.out = nullptr;
    if (!d.pending_rename.empty()) {
        gf_rename(DEFAULT_DEMO, ("@demos/" + d.pending_rename).c_str());
        d.pending_rename.clear();
    }
}

bool demo_open(Sim *sim, const std::string &wanted)
{
    DemoState &d = sim->demo;
    demo_close(sim);
    // demo_read_header clears this too, but a file that can't be opened never gets there and would
    // leave the previous demo's riders in place.
    d.riders.clear();
    d.at_end = false;
    d.ticks_played = 0;
    std::string name = !wanted.empty()        ? wanted
                       : !d.chosen.empty()    ? d.chosen
                       : sim->race.time_trial ? fastest_lap_demo(sim->settings.track_folder)
                                              : DEFAULT_DEMO;
    d.in = gf_open(name.c_str(), "rb");
    if (!d.in)
        return fail(sim, name, "it can't be opened");
    std::string why;
    if (!demo_read_header(d.in, &d, &why))
        return fail(sim, name, why);
    return true;
}

bool demo_read_header(GameFile *f, DemoState *d, std::string *why)
{
    auto failed = [why](const char *reason) {
        *why = reason;
        return false;
    };
    d->riders.clear();
    d->controlled.clear();
    d->at_end = false;
    d->next_block = 0;
    d->block.clear();
    // The file must stand at its start here: this size and the block offset below are both derived
    // from the bytes remaining, and demo_seek uses that offset as a position in the file.
    d->file_size = (long)gf_remaining(f);
    std::string line;
    int version = 0, riders = 0, time_limit = 0, laps = 0, start_tick = 14 * TICKS_PER_SECOND, first_tick = 0;
    // Version, rider count and time limit are required. A shorter header may leave out the last
    // three numbers, which then keep the defaults set above.
    if (!read_line(f, &line) || sscanf(line.c_str(), "RV%d %d %d %d %d %d", &version, &riders, &time_limit, &laps,
                                       &start_tick, &first_tick) < 3)
        return failed("no demo header");
    if (version == 4)
        return failed("demos of version 4 are not played");
    if (version != 5 && version != 6)
        return failed("an unknown demo version");
    if (riders < 0 || riders > SLOTS)
        return failed("the rider count is not 0 to 40");
    if (time_limit < 0 || time_limit > max_ticks || laps < 0 || laps > max_laps || start_tick < 0 ||
        start_tick > max_ticks || first_tick < 0 || first_tick > max_ticks)
        return failed("impossible race numbers");
    // The name comes from the file, so it is checked before it can become part of a path.
    if (!read_line(f, &d->track) || !demo_track_folder(d->track))
        return failed("no track name");
    for (int k = 0; k < riders; ++k) {
        std::string look, number;
        if (!read_line(f, &look) || !read_line(f, &number))
            return failed("a rider's description is cut off");
        RiderOutfit rider;
        std::string *fields[5] = {&rider.bike, &rider.body_texture, &rider.bike_texture, &rider.wheel_texture,
                                  &rider.head_texture};
        size_t from = 0;
        // An empty field stays an empty string and missing ones are left empty: "a||b" gives bike
        // "a", no body texture and bike texture "b", after which `from` is past the end and the
        // loop stops. The fifth field takes the rest of the line, further bars included.
        for (int field = 0; field < 5 && from <= look.size(); ++field) {
            size_t bar = field < 4 ? look.find('|', from) : std::string::npos;
            *fields[field] = look.substr(from, bar == std::string::npos ? std::string::npos : bar - from);
            from = bar == std::string::npos ? look.size() + 1 : bar + 1;
        }
        rider.number = number.substr(0, 7);
        d->riders.push_back(rider);
    }
    if (version >= 6) {
        // The riders whose controls the demo holds: each once, in order.
        if (!read_line(f, &line) || line.compare(0, 8, "controls") != 0)
            return failed("no controls line");
        const char *at = line.c_str() + 8;
        while (*at) {
            char *end = nullptr;
            long index = strtol(at, &end, 10);
            // strtol would skip white space and accept a sign, so the space is tested separately.
            // Indices must rise, which rules out duplicates and keeps the list no longer than the
            // rider list. A trailing space fails too, as no number follows it.
            if (end == at || *at != ' ' || index < 0 || index >= riders ||
                (!d->controlled.empty() && index <= d->controlled.back()))
                return failed("a broken controls line");
            d->controlled.push_back((int)index);
            at = end;
        }
    }
    d->version = version;
    // What the header used up: with 5000 bytes in the file and 4880 left, the blocks start at 120.
    d->block_offset = d->file_size - (long)gf_remaining(f);
    d->time_limit = time_limit;
    d->laps = laps;
    d->start_tick = start_tick;
    d->first_tick = first_tick;
    return true;
}

bool demo_read_block(DemoState *d)
{
    size_t want = block_bytes(*d, d->next_block);
    d->block.resize(want);
    // Once the end was met nothing more is read until demo_seek or a new header clears the flag,
    // so later calls leave the block empty.
    size_t got = d->at_end || !d->in ? 0 : gf_read(d->in, d->block.data(), want);
    if (got < want) {
        d->at_end = true;
        // Cut to what arrived, so the size tests in the demo_block functions still give out the
        // parts that are whole. Of 100 bytes, the 39-byte snapshots of riders 0 and 1 can be used
        // and rider 2's, which would end at 117, can't.
        d->block.resize(got);
        return false;
    }
    ++d->next_block;
    return true;
}

bool demo_block_snapshot(const DemoState &d, int rider, RiderSnapshot *out)
{
    size_t at = (size_t)rider * SNAPSHOT_BYTES;
    if (rider < 0 || rider >= (int)d.riders.size() || at + SNAPSHOT_BYTES > d.block.size())
        return false;
    memcpy(out->bytes, d.block.data() + at, SNAPSHOT_BYTES);
    return true;
}

bool demo_block_controls(const DemoState &d, int controlled, GivenControls *out)
{
    size_t at = d.riders.size() * SNAPSHOT_BYTES + (size_t)controlled * CONTROL_BYTES;
    if (controlled < 0 || controlled >= (int)d.controlled.size() || at + CONTROL_BYTES > d.block.size())
        return false;
    ControlRecord record;
    memcpy(record.bytes, d.block.data() + at, CONTROL_BYTES);
    return control_decode(record, out);
}

bool demo_block_checkpoint(const DemoState &d, int controlled, RiderCheckpoint *out)
{
    size_t at =
        d.riders.size() * SNAPSHOT_BYTES + d.controlled.size() * CONTROL_BYTES + (size_t)controlled * CHECKPOINT_BYTES;
    // After a whole read `next_block` is already one past the loaded block, hence the - 1: with
    // block 128 loaded it stands at 129.
    if (controlled < 0 || controlled >= (int)d.controlled.size() || at + CHECKPOINT_BYTES > d.block.size() ||
        !demo_checkpoint_block(d.next_block - 1))
        return false;
    memcpy(out->bytes, d.block.data() + at, CHECKPOINT_BYTES);
    return true;
}

int demo_tick_count(const DemoState &d)
{
    // With at least one rider a block is never of size zero, which the division below relies on.
    if (!d.in || d.riders.empty() || d.file_size < d.block_offset)
        return 0;
    // Whole blocks: by their size without checkpoints, then one less while
    // the checkpoints they carry do not fit.
    long plain = (long)(d.riders.size() * SNAPSHOT_BYTES + d.controlled.size() * CONTROL_BYTES);
    int blocks = (int)((d.file_size - d.block_offset) / plain);
    // block_start(blocks) is also where block `blocks` - 1 ends. Take 1000 bytes of data, 100 a
    // plain block and 250 of checkpoints: the first guess is 10, blocks 10, 9 and 8 would end at
    // 1250, 1150 and 1050, and 7 fits at 950.
    while (blocks > 0 && block_start(d, blocks) > d.file_size)
        --blocks;
    return blocks;
}

void demo_close(Sim *sim)
{
    DemoState &d = sim->demo;
    gf_close(d.in);
    d.in = nullptr;
}

void demo_play_tick(Sim *sim)
{
    DemoState &d = sim->demo;
    if (!d.in)
        return;
    if (demo_read_block(&d))
        ++d.ticks_played;
    // Counts replayed riders rather than slots: if slots 1 and 4 are replayed, they take the
    // demo's riders 0 and 1. It moves on even when a snapshot is missing, so the pairing holds.
    int rider = 0;
    for (int k = 0; k < SLOTS; ++k) {
        RiderSlot &s = sim->race.slots[k];
        if (!s.rider || s.kind != KIND_REPLAYED)
            continue;
        RiderSnapshot snapshot;
        bool whole = demo_block_snapshot(d, rider++, &snapshot);
        if (whole)
            snapshot_apply(s.rider, sim_track(*sim).terrain, snapshot, 1);
        // A rider without a whole snapshot stays where it was, with its demo sound at zero.
        s.demo_sound = whole ? 1.0f : 0.0f;
    }
}

bool demo_only_playing(const Sim &sim)
{
    const DemoState &d = sim.demo;
    if (!d.in || d.out)
        return false;
    for (int k = 0; k < SLOTS; ++k)
        if (sim.race.slots[k].rider && sim.race.slots[k].kind != KIND_REPLAYED)
            return false;
    return true;
}

void demo_seek(Sim *sim, float seconds)
{
    DemoState &d = sim->demo;
    RaceState &race = sim->race;
    if (!demo_only_playing(*sim))
        return;
    // Aims two blocks short, because two are played at the end. At tick 1000, going back 300 ticks
    // seeks to block 698, plays 698 and 699 and leaves the race at tick 700. Near the start the
    // block is held at 0 and the race lands on tick 2.
    int target = std::max(0, race.tick + (int)(seconds * TICKS_PER_SECOND) - 2);
    // Nothing of the race has changed yet, so a failed seek leaves playback as it was.
    if (!gf_seek(d.in, block_start(d, target)))
        return;
    d.at_end = false;
    // Has to follow the file position, since demo_read_block derives from it whether the block
    // carries checkpoints.
    d.next_block = target;
    target += 2;
    if (target < race.tick) {
        // Back in time: crossings made after the new tick never happened.
        for (int k = 0; k < SLOTS; ++k) {
            RiderSlot &s = race.slots[k];
            int keep = (int)s.gate_ticks.size();
            // Trims from the end only. With a target of 700, crossings {200, -1, 650, 900} keep
            // three entries, the negative one in the middle included; {200, -1, 900} keep just the
            // first.
            while (keep > 0 && (s.gate_ticks[(size_t)keep - 1] > target || s.gate_ticks[(size_t)keep - 1] < 0))
                --keep;
            if (s.rider)
                set_race_position(sim, k, keep);
        }
        race.results_final = false;
        results_update(sim);
    }
    race.tick = target;
    // After both reads `next_block` equals the race tick again.
    demo_play_tick(sim);
    demo_play_tick(sim);
}

bool demo_copy(const std::string &from, const std::string &to)
{
    GameFile *in = gf_open(from.c_str(), "rb");
    if (!in)
        return false;
    // Written whole or not at all: a failed copy (a full disk) leaves
    // neither a half file nor its scratch copy behind.
    GameFile *out = gf_open_new(to.c_str());
    if (!out) {
        gf_close(in);
        return false;
    }
    char block[1024];
    size_t n;
    while ((n = gf_read(in, block, sizeof block)) > 0)
        gf_write(out, block, n);
    gf_close(in);
    return gf_replace(out, to.c_str()) == 1;
}
