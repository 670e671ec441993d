// A rider's ride kept for a race server to check: from the race's start,
// a demo of that rider alone (its snapshots, controls and checkpoints, as
// race/demo.h writes them) packed with zlib as it is ridden. At each lap
// line the packing is flushed: the bytes packed so far unpack to the whole
// ride up to that tick, which the server may ask for and ride again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct Sim;
struct RidePacker;

// The most a packed ride may hold, and the most it unpacks to: about 40
// minutes of riding (900 KB a minute unpacked, 400 KB packed).
enum : size_t { RIDE_PACKED_MAX = 16u << 20, RIDE_UNPACKED_MAX = 40u << 20 };

struct RideRecord {
    int slot = -1; // the rider recorded; -1: none
    std::shared_ptr<RidePacker> packer;
    std::vector<uint8_t> packed; // what the packing has given so far
    std::vector<uint8_t> block;  // the tick being packed
    int blocks = 0;              // blocks packed
    bool full = false;           // stopped at RIDE_PACKED_MAX
};

// Starts recording a slot's ride (the race as it stands: its header is the
// race's and the rider's), writes the tick just run, stops.
void ride_record_start(Sim *sim, int slot);
void ride_record_tick(Sim *sim);
void ride_record_stop(Sim *sim);

// Flushes the packing: `packed` then unpacks to the ride up to the last
// tick written. False when nothing is recorded or the ride grew too long.
bool ride_record_flush(Sim *sim);

// Unpacks a packed ride's bytes (a prefix ending on a flush unpacks
// whole); false when they are not zlib's or unpack to more than `limit`.
bool ride_unpack(const uint8_t *bytes, size_t size, size_t limit, std::string *out);
