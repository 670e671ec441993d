// The race server's lap records: a lap the rider's client reports is a
// record only when the server saw it too, in the snapshots it relayed
// (every gate of the lap in order, no jump, and a time on the server's own
// clock within half a second of the claim), and then rode it again from
// the client's ride (net/server_rides.cpp). The ten best of each track are
// kept with the best lap's demo and the ride it was checked from, and the
// demo is sent in pieces.
#include "net/server_local.h"

#include "files/game_file.h"
#include "platform/tick_math.h"
#include "race/snapshot.h"
#include "race/timing.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace
{

// No motocross lap is shorter than ten seconds.
const int min_lap_ticks = 10 * TICKS_PER_SECOND;
// A rider's snapshot within this many feet of a gate's reach passes it
// (snapshots come every few ticks and show the chassis, not the wheel).
const float lap_watch_margin = 12;
// A lap claimed and the lap the server saw agree within half a second and
// within three seconds of each other (the crossing and the snapshots come
// by different ways).
const int claim_tolerance = TICKS_PER_SECOND / 2;
const double claim_wait = 3;

std::string records_file(const Server &s, const std::string &track)
{
    return s.config.records_folder + "/" + track + ".records";
}

// A file's bytes, at most `limit` of them; false when it cannot be read
// or is longer.
bool read_file(const std::string &name, size_t limit, std::string *out)
{
    GameFile *f = gf_open(name.c_str(), "rb");
    if (!f)
        return false;
    out->clear();
    char buffer[8192];
    size_t n;
    while ((n = gf_read(f, buffer, sizeof buffer)) > 0 && out->size() <= limit)
        out->append(buffer, n);
    gf_close(f);
    return out->size() <= limit;
}

// Writes a file whole: a new file renamed over the old one.
bool write_whole(const std::string &name, const std::string &bytes)
{
    GameFile *f = gf_open_new(name.c_str());
    if (!f)
        return false;
    bool ok = gf_write(f, bytes.data(), bytes.size()) == bytes.size();
    return gf_replace(f, name.c_str()) && ok;
}

std::string today()
{
    time_t t = time(nullptr);
    struct tm local;
    localtime_r(&t, &local);
    char text[16];
    strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

} // namespace

std::string record_demo_file(const Server &s, const std::string &track)
{
    return s.config.records_folder + "/" + track + ".rvdemo";
}

std::string record_ride_file(const Server &s, const std::string &track)
{
    return s.config.records_folder + "/" + track + ".ride.rvdemo";
}

void server_records_open(Server *s)
{
    s->records.assign(s->tracks.size(), LapRecords());
    s->record_demos.assign(s->tracks.size(), std::string());
    for (size_t i = 0; i < s->tracks.size(); ++i) {
        const std::string &track = s->tracks[i].folder;
        s->records[i].track = track;
        std::string text;
        if (read_file(records_file(*s, track), 1 << 16, &text) && !lap_records_parse(text, &s->records[i]))
            server_log("%s is not a table of lap records: not read", records_file(*s, track).c_str());
        s->records[i].track = track;
        std::string demo;
        if (!read_file(record_demo_file(*s, track), RECORD_DEMO_MAX_BYTES, &demo))
            continue;
        if (ghost_demo_valid(std::vector<uint8_t>(demo.begin(), demo.end()), track))
            s->record_demos[i] = demo;
        else
            server_log("%s is not a record lap of %s: not sent", record_demo_file(*s, track).c_str(), track.c_str());
    }
}

void server_lap_line(Server *s, int slot, int tick, double now)
{
    ServerClient &c = s->clients[slot];
    int start = c.lap_start_tick;
    if (tick > s->tick + 2 * TICKS_PER_SECOND)
        return; // a crossing from the future is no lap
    c.lap_start_tick = tick;
    if (start < 0 || tick <= start || tick - start < min_lap_ticks)
        return;
    LapRecord lap;
    lap.ticks = tick - start;
    lap.name = c.description.name.empty() ? "#" + c.description.number : c.description.name;
    lap.bike = c.description.bike;
    lap.date = today();
    LapRecords trial = s->records[(size_t)s->track_index];
    if (lap_records_insert(&trial, lap) < 0)
        return;
    // It would be on the table: it waits for the server's own sight of the
    // lap and for the client's ride to ride it again.
    c.claimed = ServerClient::ClaimedLap();
    c.claimed.active = true;
    c.claimed.lap = lap;
    c.claimed.begin_tick = start;
    c.claimed.end_tick = tick;
    c.claimed.track = (size_t)s->track_index;
    c.claimed.race_id = s->race_id;
    c.claimed.race_start_tick = s->start_tick;
    c.claimed.gate_position = c.start_position;
    c.claimed.at = now;
    settle_claimed_lap(s, slot, now);
}

void server_watch_lap(Server *s, int slot, const uint8_t *snapshot, double now)
{
    ServerClient &c = s->clients[slot];
    const ServerTrack &t = current_track(*s);
    if (t.normal_lap_count <= 0 || t.gates.size() < (size_t)(t.first_lap_count + t.normal_lap_count))
        return;
    RiderSnapshot shot;
    std::copy(snapshot, snapshot + SNAPSHOT_BYTES, shot.bytes);
    float x, z;
    snapshot_ground_point(shot, t.side, &x, &z);
    // No bike covers more than 200 ft a second (136 mph), nor jumps far
    // between two points a tick apart.
    if (c.seen_tick >= 0) {
        float dx = x - c.seen_x, dz = z - c.seen_z;
        float reach = 200.0f * (float)std::max(s->tick - c.seen_tick, 1) / TICKS_PER_SECOND + 10;
        if (dx * dx + dz * dz > reach * reach)
            c.seen_spoiled = true;
    }
    c.seen_x = x, c.seen_z = z, c.seen_tick = s->tick;
    auto near = [&](int entry) {
        size_t k = (size_t)(entry % UNTIMED_GATE);
        if (entry < 0 || k >= t.checkpoints.size())
            return false;
        const Checkpoint &g = t.checkpoints[k];
        float gx = x - g.centre[0], gz = z - g.centre[2], reach = g.radius + lap_watch_margin;
        return gx * gx + gz * gz <= reach * reach;
    };
    const int *lap = t.gates.data() + t.first_lap_count;
    if (c.seen_gate < 0) {
        if (near(lap[t.normal_lap_count - 1])) {
            c.seen_gate = 0;
            c.seen_start = s->tick;
            c.seen_spoiled = false;
        }
        return;
    }
    if (!near(lap[c.seen_gate]))
        return;
    if (++c.seen_gate < t.normal_lap_count)
        return;
    c.seen_lap = c.seen_spoiled ? -1 : s->tick - c.seen_start;
    c.seen_at = now;
    c.seen_gate = 0;
    c.seen_start = s->tick;
    c.seen_spoiled = false;
    settle_claimed_lap(s, slot, now);
}

void settle_claimed_lap(Server *s, int slot, double now)
{
    ServerClient &c = s->clients[slot];
    ServerClient::ClaimedLap &claim = c.claimed;
    if (!claim.active || claim.seen)
        return;
    bool seen = c.seen_lap >= 0 && std::fabs(c.seen_at - claim.at) <= claim_wait;
    if (!seen) {
        if (now - claim.at > claim_wait) {
            server_log("slot %d (%s): a lap of %s the server did not see ridden: no record", slot,
                       claim.lap.name.c_str(), lap_time_text(claim.lap.ticks).c_str());
            claim = ServerClient::ClaimedLap();
        }
        return;
    }
    if (std::abs(c.seen_lap - claim.lap.ticks) > claim_tolerance) {
        server_log("slot %d (%s): a lap of %s the server saw take %s: no record", slot, claim.lap.name.c_str(),
                   lap_time_text(claim.lap.ticks).c_str(), lap_time_text(c.seen_lap).c_str());
        claim = ServerClient::ClaimedLap();
        c.seen_lap = -1;
        return;
    }
    // Seen: it counts once its ride has been ridden again.
    claim.seen = true;
    c.seen_lap = -1;
}

void keep_lap_record(Server *s, int slot, size_t track_index, const LapRecord &lap, const RiderDescription &rider,
                     const std::vector<uint8_t> &snapshots, const std::string &ride, const uint8_t ride_digest[20],
                     double now)
{
    if (track_index >= s->records.size() || track_index >= s->record_rides.size())
        return;
    LapRecords &table = s->records[track_index];
    int place = lap_records_insert(&table, lap);
    if (place < 0)
        return;
    const std::string &track = table.track;
    server_log("slot %d (%s): lap record %d on %s: %s", slot, lap.name.c_str(), place + 1, track.c_str(),
               lap_record_line(lap).c_str());
    if (!write_whole(records_file(*s, track), lap_records_text(table)))
        server_log("can't write %s", records_file(*s, track).c_str());
    if (place == 0) {
        // The record lap as a ghost, from the ride ridden again, and the
        // ride itself, which anyone may ride again too.
        std::string demo = lap_ghost_demo(track, rider, snapshots);
        s->record_demos[track_index] = demo;
        if (!write_whole(record_demo_file(*s, track), demo))
            server_log("can't write %s", record_demo_file(*s, track).c_str());
        if (!write_whole(record_ride_file(*s, track), ride))
            server_log("can't write %s", record_ride_file(*s, track).c_str());
        ServerWhole &sent = s->record_rides[track_index];
        sent.made = true;
        sent.bytes = ride;
        std::copy(ride_digest, ride_digest + 20, sent.digest);
    }
    if (place == 0 && (size_t)s->track_index == track_index)
        send_text_all(s, "Lap record on " + track + ": " + lap_record_line(lap), now);
    if ((size_t)s->track_index != track_index)
        return;
    for (int k = 0; k < SLOTS; ++k)
        if (s->clients[k].used && s->clients[k].phase != PHASE_WELCOMED)
            send_records(s, k, now);
}

void send_records(Server *s, int slot, double now)
{
    WireWriter data;
    lap_records_write(s->records[(size_t)s->track_index], &data);
    queue_reliable(s, slot, RELIABLE_RECORDS, data, now);
}
