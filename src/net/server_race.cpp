// The race server's race flow: the clock, the start and end of races, the
// rotation, relaying states and crossings, resends and timeouts.
#include "net/server_local.h"

#include "race/race.h"

#include <algorithm>
#include <string>

namespace
{

const int records_per_datagram = 24;
// A full queue makes queue_reliable drop the new message before it takes a sequence number, so the
// numbers of the queued messages stay without a gap.
const size_t max_reliable_queue = 512;

// The hour counts from the gate drop, not from the start of the clock, so a long gate delay takes
// nothing from it.
int race_limit_ticks(const Server &s)
{
    return s.start_tick + 3600 * TICKS_PER_SECOND;
}

// A player's crossing: its progress, and whether it has finished.

void new_race(Server *s, double now)
{
    // The modulo wraps the rotation: with three tracks, index 2 is followed by 0. The track list
    // must not be empty.
    start_new_race(s, (s->track_index + 1) % (int)s->tracks.size(), now);
}

void end_race(Server *s, double now, const char *why)
{
    server_log("race %u over: %s", s->race_id, why);
    // Only the phase changes here. The clock runs on, and race_flow starts the next race once
    // results_time has passed.
    s->race_phase = RACE_RESULTS;
    s->results_since = now;
}

// Sends every ready client the snapshots it has not had, with the clock.

void relay_states(Server *s)
{
    for (int k = 0; k < SLOTS; ++k) {
        ServerClient &c = s->clients[k];
        if (!c.used || c.race_id != s->race_id || c.phase != PHASE_READY)
            continue;
        int records[SLOTS], count = 0;
        for (int j = 0; j < SLOTS; ++j) {
            const ServerClient &o = s->clients[j];
            // The strict comparison keeps a snapshot from going to the same client twice. announce
            // sets relayed_tick back to -1, so the first snapshot of a new race passes.
            if (j != k && racing(o, s->race_id) && o.has_snapshot && o.snapshot_tick > c.relayed_tick[j])
                records[count++] = j;
        }
        int at = 0;
        // The body runs at least once, so a client with nothing new still gets the clock. 50
        // records go out as datagrams of 24, 24 and 2.
        do {
            int n = std::min(count - at, records_per_datagram);
            WireWriter w;
            w.u8(NET_STATE);
            w.u32(s->race_id);
            w.u32((uint32_t)s->tick);
            w.u32(c.echo);
            // The echo goes out once: further datagrams of the same round carry 0.
            c.echo = 0;
            w.u32((uint32_t)n);
            for (int i = at; i < at + n; ++i) {
                const ServerClient &o = s->clients[records[i]];
                // The slot takes the low 6 bits and the ping the 26 above, capped so that the
                // shift loses nothing. Slot 5 with ping 40 gives 40 * 64 + 5 = 2565.
                w.u32((uint32_t)records[i] | (uint32_t)std::min(o.ping, (1 << 26) - 1) << 6);
                w.u32((uint32_t)o.snapshot_tick);
                w.raw(o.snapshot.bytes, SNAPSHOT_BYTES);
                c.relayed_tick[records[i]] = o.snapshot_tick;
            }
            send_client(s, k, w);
            at += n;
        } while (at < count);
    }
}

void race_flow(Server *s, double now)
{
    if (s->race_phase == RACE_LOBBY)
        return;
    // With nobody connected, start_new_race leaves the next race in the lobby with its clock at 0,
    // and the test above then returns at every step until the clock is started.
    if (server_clients(*s) == 0) {
        server_log("everyone has gone: waiting for players");
        new_race(s, now);
        return;
    }
    if (s->race_phase == RACE_RESULTS) {
        if (now - s->results_since >= s->config.results_time) {
            new_race(s, now);
            server_log("next race %u on %s", s->race_id, current_track(*s).folder.c_str());
        }
        return;
    }
    int racers = 0, finished = 0, restart = 0;
    for (const ServerClient &c : s->clients)
        if (racing(c, s->race_id)) {
            ++racers;
            finished += c.finished;
            restart += c.restart_wanted;
        }
    // The tests for finished and restart need racers > 0, or zero of zero riders would end a race
    // before anyone had a start position.
    if (s->tick > s->start_tick && racers == 0 && !entry_open(*s))
        end_race(s, now, "no riders on the gate");
    else if (racers > 0 && finished == racers)
        end_race(s, now, "everyone finished");
    else if (racers > 0 && restart == racers)
        end_race(s, now, "restart asked");
    else if (s->tick > race_limit_ticks(*s))
        end_race(s, now, "an hour after the gate");
}

} // namespace

void send_to(Server *s, const NetAddress &to, const WireWriter &w, ServerClient *c)
{
    // A datagram that did not fit its writer is dropped whole rather than sent cut short. The
    // socket is -1 after server_close.
    if (w.overflow || s->socket < 0)
        return;
    if (net_send(s->socket, w.bytes, w.length, to) < 0)
        return;
    s->bytes_sent += (uint64_t)w.length;
    if (c)
        c->bytes_sent += (uint64_t)w.length;
}

void send_client(Server *s, int slot, const WireWriter &w)
{
    send_to(s, s->clients[slot].address, w, &s->clients[slot]);
}

void send_kind(Server *s, int slot, int kind, uint32_t value)
{
    WireWriter w;
    w.u8(kind);
    w.u32(value);
    send_client(s, slot, w);
}

void queue_reliable(Server *s, int slot, int sub_kind, const WireWriter &data, double now)
{
    ServerClient &c = s->clients[slot];
    if (c.out.size() >= max_reliable_queue)
        return;
    WireWriter w;
    w.u8(NET_RELIABLE);
    w.u32(c.next_out_sequence);
    w.u8(sub_kind);
    w.raw(data.bytes, data.length);
    ServerReliable m;
    m.sequence = c.next_out_sequence++;
    // Due at once: the next pass of server_step sends it if it is at the front of the queue.
    m.resend_time = now;
    m.bytes.assign(w.bytes, w.bytes + w.length);
    c.out.push_back(std::move(m));
}

void send_text_all(Server *s, const std::string &text, double now)
{
    WireWriter data;
    data.text(text, NET_RELIABLE_TEXT);
    for (int k = 0; k < SLOTS; ++k)
        if (s->clients[k].used && s->clients[k].phase != PHASE_WELCOMED)
            queue_reliable(s, k, RELIABLE_TEXT, data, now);
}

const ServerTrack &current_track(const Server &s)
{
    return s.tracks[(size_t)s.track_index];
}

void announce(Server *s, int slot)
{
    const ServerTrack &t = current_track(*s);
    WireWriter w;
    w.u8(NET_ANNOUNCE);
    w.u32(s->race_id);
    w.u32((uint32_t)s->time_limit);
    w.u32((uint32_t)(s->config.minutes > 0 ? 0 : s->config.laps));
    w.u32((uint32_t)s->start_tick);
    w.raw(t.digest, 20);
    w.text(t.folder, NET_TRACK_NAME_MAX);
    send_client(s, slot, w);
    ServerClient &c = s->clients[slot];
    // Progress is cleared only when the client moves to another race, so announcing the same race
    // to it again leaves its position, gates and finish alone.
    if (c.race_id != s->race_id) {
        c.race_id = s->race_id;
        c.phase = PHASE_IN_RACE_SETUP;
        c.start_position = NET_NO_SLOT;
        c.has_snapshot = false;
        c.snapshot_tick = -1;
        c.gates = 0;
        c.last_crossing_tick = -1;
        c.finished = false;
        c.restart_wanted = false;
        c.lap_start_tick = -1;
        c.seen_gate = c.seen_tick = c.seen_lap = -1;
        // A lap seen whole is still fetched and ridden again.
        if (!c.claimed.seen)
            c.claimed = ServerClient::ClaimedLap();
        c.pending_crossings.clear();
        std::fill(c.relayed_tick, c.relayed_tick + SLOTS, -1);
    }
}

bool entry_open(const Server &s)
{
    // Tick 0 means the clock has not started. With a gate delay of 30 s, entry closes 24 s into
    // the count.
    return s.race_phase != RACE_RESULTS && (s.tick == 0 || s.tick < s.start_tick - 6 * TICKS_PER_SECOND);
}

bool racing(const ServerClient &c, uint32_t race_id)
{
    return c.used && c.race_id == race_id && c.start_position != NET_NO_SLOT;
}

// The answer to a track or rider acknowledgement: the riders not yet
// described, else the race start.

void start_clock(Server *s)
{
    // The clock starts at 1 because entry_open reads 0 as not started. It also meets the
    // once-a-second test in server_step, so a race started by race_flow is told to the clients in
    // that same step.
    s->tick = 1;
    s->start_tick = (int)(s->config.gate_delay * TICKS_PER_SECOND);
    // A limit of 0 marks a race run over laps, and take_crossing chooses its finish rule by it.
    s->time_limit = s->config.minutes > 0 ? s->config.minutes * 60 * TICKS_PER_SECOND : 0;
    s->leader_finish_tick = -1;
    s->next_start_position = 0;
    s->race_phase = RACE_RUNNING;
    server_log("race %u on %s: %s, gate drops in %.0f s", s->race_id, current_track(*s).folder.c_str(),
               s->time_limit ? (std::to_string(s->config.minutes) + " minutes").c_str()
                             : (std::to_string(s->config.laps) + " laps").c_str(),
               s->config.gate_delay);
}

void start_new_race(Server *s, int track_index, double now)
{
    // The new id makes every client's own race_id stale: racing() is false for all of them until
    // announce moves them over.
    ++s->race_id;
    s->track_index = std::clamp(track_index, 0, (int)s->tracks.size() - 1);
    s->tick = 0;
    s->race_phase = RACE_LOBBY;
    if (server_clients(*s) > 0)
        start_clock(s);
    for (int k = 0; k < SLOTS; ++k)
        if (s->clients[k].used)
            s->clients[k].restart_wanted = false;
    (void)now;
}

void send_off(Server *s, int slot, const char *text, const char *why, double now)
{
    WireWriter w;
    w.u8(NET_TEXT);
    w.text(std::string(text) + "\n", 128);
    // Sent directly, not queued as reliable, because free_client below throws the slot's queue
    // away.
    send_client(s, slot, w);
    WireWriter bye;
    bye.u8(NET_DISCONNECTED);
    send_client(s, slot, bye);
    free_client(s, slot, why, now);
}

void free_client(Server *s, int slot, const char *why, double now)
{
    ServerClient &c = s->clients[slot];
    if (!c.used)
        return;
    // The name is taken before the slot is reset, and the reset comes before the text, so the one
    // who left is not among its receivers.
    std::string name = c.description.name.empty() ? "#" + c.description.number : c.description.name;
    server_log("slot %d left (%s)", slot, why);
    c = ServerClient();
    send_text_all(s, name + " left", now);
}

int lap_line(const ServerTrack &t, int position)
{
    // This also guards the modulo below against a zero divisor and a negative position.
    if (t.normal_lap_count <= 0 || position < t.first_lap_count - 1)
        return 0;
    // With 10 gates in the first lap and 8 in the others, the lap lines are positions 9, 17 and
    // 25.
    return (position - (t.first_lap_count - 1)) % t.normal_lap_count == 0;
}

void take_crossing(Server *s, int slot, int position, int tick)
{
    ServerClient &c = s->clients[slot];
    const ServerTrack &t = current_track(*s);
    // A crossing that arrives out of order can't lower the progress.
    c.gates = std::max(c.gates, position + 1);
    c.last_crossing_tick = tick;
    if (c.finished || !lap_line(t, position))
        return;
    // Once a leader has finished, the others finish at their next lap line, however many laps they
    // have ridden.
    if (s->leader_finish_tick >= 0 && tick >= s->leader_finish_tick) {
        c.finished = true;
    } else {
        // With first and normal laps of 10 and 8 gates, position 25 gives (25 - 9) / 8 + 1 = 3
        // laps.
        int laps = (position - (t.first_lap_count - 1)) / std::max(t.normal_lap_count, 1) + 1;
        bool done = s->time_limit > 0 ? tick >= s->time_limit : laps >= s->config.laps;
        if (done) {
            c.finished = true;
            // A finishing crossing that arrives late but bears an earlier tick also comes through
            // here and moves the leader's tick back.
            s->leader_finish_tick = tick;
        }
    }
    if (c.finished)
        server_log("slot %d finished", slot);
    for (int k = 0; k < SLOTS; ++k)
        if (k != slot && s->clients[k].used && s->clients[k].race_id == s->race_id &&
            s->clients[k].pending_crossings.size() < 100)
            s->clients[k].pending_crossings.push_back({slot, position, tick});
}

void server_step(Server *s, double now)
{
    if (s->race_phase != RACE_LOBBY)
        ++s->tick;
    if (s->tick == s->start_tick && s->race_phase == RACE_RUNNING)
        server_log("race %u: the gate drops", s->race_id);
    // Runs before the client loop, so the loop already works with the new race id and clock when a
    // race changes in this step.
    race_flow(s, now);
    server_lobby_step(s, now);
    server_bundles_step(s);
    server_rides_step(s, now);

    for (int k = 0; k < SLOTS; ++k) {
        ServerClient &c = s->clients[k];
        if (!c.used)
            continue;
        if (now - c.last_heard > s->config.timeout) {
            free_client(s, k, "timed out", now);
            // The slot has just been reset, so nothing below may use it.
            continue;
        }
        if (c.claimed.active)
            settle_claimed_lap(s, k, now);
        // New race: told once a second until the client asks for it.
        if (c.race_id != s->race_id && c.phase != PHASE_WELCOMED && s->tick % TICKS_PER_SECOND == 1)
            send_kind(s, k, NET_NEW_RACE, s->race_id);
        // All crossings gathered since the last step share one reliable message: race id, count,
        // then slot, position and tick of each.
        if (!c.pending_crossings.empty()) {
            WireWriter data;
            data.u32(s->race_id);
            data.u32((uint32_t)c.pending_crossings.size());
            for (const Crossing &x : c.pending_crossings) {
                data.u32((uint32_t)x.slot);
                data.u32((uint32_t)x.position);
                data.u32((uint32_t)x.tick);
            }
            queue_reliable(s, k, RELIABLE_CROSSINGS, data, now);
            c.pending_crossings.clear();
        }
        // An empty crossings list gives a client silent for over two seconds something to
        // acknowledge before the timeout. The test for an empty queue keeps these from piling up.
        if (c.out.empty() && c.phase != PHASE_WELCOMED && now - c.last_heard > 2) {
            WireWriter data;
            data.u32(0);
            data.u32(0);
            queue_reliable(s, k, RELIABLE_CROSSINGS, data, now);
        }
        // Only the front message is sent. Those behind wait until it leaves the queue, which keeps
        // them in order.
        if (!c.out.empty() && now >= c.out.front().resend_time) {
            ServerReliable &m = c.out.front();
            WireWriter w;
            w.raw(m.bytes.data(), (int)m.bytes.size());
            send_client(s, k, w);
            m.resend_time = now + 0.5;
        }
        if (c.phase == PHASE_READY && c.race_id == s->race_id && s->tick % TICKS_PER_SECOND == 0)
            send_kind(s, k, NET_SERVER_VALUE, (uint32_t)s->tick);
    }
    // Comes after the loop, so clients timed out in this step are neither relayed nor sent to.
    if (s->tick % 4 == 0)
        relay_states(s);
}

void server_close(Server *s)
{
    for (int k = 0; k < SLOTS; ++k)
        if (s->clients[k].used) {
            WireWriter w;
            w.u8(NET_DISCONNECTED);
            send_client(s, k, w);
        }
    net_close(s->socket);
    // From here on send_to drops whatever it is given.
    s->socket = -1;
}
