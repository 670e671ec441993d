// The race server's check of a lap before it is kept as a record: the
// client offered its ride from the race's start up to the lap's end
// (race/ride.h); the server fetches it in pieces it asks for (16 a
// quarter second, so the race's own datagrams keep their room), and rides
// it again on a thread of its own, one ride at a time, with the verifier
// (race/verify.h). The lap counts only when every second of the ride rides
// again as it was recorded, the ride begins at rest on the rider's place at
// the gate, and it holds the lap claimed, line to line.
//
// Bounds: a ride is at most RIDE_PACKED_MAX bytes packed (checked from its
// offer, before any piece is kept) and RIDE_UNPACKED_MAX unpacked; at most
// four rides are fetched at once and four wait to be ridden again, one of
// each from a network; a ride that stops coming for ten seconds, or comes
// slower than a quarter of the rate asked, is given up.
#include "net/server_local.h"

#include "files/digest.h"
#include "files/game_file.h"
#include "race/demo.h"
#include "race/ride.h"
#include "race/timing.h"
#include "race/verify.h"

#include <algorithm>

namespace
{

const size_t max_fetches = 4, max_checks = 4;
// Seconds a lap seen whole waits for the client's offer of its ride (older
// clients never offer one), and for a place to fetch it in.
const double offer_wait = 5, fetch_wait = 60;
// A ride's pieces are asked for 16 at a time every quarter second (64 KB
// a second): with its state datagrams the client stays well inside the
// datagrams a second the server takes from an address, so that its rider
// never goes silent for the others while its ride comes.
const double ask_interval = 0.25;
const int ask_pieces = 16;

void give_up(Server *s, int slot, const char *why)
{
    ServerClient::ClaimedLap &claim = s->clients[slot].claimed;
    server_log("slot %d (%s): a lap of %s: %s: no record", slot, claim.lap.name.c_str(),
               lap_time_text(claim.lap.ticks).c_str(), why);
    claim = ServerClient::ClaimedLap();
}

// Rides being fetched: in all, and from one network.
size_t fetches(const Server &s, const NetAddress *network)
{
    size_t n = 0;
    for (const ServerClient &c : s.clients)
        n += c.used && c.claimed.ride.active && (!network || net_same_network(c.address, *network));
    return n;
}

// Rides from a network waiting to be ridden again or being ridden.
size_t checks_from(const Server &s, const NetAddress &address)
{
    uint64_t network = net_network_hash(address);
    size_t n = 0;
    for (const std::unique_ptr<RideCheck> &j : s.ride_checks)
        n += j->network == network;
    return n;
}

// Rides the ride again (on the check's thread): the verdict in
// `refused`, and for a lap that counts its ghost and the whole ride.
void check_ride(RideCheck *j)
{
    std::string ride;
    if (!ride_unpack(j->packed.data(), j->packed.size(), RIDE_UNPACKED_MAX, &ride)) {
        j->refused = "its ride can't be unpacked";
        return;
    }
    GameFile *out = gf_open(j->file.c_str(), "wb");
    bool written = out && gf_write(out, ride.data(), ride.size()) == ride.size();
    gf_close(out);
    if (!written) {
        j->refused = "its ride can't be put where it is ridden again";
        gf_remove(j->file.c_str());
        return;
    }
    DemoState d;
    d.in = gf_open(j->file.c_str(), "rb");
    std::string why;
    if (!d.in || !demo_read_header(d.in, &d, &why))
        j->refused = "its ride is no demo (" + why + ")";
    else if (d.track != j->folder)
        j->refused = "its ride is of another track";
    else if (d.riders.size() != 1 || d.controlled.size() != 1)
        j->refused = "its ride is not of one rider and its controls";
    else if (d.start_tick != j->race_start_tick)
        j->refused = "its ride is of another race";
    else if (d.riders[0].bike != j->lap.bike)
        j->refused = "its ride is on another bike";
    if (j->refused.empty()) {
        VerifyOptions o;
        o.rider = 0;
        o.from_gate = true;
        o.gate_slot = j->slot;
        o.gate_position = j->gate_position;
        VerifyReport r = verify_demo(j->file, o);
        bool lap = std::any_of(r.laps.begin(), r.laps.end(), [&](const VerifyReport::Lap &l) {
            return l.begin == j->begin_tick && l.end == j->end_tick;
        });
        if (r.result != VERIFY_OK)
            j->refused = r.message;
        else if (!lap)
            j->refused = "its ride holds no such lap";
    }
    // The lap's ghost: the ride's snapshots from one lap line to the next.
    for (int block = 0, first = 0; j->refused.empty() && demo_read_block(&d); ++block) {
        RiderCheckpoint c;
        if (block == 0)
            first = demo_block_checkpoint(d, 0, &c) ? checkpoint_tick(c) : 0;
        int tick = first + block;
        RiderSnapshot shot;
        if (tick >= j->begin_tick && tick <= j->end_tick && demo_block_snapshot(d, 0, &shot))
            j->snapshots.insert(j->snapshots.end(), shot.bytes, shot.bytes + SNAPSHOT_BYTES);
    }
    gf_close(d.in);
    gf_remove(j->file.c_str());
    if (j->refused.empty()) {
        digest_bytes((const uint8_t *)ride.data(), ride.size(), j->ride_digest);
        j->ride = std::move(ride);
    }
}

void start_check(Server *s)
{
    RideCheck *j = s->ride_checks.front().get();
    j->started = true;
    j->thread = std::thread([j] {
        check_ride(j);
        j->done = true;
    });
}

// A ride fetched whole waits to be ridden again.
void queue_check(Server *s, int slot)
{
    ServerClient &c = s->clients[slot];
    ServerClient::ClaimedLap &claim = c.claimed;
    if (s->ride_checks.size() >= max_checks) {
        give_up(s, slot, "too many rides wait to be ridden again");
        return;
    }
    std::unique_ptr<RideCheck> j(new RideCheck);
    j->slot = slot;
    j->network = net_network_hash(c.address);
    j->track = claim.track;
    j->folder = s->tracks[claim.track].folder;
    j->file = s->config.records_folder + "/checking-" + std::to_string(++s->rides_checked) + ".rvdemo";
    j->lap = claim.lap;
    j->description = c.description;
    j->race_start_tick = claim.race_start_tick;
    j->gate_position = claim.gate_position;
    j->begin_tick = claim.begin_tick;
    j->end_tick = claim.end_tick;
    j->packed = std::move(claim.ride.bytes);
    server_log("slot %d (%s): riding a lap of %s again", slot, claim.lap.name.c_str(),
               lap_time_text(claim.lap.ticks).c_str());
    claim = ServerClient::ClaimedLap();
    s->ride_checks.push_back(std::move(j));
}

} // namespace

void take_ride_offer(Server *s, int slot, const uint8_t *b, int length)
{
    ServerClient::ClaimedLap &claim = s->clients[slot].claimed;
    if (length < 46 || !claim.active || claim.offered || wire_u32(b, 14) != claim.race_id ||
        wire_i32(b, 18) != claim.end_tick)
        return;
    uint32_t size = wire_u32(b, 22);
    if (size == 0 || size > RIDE_PACKED_MAX) {
        give_up(s, slot, "its ride is larger than a ride is kept");
        return;
    }
    claim.offered = true;
    claim.ride_size = size;
    std::copy(b + 26, b + 46, claim.ride_digest);
}

void take_ride_piece(Server *s, int slot, const uint8_t *b, int length, double now)
{
    ServerClient::ClaimedLap &claim = s->clients[slot].claimed;
    if (!claim.ride.active || wire_u32(b, 9) != claim.race_id || wire_i32(b, 13) != claim.end_tick ||
        wire_u32(b, 17) != claim.ride_size || !std::equal(b + 25, b + 45, claim.ride_digest))
        return;
    int result = transfer_take_bytes(&claim.ride, wire_u32(b, 21), b + NET_RIDE_PIECE_HEADER,
                                     length - NET_RIDE_PIECE_HEADER, now);
    if (result == TRANSFER_BROKEN)
        give_up(s, slot, "its ride is not the one offered");
    else if (result == TRANSFER_DONE)
        queue_check(s, slot);
}

void server_rides_step(Server *s, double now)
{
    for (int k = 0; k < SLOTS; ++k) {
        ServerClient &c = s->clients[k];
        ServerClient::ClaimedLap &claim = c.claimed;
        if (!c.used || !claim.active || !claim.seen)
            continue;
        if (!claim.offered) {
            if (now - claim.at > offer_wait)
                give_up(s, k, "no ride came to ride it again");
            continue;
        }
        if (!claim.ride.active) {
            // One network fetches one ride at a time, each within the time
            // its size takes at a quarter of the asking rate, so that no
            // one holds the fetches or the checks by sending slowly.
            if (fetches(*s, nullptr) < max_fetches && fetches(*s, &c.address) == 0 && checks_from(*s, c.address) == 0) {
                transfer_begin(&claim.ride, 0, "", now);
                transfer_expect(&claim.ride, claim.ride_size, claim.ride_digest);
                claim.fetch_deadline = now + 30 + claim.ride_size / (ask_pieces * TRANSFER_PIECE_BYTES);
            } else if (now - claim.at > fetch_wait) {
                give_up(s, k, "its ride could not be fetched in time");
            }
            continue;
        }
        if (transfer_timed_out(claim.ride, now) || now > claim.fetch_deadline) {
            give_up(s, k, "its ride stopped coming");
            continue;
        }
        uint32_t first;
        int count;
        if (now < claim.next_ask || !transfer_ask_due(&claim.ride, now, &first, &count))
            continue;
        claim.next_ask = now + ask_interval;
        WireWriter w;
        w.u8(NET_RIDE_ASK);
        w.u32(claim.race_id);
        w.u32((uint32_t)claim.end_tick);
        w.u8(std::min(count, ask_pieces));
        w.u32(first);
        send_client(s, k, w);
    }

    // The ride being ridden again: its verdict taken, the next one started.
    if (!s->ride_checks.empty() && s->ride_checks.front()->done) {
        std::unique_ptr<RideCheck> j = std::move(s->ride_checks.front());
        s->ride_checks.pop_front();
        j->thread.join();
        s->rides_refused += !j->refused.empty();
        if (!j->refused.empty())
            server_log("slot %d (%s): a lap of %s did not ride again: %s: no record", j->slot, j->lap.name.c_str(),
                       lap_time_text(j->lap.ticks).c_str(), j->refused.c_str());
        else
            keep_lap_record(s, j->slot, j->track, j->lap, j->description, j->snapshots, j->ride, j->ride_digest, now);
    }
    if (!s->ride_checks.empty() && !s->ride_checks.front()->started)
        start_check(s);
}
