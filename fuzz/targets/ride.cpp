// A client's ride as the race server takes it for a lap it claimed: offers
// (reliable messages) and pieces from the claiming client, with the
// server's step between them; then the same bytes unpacked as a packed
// ride within a bound.
#include "fuzz_target.h"

#include "fuzz_server.h"
#include "net/server.h"
#include "race/ride.h"

FUZZ_TARGET(ride)
{
    std::string unpacked;
    if (ride_unpack(data, size, 1 << 16, &unpacked) && unpacked.size() > (1 << 16))
        __builtin_trap();

    Server server;
    fuzz_server_setup(&server, 1);
    ServerClient &c = server.clients[0];
    c.used = true;
    c.address.family = NET_IPV4;
    c.address.address[0] = 127;
    c.address.address[3] = 1;
    c.address.port = 4000;
    c.key = 7;
    c.admitted = true;
    c.phase = PHASE_READY;
    c.race_id = server.race_id;
    c.start_position = 0;
    double now = 100;
    // Each record: a byte choosing what it is (and the steps after it), a
    // length byte, its bytes.
    for (size_t at = 0; at + 2 <= size;) {
        uint8_t head = data[at];
        size_t length = std::min<size_t>(data[at + 1], size - at - 2);
        at += 2;
        // The client's lap waits for its ride, as after a lap line seen.
        if (!c.claimed.active) {
            c.claimed.active = c.claimed.seen = true;
            c.claimed.race_id = server.race_id;
            c.claimed.end_tick = 5000;
            c.claimed.begin_tick = 1000;
            c.claimed.at = now;
        }
        WireWriter w;
        if (head & 1) {
            w.u8(NET_RIDE_PIECE), w.u32(0), w.u32(c.key);
        } else {
            w.u8(NET_RELIABLE), w.u32(0), w.u32(c.key), w.u32(c.next_in_sequence), w.u8(RELIABLE_RIDE);
        }
        w.raw(data + at, (int)length);
        at += length;
        server_handle(&server, w.bytes, w.length, c.address, now);
        for (int steps = head >> 4; steps > 0; --steps) {
            now += 1.0 / 128;
            server_step(&server, now);
        }
        if (c.claimed.ride.bytes.size() > RIDE_PACKED_MAX || server.ride_checks.size() > 4)
            __builtin_trap(); // what a client sends stays bounded
    }
}
