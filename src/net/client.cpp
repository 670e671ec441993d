// The network client's state machine and datagrams.
#include "net/client.h"

#include "net/client_local.h"

#include "files/digest.h"
#include "files/game_file.h"
#include "physics/aids.h"
#include "platform/language.h"
#include "platform/log.h"
#include "platform/messages.h"
#include "race/demo.h"
#include "race/progress.h"
#include "race/race.h"
#include "race/timing.h"
#include "track/track.h"
#include "track/track_list.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// Runs the client's side of a race held on a server. net_poll connects when a server is set,
// passes datagrams from the server's address to net_handle, and sends what is due; the handlers
// move c->state from contacting, through the track and the riders, to racing. Until then
// send_handshake repeats the message the state calls for, which makes up for losses either way.
// Once racing, snapshots and gate crossings go out instead. Messages that must arrive wait in
// c->out, where only the front one is sent until its ack comes. Every datagram sent here leaves
// through send_bytes, which refuses a writer that overflowed.
bool send_bytes(NetClient *c, const WireWriter &w)
{
    if (c->socket < 0 || w.overflow)
        return false;
    if (net_send(c->socket, w.bytes, w.length, c->address) < 0) {
        // With no error name the failure is not shown, but the caller still gets false and the
        // bytes are not counted.
        if (const char *name = net_error_name())
            show_messagef("sendto error (%.100s)", name);
        return false;
    }
    c->bytes_sent += (uint64_t)w.length;
    return true;
}

namespace
{

// Pending reliable messages kept at most (a flood of chat lines is cut).
const size_t client_reliable_queue = 256;

// Begins a datagram with nine bytes: the kind, then the id and key the welcome gave. The hello
// cannot use it, as neither is known yet, and acks carry the id without the key.
WireWriter header(const NetClient &c, int kind)
{
    WireWriter w;
    w.u8(kind);
    w.u32(c.client_id);
    w.u32(c.key);
    return w;
}

void send_short(NetClient *c, int kind, uint32_t value)
{
    WireWriter w = header(*c, kind);
    w.u32(value);
    send_bytes(c, w);
}

// Back to no connection: the socket closed, every field reset; the server
// address is forgotten so nothing reconnects by itself.
void reset(NetClient *c, Sim *sim)
{
    // Closed before the assignment below overwrites the number, after which nothing could close
    // it.
    net_close(c->socket);
    NetClient fresh;
    // What outlives a connection is carried over by hand: the player's choices and the byte
    // counts. A new field that must survive a disconnect has to be added here.
    fresh.password = c->password;
    fresh.fake_lag = c->fake_lag;
    fresh.fake_loss = c->fake_loss;
    fresh.record_demo = c->record_demo;
    fresh.player_name = c->player_name;
    fresh.bytes_sent = c->bytes_sent;
    fresh.bytes_received = c->bytes_received;
    // A track being made goes on being made; its end is still awaited.
    fresh.fetch.child = c->fetch.child;
    *c = fresh;
    sim->network.connected = false;
    sim->network.server_race = false;
    sim->network.start_slot = SLOTS;
    ride_record_stop(sim);
}

RiderDescription own_description(const NetClient &c, const Sim &sim)
{
    RiderDescription d;
    // Assigning through the base reference copies just the outfit part, so the name is set
    // separately.
    static_cast<RiderOutfit &>(d) = sim.settings.player;
    d.name = c.player_name;
    return d;
}

// Builds the whole datagram now, with its sequence number, and leaves the sending to net_poll. A
// resend time of now makes it due as soon as it reaches the front of the queue. When the queue is
// full the message is dropped before it takes a number, so the server sees no gap in the sequence.
void queue_reliable(NetClient *c, int sub_kind, const WireWriter &data, double now)
{
    if (c->out.size() >= client_reliable_queue) {
        show_message(_("Too many messages waiting for the server"));
        return;
    }
    WireWriter w = header(*c, NET_RELIABLE);
    w.u32(c->next_out_sequence);
    w.u8(sub_kind);
    w.raw(data.bytes, data.length);
    ReliableOut m;
    m.resend_time = now;
    m.sequence = c->next_out_sequence++;
    m.bytes.assign(w.bytes, w.bytes + w.length);
    c->out.push_back(std::move(m));
}

// Asks for a welcome. It tells whether a password is set, never the password itself; the proof
// follows once the welcome has brought the key and the server's share.
void send_hello(NetClient *c)
{
    WireWriter w;
    w.u8(NET_HELLO);
    w.u8(c->password.empty() ? 0 : 1);
    w.u8(0), w.u8(0), w.u8(0);
    w.u32(c->client_value);
    w.u32(7);
    send_bytes(c, w);
}

// Resolves the server, opens the socket and sends the first hello; net_poll repeats the hello a
// second later if no welcome has come.
void connect(NetClient *c, Sim *sim, double now)
{
    if (!net_resolve(&c->address, c->server.c_str(), NET_DEFAULT_PORT)) {
        show_message(_("Can't resolve address\n"));
        // Without a server name net_poll does not call connect again; otherwise a failure would be
        // retried, and its message shown, at each poll.
        c->server.clear();
        return;
    }
    c->have_address = true;
    c->socket = net_socket();
    if (c->socket < 0) {
        show_message(_("Can't create socket\n"));
        c->server.clear();
        return;
    }
    c->state = NET_CONTACTING;
    c->last_send = now;
    // The fraction of the second in microseconds (12.5 gives 500000), then mixed by a
    // multiplication that wraps in 32 bits. The value goes out in the client info and into its
    // digest.
    double micro = std::fmod(now, 1.0) * 1e6;
    c->random_value = (uint32_t)micro * 1103515245u + 12345u;
    remote_clear(&sim->network);
    sim->network.connected = true;
    // SLOTS is one past the last slot and stands for having no start slot.
    sim->network.start_slot = SLOTS;
    show_message(_("Contacting server\n"));
    send_hello(c);
}

// The password proven by the shares, to a server whose welcome carried
// its own; the older proof is never sent (a server could test guesses of
// the password against it offline).
void send_password(NetClient *c)
{
    if (c->password.empty() || !c->server_share_known)
        return;
    // Started once for a welcome: the client info is repeated each second, and the repeats go on
    // using the same share. A new welcome clears c->pake, because the start depends on that
    // welcome's key.
    if (!c->pake.started && !pake_start(&c->pake, c->password, c->key, c->client_value, false))
        return;
    uint8_t proof[PAKE_PROOF_BYTES];
    if (!pake_proof(c->pake, c->server_share, false, proof))
        return;
    WireWriter w = header(*c, NET_PASSWORD);
    w.raw(c->pake.share, PAKE_SHARE_BYTES);
    w.raw(proof, PAKE_PROOF_BYTES);
    send_bytes(c, w);
}

// Answers the welcome, with the password proof sent ahead of the info at each repeat.
void send_client_info(NetClient *c, const Sim &sim)
{
    send_password(c);
    WireWriter w = header(*c, NET_CLIENT_INFO);
    w.u32(0); // the older password proof: never sent
    w.u32(c->client_value);
    w.u32(c->random_value);
    uint8_t digest[20];
    // A hash without a nonzero byte counts as no track known, and the digest is then made with an
    // empty text in its place.
    bool known = std::any_of(c->track_hash, c->track_hash + 20, [](uint8_t b) { return b != 0; });
    net_info_digest(c->key, c->random_value, known ? digest_hex(c->track_hash) : std::string(), digest);
    w.raw(digest, 20);
    w.text(description_text(own_description(*c, sim)), NET_DESCRIPTION_MAX);
    send_bytes(c, w);
}

// Sends the one message that fits the state. It never changes the state: that happens when
// net_handle takes the server's reply, so a lost message or reply only costs another second.
void send_handshake(NetClient *c, Sim *sim)
{
    switch (c->state) {
    case NET_CONTACTING:
        send_hello(c);
        break;
    case NET_WELCOMED:
        zeph_log("Sending client info\n");
        send_client_info(c, *sim);
        break;
    case NET_TRACK_KNOWN:
        zeph_log("Sending track acknowledgment\n");
        send_short(c, NET_TRACK_ACK, c->race_id);
        break;
    case NET_RECEIVING_RIDERS: {
        zeph_log("Sending bike acknowledgment %d\n", c->highest_slot);
        WireWriter w = header(*c, NET_RIDER_ACK);
        w.u32(c->race_id);
        // The highest slot taken so far acknowledges the riders up to it, as take_rider accepts
        // them in rising order only.
        w.u32((uint32_t)c->highest_slot);
        send_bytes(c, w);
        break;
    }
    case NET_RACE_STARTED:
        send_short(c, NET_READY, c->race_id);
        break;
    case NET_NEW_RACE_ANNOUNCED:
        zeph_log("Sending restart\n");
        // race_id is already the new race's here: net_handle stored it together with this state.
        send_short(c, NET_RESTART, c->race_id);
        break;
    case NET_LEAVING: {
        WireWriter w = header(*c, NET_LEAVE);
        if (send_bytes(c, w))
            show_message(_("Disconnecting\n"));
        break;
    }
    }
}

// Sends the player's own snapshot on every fourth tick (100 and 104, not 101 to 103). A client
// without a start slot sends none.
void send_state(NetClient *c, Sim *sim)
{
    const NetworkRace &n = sim->network;
    if (!has_start_slot(n) || c->client_id >= SLOTS || sim->race.tick % 4 != 0)
        return;
    const Rider *r = sim->race.slots[c->client_id].rider;
    if (!r)
        return;
    WireWriter w = header(*c, NET_STATE);
    w.u32(c->race_id);
    w.u32(c->server_value);
    w.u32((uint32_t)sim->race.tick);
    RiderSnapshot s = snapshot_encode(*r, sim_track(*sim).terrain);
    w.raw(s.bytes, SNAPSHOT_BYTES);
    send_bytes(c, w);
}

// At a lap line the ride so far is offered to the server: a lap it might
// keep as a record counts only once the server has ridden it again.
void offer_ride(NetClient *c, Sim *sim, int tick, double now)
{
    if (!ride_record_flush(sim))
        return;
    const std::vector<uint8_t> &packed = sim->ride.packed;
    NetClient::RideOffer offer;
    offer.race_id = c->race_id;
    offer.end_tick = tick;
    offer.size = (uint32_t)packed.size();
    digest_bytes(packed.data(), packed.size(), offer.digest);
    // Kept apart from the race, which a new race clears while the server
    // may still be fetching the last lap's ride.
    c->offered_ride = packed;
    c->ride_offered_at = now;
    // Offers of earlier races go first, then the oldest of this race until four are left.
    while (!c->ride_offers.empty() && c->ride_offers.front().race_id != c->race_id)
        c->ride_offers.pop_front();
    c->ride_offers.push_back(offer);
    while (c->ride_offers.size() > 4)
        c->ride_offers.pop_front();
    WireWriter data;
    data.u32(c->race_id);
    data.u32((uint32_t)tick);
    data.u32(offer.size);
    data.raw(offer.digest, 20);
    queue_reliable(c, RELIABLE_RIDE, data, now);
}

// Queues the player's newest gate crossing when its gate count changed.
void report_crossing(NetClient *c, Sim *sim, double now)
{
    if (!has_start_slot(sim->network) || c->client_id >= SLOTS)
        return;
    const RiderSlot &s = sim->race.slots[c->client_id];
    if (!s.rider || s.next_gate == c->reported_gates)
        return;
    // The old count is kept for the lap test below, which must see whether this crossing completed
    // a lap.
    int before = c->reported_gates;
    c->reported_gates = s.next_gate;
    // next_gate counts the gates crossed, so the newest crossing is one less: a count of 5 reports
    // position 4 and its tick. A count of 0 gives position -1 and tick -1.
    int position = s.next_gate - 1;
    int tick = position >= 0 && position < (int)s.gate_ticks.size() ? s.gate_ticks[(size_t)position] : -1;
    WireWriter data;
    data.u32(c->race_id);
    data.u32((uint32_t)position);
    data.u32((uint32_t)tick);
    queue_reliable(c, RELIABLE_CROSSINGS, data, now);
    // A flying lap that would be on the server's table is offered (the
    // server asks for no other).
    const TimingGates &gates = sim_track(*sim).objects.gates;
    int laps = laps_completed(gates, s.next_gate);
    // The first lap begins at the start and not at a flying crossing, so offers begin with the
    // second. A crossing that completes no further lap ends here too.
    if (tick <= 0 || laps < 2 || laps <= laps_completed(gates, before))
        return;
    // The lap is timed from the line that ended the lap before: crossed at tick 6000 and now at
    // 11000, it took 5000 ticks.
    int line = lap_end_position(gates, laps - 1);
    int start = line >= 0 && line < (int)s.gate_ticks.size() ? s.gate_ticks[(size_t)line] : -1;
    // A copy, so that the trial insertion leaves the server's table as it was received. While no
    // table is known, the lap is offered regardless.
    LapRecords table = c->records;
    LapRecord lap;
    lap.ticks = tick - start;
    if (start >= 0 && lap.ticks > 0 && (!c->records_known || lap_records_insert(&table, lap) >= 0))
        offer_ride(c, sim, tick, now);
}

// Sends the pieces of an offered ride the server asks for.
void answer_ride_ask(NetClient *c, const uint8_t *b, int length, double now)
{
    if (length < NET_RIDE_ASK_BYTES)
        return;
    // Noted even when no offer matches, since net_ride_wanted counts two seconds from the latest
    // ask.
    c->ride_asked_at = now;
    uint32_t race = wire_u32(b, 1);
    int end = wire_i32(b, 5), count = std::clamp((int)b[9], 1, (int)TRANSFER_WINDOW);
    uint32_t first = wire_u32(b, 10);
    // Just the newest ride is kept, and an older offer's pieces are cut from its beginning. This
    // needs the packed ride to grow at its end only, or the older offer's digest would no longer
    // fit.
    const std::vector<uint8_t> &packed = c->offered_ride;
    for (const NetClient::RideOffer &offer : c->ride_offers) {
        if (offer.race_id != race || offer.end_tick != end || offer.size > packed.size())
            continue;
        uint32_t pieces = transfer_pieces(offer.size);
        // Stops at the ride's last piece: with 10 pieces, an ask for 4 from number 8 sends 8 and
        // 9.
        for (uint32_t p = first; p < pieces && p < first + (uint32_t)count; ++p) {
            WireWriter w = header(*c, NET_RIDE_PIECE);
            w.u32(race);
            w.u32((uint32_t)end);
            w.u32(offer.size);
            w.u32(p);
            w.raw(offer.digest, 20);
            size_t at = (size_t)p * TRANSFER_PIECE_BYTES;
            // The last piece is as long as what is left of the offer, not of the packed ride,
            // which may have grown since.
            w.raw(packed.data() + at, (int)std::min<size_t>(TRANSFER_PIECE_BYTES, offer.size - at));
            send_bytes(c, w);
        }
        return;
    }
}

// Keeps the clock and the ping from a tick at byte 5 and an echo at byte 9. The caller must have
// checked that the datagram has at least 13 bytes.
void take_time(NetClient *c, Sim *sim, const uint8_t *b)
{
    int tick = wire_i32(b, 5);
    uint32_t echo = wire_u32(b, 9);
    if (tick > 0) {
        // The first time of a race sets the local clock too. After that only a later tick counts,
        // so a datagram that arrives out of order cannot turn server_tick back.
        if (c->server_tick == 0) {
            sim->race.tick = tick;
            c->server_tick = tick;
        } else if (tick > c->server_tick) {
            c->server_tick = tick;
        }
    }
    if (echo != 0) {
        // A hostile echo must not overflow the difference.
        int64_t ping = (int64_t)sim->race.tick - (int64_t)(int32_t)echo;
        // The echo is a tick of this client sent back by the server: at tick 1000 an echo of 990
        // is a ping of 10 ticks. An echo from ahead of the clock gives 0.
        c->ping = (int)std::clamp<int64_t>(ping, 0, 1 << 20);
        if (c->client_id < SLOTS)
            sim->network.ping[c->client_id] = c->ping;
    }
    // The first time received after the race was loaded begins the racing state, which ends the
    // repeated ready messages.
    if (c->state == NET_RACE_STARTED) {
        const RaceState &race = sim->race;
        show_message(
            race_length_text(race.time_limit ? race.laps : race.race_laps, race.time_limit / (60 * TICKS_PER_SECOND))
                .c_str());
        c->state = NET_RACING;
    }
}

// Takes the other riders' gate crossings: the race id at byte 6, a count at 10, then 12 bytes for
// each from 14. A message of another race changes nothing.
void take_crossings(NetClient *c, Sim *sim, const uint8_t *b, int length)
{
    if (length < 14 || wire_u32(b, 6) != c->race_id)
        return;
    uint32_t count = wire_u32(b, 10);
    // Dividing the length avoids the overflow that multiplying a huge count by 12 could bring. A
    // length of 38 has room for two entries.
    if (count > (uint32_t)(length - 14) / 12)
        return;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t *e = b + 14 + 12 * i;
        int slot = wire_i32(e, 0), position = wire_i32(e, 4), tick = wire_i32(e, 8);
        // The player's own slot is passed over, as its crossings are found here and reported to
        // the server. An entry out of range, or for a slot without a rider, is skipped without
        // losing the rest.
        if (slot < 0 || slot >= SLOTS || (uint32_t)slot == c->client_id || position < 0 ||
            position > NET_MAX_GATE_POSITION || !sim->race.slots[slot].rider)
            continue;
        RiderSlot &s = sim->race.slots[slot];
        // Must come before the tick is stored: the write below needs gate_ticks to reach this
        // position.
        set_race_position(sim, slot, position + 1);
        s.gate_ticks[(size_t)position] = tick;
    }
    results_update(sim);
}

// Text from the wire shown as a message: cut, control bytes made blanks.
std::string shown_text(const uint8_t *b, int length, int offset)
{
    std::string t = wire_text(b, length, offset, NET_RELIABLE_TEXT);
    // The cast matters where char is signed: bytes from 128 up, as in UTF-8 letters, would be
    // negative and turn into blanks.
    for (char &ch : t)
        if ((unsigned char)ch < 32 && ch != '\n')
            ch = ' ';
    return t;
}

// Acknowledges a reliable message, then acts on it if it is the next in sequence. A repeat is
// acknowledged again, because the earlier ack may have been lost, but its effect is not repeated.
void take_reliable(NetClient *c, Sim *sim, const uint8_t *b, int length)
{
    if (length < 6)
        return;
    uint32_t sequence = wire_u32(b, 1);
    WireWriter ack;
    ack.u8(NET_ACK);
    ack.u32(c->client_id);
    ack.u32(sequence);
    // The ack returns the four bytes after the sequence, with zeros where the message is shorter.
    for (int i = 5; i < 9; ++i)
        ack.u8(i < length ? b[i] : 0);
    send_bytes(c, ack);
    if (sequence != c->next_in_sequence)
        return;
    // Counted before the kind is looked at, so a kind not handled here does not hold up the
    // messages after it.
    ++c->next_in_sequence;
    switch (b[5]) {
    case RELIABLE_CROSSINGS:
        take_crossings(c, sim, b, length);
        break;
    case RELIABLE_TEXT:
        show_message(shown_text(b, length, 6).c_str());
        break;
    case RELIABLE_RECORDS:
        if (lap_records_read(b, length, 6, &c->records))
            c->records_known = true;
        break;
    case RELIABLE_OPTION:
        if (wire_text(b, length, 6, 64) == "no_arcade") {
            c->arcade_disabled = true;
            bool was_on = sim->settings.setup.arcade;
            sim->settings.setup.arcade = false;
            // The setting alone serves bikes set up later; a rider already on the track needs the
            // new setup applied now.
            if (c->client_id < SLOTS)
                if (Rider *r = sim->race.slots[c->client_id].rider)
                    apply_bike_setup(r, sim->settings.setup);
            if (was_on)
                show_message(_("Arcade physics disabled"));
        }
        break;
    }
}

// Takes the next race: its id, time limit, laps and start tick as four numbers from byte 1, the
// track's 20-byte hash at 17 and its name at 37. Whatever the race before left in the client is
// cleared only once all of it is accepted.
void take_announcement(NetClient *c, Sim *sim, const TrackList &tracks, const uint8_t *b, int length, double now)
{
    if (length < 38)
        return;
    uint32_t race_id = wire_u32(b, 1);
    // Zero means no race is known yet and any is taken. After a new race was announced race_id
    // holds its id, so a late announcement of the old one is ignored.
    if (c->race_id != 0 && race_id != c->race_id)
        return;
    int time_limit = wire_i32(b, 5), laps = wire_i32(b, 9), start_tick = wire_i32(b, 13);
    if (race_id == 0 || time_limit < 0 || time_limit > 24 * 3600 * TICKS_PER_SECOND || laps < 0 || laps > 1000 ||
        start_tick < 0 || start_tick > 3600 * TICKS_PER_SECOND)
        return;
    // Comes before any field is changed: with no folder to ride in, the state stays as it is, the
    // handshake goes on and a later announcement is tried afresh.
    std::string folder = race_track_here(c, wire_text(b, length, 37, NET_TRACK_NAME_MAX), b + 17, tracks, now);
    if (folder.empty())
        return;
    c->race_id = race_id;
    c->time_limit = time_limit;
    c->laps = laps;
    c->start_tick = start_tick;
    std::copy(b + 17, b + 37, c->track_hash);
    c->track_folder = folder;
    NetworkRace &n = sim->network;
    remote_clear(&n);
    for (RiderDescription &d : n.riders)
        d = RiderDescription();
    std::fill(c->lineup, c->lineup + SLOTS, LINEUP_EMPTY);
    n.start_slot = SLOTS;
    c->highest_slot = NET_NO_SLOT;
    // Zero makes take_time set the local clock from the new race's first time.
    c->server_tick = 0;
    c->reported_gates = 0;
    c->state = NET_TRACK_KNOWN;
}

// Stores one rider of the lineup. Slots must come in rising order, though gaps are allowed: after
// slot 3, slot 5 is taken and a repeated 3 is ignored. The acknowledgment goes out with the next
// handshake.
void take_rider(NetClient *c, Sim *sim, const uint8_t *b, int length)
{
    if (length < 9)
        return;
    int slot = wire_i32(b, 5);
    if (slot < 0 || slot >= SLOTS || (c->highest_slot != NET_NO_SLOT && slot <= c->highest_slot))
        return;
    RiderDescription d;
    if (!description_parse(wire_text(b, length, 9, NET_DESCRIPTION_MAX), &d))
        return;
    sim->network.riders[slot] = d;
    c->lineup[slot] = LINEUP_REMOTE;
    c->highest_slot = slot;
    c->state = NET_RECEIVING_RIDERS;
}

void take_race_start(NetClient *c, Sim *sim, const uint8_t *b, int length)
{
    if (length < 9)
        return;
    int start = wire_i32(b, 5);
    NetworkRace &n = sim->network;
    // A number outside the slots leaves the player without a start slot, and then neither states,
    // crossings nor a ride are sent.
    n.start_slot = start >= 0 && start < SLOTS ? start : SLOTS;
    n.server_race = true;
    n.track_folder = c->track_folder;
    n.start_tick = c->start_tick;
    c->lineup[c->client_id] = LINEUP_HUMAN;
    bool started = race_start(sim, c->lineup, false, c->record_demo, c->time_limit, c->laps, 0, c->race_id);
    // The state is not advanced, so another start message can try the loading again.
    if (!started) {
        show_messagef(_("Can't load track '%.150s'\n"), c->track_folder.c_str());
        return;
    }
    sim->race.watched_slot = (int)c->client_id;
    // A differing track is only reported; the race goes on with the local one.
    if (!std::equal(c->track_hash, c->track_hash + 20, sim->track->digest))
        show_messagef(_("Client track modified - does not match server's track (%.100s)\n"), c->track_folder.c_str());
    // Begins from the count the race starts with, so that it is not itself reported as a crossing.
    c->reported_gates = sim->race.slots[c->client_id].next_gate;
    if (has_start_slot(n))
        ride_record_start(sim, (int)c->client_id);
    // From here the handshake sends ready, and a repeated start message no longer passes
    // net_handle's state test, so it cannot load the race twice.
    c->state = NET_RACE_STARTED;
}

void take_states(NetClient *c, Sim *sim, const uint8_t *b, int length)
{
    if (length < 17)
        return;
    uint32_t count = wire_u32(b, 13);
    // Checked against the length before any record is read; a datagram too short for its count is
    // dropped whole, its time included.
    if (count > (uint32_t)(length - 17) / NET_RECORD_BYTES) {
        show_message("State packet too small");
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t *r = b + 17 + NET_RECORD_BYTES * i;
        uint32_t word = wire_u32(r, 0);
        // The low six bits are the slot and the rest the ping: 647 is 10 * 64 + 7, slot 7 with a
        // ping of 10 ticks.
        int slot = (int)(word & 63), ping = (int)(word >> 6), tick = wire_i32(r, 4);
        if (slot >= SLOTS || (uint32_t)slot == c->client_id)
            continue;
        RiderSnapshot s;
        std::copy(r + 8, r + 8 + SNAPSHOT_BYTES, s.bytes);
        remote_receive(sim, slot, tick, s, ping);
    }
    // A state datagram carries the same tick and echo as a time message, so either kind keeps the
    // clock and can begin the racing state.
    take_time(c, sim, b);
}

} // namespace

// Hands one datagram to its handler if the state allows its kind; late, repeated or short ones
// mostly fall through without effect. The sender is not checked here but in net_poll. A disconnect
// resets the whole client, so a caller must look at c->socket before going on.
void net_handle(NetClient *c, Sim *sim, const TrackList &tracks, const uint8_t *b, int length, double now)
{
    if (length < 1)
        return;
    bool known = c->client_id < SLOTS;
    bool race_matches = length >= 5 && wire_u32(b, 1) == c->race_id;
    bool in_race = c->state == NET_RACE_STARTED || c->state == NET_RACING;
    switch (b[0]) {
    case NET_FULL:
        show_message(_("Server is full\n"));
        break;
    case NET_WELCOME:
        if (c->state != NET_CONTACTING || length < 13)
            break;
        // The id is used as an index into the slots throughout, so one out of range is never
        // stored.
        if (wire_u32(b, 1) >= SLOTS)
            break;
        // The state stays at contacting, so the hellos go on.
        if (wire_u32(b, 9) != NET_PROTOCOL_VERSION) {
            show_message(_("Server version does not match client version\n"));
            break;
        }
        c->client_id = wire_u32(b, 1);
        c->key = wire_u32(b, 5);
        c->server_share_known = length >= 13 + PAKE_SHARE_BYTES;
        if (c->server_share_known)
            std::copy(b + 13, b + 13 + PAKE_SHARE_BYTES, c->server_share);
        // Any exchange begun for an earlier welcome used that welcome's key and cannot serve this
        // one.
        c->pake = PakeSide();
        c->state = NET_WELCOMED;
        break;
    case NET_ANNOUNCE:
        if (known && (c->state == NET_WELCOMED || c->state == NET_NEW_RACE_ANNOUNCED))
            take_announcement(c, sim, tracks, b, length, now);
        break;
    case NET_RIDER_INFO:
        if (known && (c->state == NET_TRACK_KNOWN || c->state == NET_RECEIVING_RIDERS) && race_matches)
            take_rider(c, sim, b, length);
        break;
    case NET_RACE_START:
        if (known && (c->state == NET_TRACK_KNOWN || c->state == NET_RECEIVING_RIDERS) && race_matches)
            take_race_start(c, sim, b, length);
        break;
    case NET_TIME:
        if (known && in_race && race_matches && length >= 13)
            take_time(c, sim, b);
        break;
    case NET_STATE:
        if (known && in_race && race_matches)
            take_states(c, sim, b, length);
        break;
    case NET_SERVER_VALUE:
        if (known && in_race && length >= 5)
            c->server_value = wire_u32(b, 1);
        break;
    case NET_NEW_RACE:
        // Only a higher id counts, so a late copy of an older message cannot take the client back
        // to a finished race.
        if (known && in_race && length >= 5 && wire_u32(b, 1) > c->race_id) {
            c->race_id = wire_u32(b, 1);
            c->state = NET_NEW_RACE_ANNOUNCED;
        }
        break;
    case NET_DISCONNECTED:
        show_message(_("Disconnected\n"));
        reset(c, sim);
        break;
    case NET_TEXT:
        show_message(shown_text(b, length, 1).c_str());
        break;
    case NET_RELIABLE:
        take_reliable(c, sim, b, length);
        break;
    case NET_ACK:
        // Only the front message is ever in flight, so an ack with another sequence is a late one
        // for a message already removed.
        if (length >= 5 && !c->out.empty() && c->out.front().sequence == wire_u32(b, 1))
            c->out.pop_front();
        break;
    case NET_RIDE_ASK:
        if (known)
            answer_ride_ask(c, b, length, now);
        break;
    case NET_TRANSFER_PIECE:
        if (known)
            take_transfer_piece(c, b, length, now);
        break;
    }
}

// One step of the client: connects if needed, reads what has come, then sends. It adds one to
// server_tick at each call, so it is meant to run once a tick.
void net_poll(NetClient *c, Sim *sim, const TrackList &tracks, double now)
{
    // Runs even without a connection, because a track being made outlives a reset.
    client_transfers_step(c, now);
    if (c->socket < 0) {
        if (!c->server.empty())
            connect(c, sim, now);
        return;
    }
    NetworkRace &n = sim->network;
    RaceState &race = sim->race;
    if (c->server_tick > 0)
        ++c->server_tick;
    if (has_start_slot(n) && c->client_id < SLOTS && n.rings.size() == SLOTS)
        if (const Rider *own = race.slots[c->client_id].rider) {
            SnapshotRing &ring = n.rings[c->client_id];
            // The stamp keeps a second call in the same tick from storing the snapshot twice.
            if (ring.stamps[ring.newest] != race.tick)
                ring_store(&ring, race.tick, snapshot_encode(*own, sim_track(*sim).terrain));
        }

    // Everything waiting, through the simulated lag and loss when set.
    uint8_t buffer[NET_MAX_DATAGRAM];
    NetAddress from;
    for (;;) {
        int length = net_recv(c->socket, buffer, sizeof buffer, &from);
        if (length < 0) {
            if (const char *name = net_error_name())
                show_messagef("recvfrom error (%.100s)", name);
            break;
        }
        if (!net_same_address(from, c->address))
            continue;
        c->bytes_received += (uint64_t)length;
        if (c->fake_lag <= 0 && c->fake_loss <= 0) {
            net_handle(c, sim, tracks, buffer, length, now);
            // The message may have disconnected the client, and then neither the socket nor the
            // queues may be used further.
            if (c->socket < 0)
                return;
            continue;
        }
        // The draw runs from 0 to 32767, so fake_loss works as a percentage: 50 drops those below
        // 16350, about half.
        if ((rand() & 0x7fff) < c->fake_loss * 327 || c->delayed.size() >= NET_DELAY_QUEUE)
            continue;
        DelayedDatagram d;
        d.arrival = now;
        d.bytes.assign(buffer, buffer + length);
        c->delayed.push_back(std::move(d));
    }
    // One lag applies to all and they are queued as they arrive, so when the front is not yet due
    // none behind it is.
    while (!c->delayed.empty() && now > c->delayed.front().arrival + c->fake_lag) {
        // Moved out of the queue first: a reset inside net_handle replaces the queue, and the
        // bytes being read would go with it.
        DelayedDatagram d = std::move(c->delayed.front());
        c->delayed.pop_front();
        net_handle(c, sim, tracks, d.bytes.data(), (int)d.bytes.size(), now);
        if (c->socket < 0)
            return;
    }

    // Sends the front message and repeats it every half second until its ack removes it; those
    // behind it wait, which keeps them in order. This happens in any state with an open socket.
    if (!c->out.empty() && now >= c->out.front().resend_time) {
        ReliableOut &m = c->out.front();
        WireWriter w;
        w.raw(m.bytes.data(), (int)m.bytes.size());
        send_bytes(c, w);
        m.resend_time = now + 0.5;
    }

    if (c->state != NET_RACING) {
        if (now - c->last_send >= 1.0) {
            c->last_send = now;
            send_handshake(c, sim);
        }
        return;
    }
    report_crossing(c, sim, now);
    send_state(c, sim);
    // Held back while the menu is open, so that a string of changes there goes out as one
    // description.
    if (c->description_changed && !c->description_menu_open) {
        WireWriter data;
        data.text(description_text(own_description(*c, *sim)), NET_RELIABLE_DESCRIPTION);
        queue_reliable(c, RELIABLE_DESCRIPTION, data, now);
        c->description_changed = false;
    }
}

// Says goodbye once, without waiting for an answer, since the reset then forgets the server.
// Without a connection it is just the reset.
void net_leave(NetClient *c, Sim *sim)
{
    if (c->socket >= 0) {
        WireWriter w = header(*c, NET_LEAVE);
        if (send_bytes(c, w))
            show_message(_("Disconnecting\n"));
    }
    reset(c, sim);
}

void net_request_restart(NetClient *c)
{
    if (c->socket < 0)
        return;
    WireWriter w = header(*c, NET_RESTART_REQUEST);
    w.u32(1);
    if (send_bytes(c, w))
        zeph_log("Requesting restart\n");
}

void net_fetch_record_lap(NetClient *c, double now)
{
    if (c->socket < 0 || !c->records_known || c->records.laps.empty()) {
        show_message(_("The server has no lap records of this track\n"));
        return;
    }
    // The name comes from the server and is to be used for a file, so it must be a plain folder
    // name before the download begins.
    if (!plain_track_folder(c->records.track)) {
        show_message(_("The server's track name can't be a file name here\n"));
        return;
    }
    transfer_begin(&c->ghost, TRANSFER_RECORD_LAP, c->records.track, now);
    show_message(_("Downloading the record lap\n"));
}

void net_chat(NetClient *c, const std::string &text, double now)
{
    if (c->socket < 0 || text.empty())
        return;
    WireWriter data;
    data.text(text, NET_RELIABLE_TEXT);
    // A "/" line goes on its own message: a server that has no commands
    // passes it over instead of relaying it (a password with it) as chat.
    queue_reliable(c, text[0] == '/' ? RELIABLE_COMMAND : RELIABLE_TEXT, data, now);
}

// The player's own ping is the one measured by take_time; the others' come with the server's
// states. A slot out of range gives 0.
int net_ping_ms(const NetClient &c, const Sim &sim, int slot)
{
    int ticks = (uint32_t)slot == c.client_id ? c.ping : slot >= 0 && slot < SLOTS ? sim.network.ping[slot] : 0;
    return ticks * 1000 / TICKS_PER_SECOND;
}

// How far the server's clock is ahead of the local one; negative when the local race runs ahead.
int net_offset_ms(const NetClient &c, const Sim &sim)
{
    return (c.server_tick - sim.race.tick) * 1000 / TICKS_PER_SECOND;
}

// How fast local time should run to close a lag. Behind by 0.5 it gives 2.5 before the start,
// where 4 is the most, but during the race no more than 1.125, reached at a lag of 0.125. Ahead by
// 0.5 it gives 0.75, and 0.5 is the least. At no lag every branch gives 1, so the speed does not
// jump there.
double network_time_scale(double lag, bool before_start)
{
    if (lag < 0)
        return 0.5 + 0.5 * std::clamp(lag + 1, 0.0, 1.0);
    if (before_start)
        return 1 + 3 * std::clamp(lag, 0.0, 1.0);
    return 1 + 0.125 * std::clamp(8 * lag, 0.0, 1.0);
}

// With a ride offered at second 100 and last asked for at 105, this holds until 107.
bool net_ride_wanted(const NetClient &c, double now)
{
    // The server asks within seconds of seeing the lap end, and a piece at
    // least every quarter second while it fetches.
    return net_connected(c) && !c.ride_offers.empty() && (now - c.ride_offered_at < 6 || now - c.ride_asked_at < 2);
}
