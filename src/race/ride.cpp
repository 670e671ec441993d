// Packing a rider's ride as it is ridden.
#include "race/ride.h"

#include "race/demo.h"
#include "race/race.h"
#include "track/track.h"

#include <zlib.h>

#include <cstdio>

// Keeps a ride as one zlib stream that stays open from tick to tick. ride_record_start packs a
// text header, ride_record_tick then adds a block a tick, and ride_record_flush forces out what
// deflate still holds; they share the sim's RideRecord, and pack appends to it. The destructor
// ends the stream when the last record sharing the packer lets go. ride_unpack works alone, with a
// stream of its own.
struct RidePacker {
    z_stream stream = {};
    bool open = false;
    ~RidePacker()
    {
        if (open)
            deflateEnd(&stream);
    }
};

namespace
{

// Packs `size` bytes (flushing as asked) onto the ride's packed bytes;
// false when the ride outgrew its bound.
bool pack(RideRecord *ride, const uint8_t *bytes, size_t size, int flush)
{
    z_stream &z = ride->packer->stream;
    z.next_in = const_cast<Bytef *>(bytes);
    z.avail_in = (uInt)size;
    uint8_t out[16384];
    // A full buffer may mean deflate has more to give, so it is called again until it leaves room.
    do {
        z.next_out = out;
        z.avail_out = sizeof out;
        if (deflate(&z, flush) == Z_STREAM_ERROR)
            return false;
        ride->packed.insert(ride->packed.end(), out, out + (sizeof out - z.avail_out));
    } while (z.avail_out == 0);
    // Tested after the append, so the last piece may overrun the bound; `full` then makes
    // recording() refuse further ticks and flushes.
    if (ride->packed.size() > RIDE_PACKED_MAX) {
        ride->full = true;
        return false;
    }
    return true;
}

// The slot is tested before it is used as an index, and the rider before ride_record_tick
// dereferences it.
bool recording(const Sim &sim)
{
    const RideRecord &r = sim.ride;
    return r.slot >= 0 && !r.full && r.packer && sim.race.slots[r.slot].rider;
}

} // namespace

void ride_record_start(Sim *sim, int slot)
{
    ride_record_stop(sim);
    const RaceState &race = sim->race;
    const Rider *rider = race.slots[slot].rider;
    if (!rider)
        return;
    RideRecord &r = sim->ride;
    r.packer = std::make_shared<RidePacker>();
    if (deflateInit(&r.packer->stream, 6) != Z_OK) {
        r.packer.reset();
        return;
    }
    // Set once deflateInit has succeeded, so the destructor ends no stream that was not begun.
    r.packer->open = true;
    r.slot = slot;
    char numbers[128];
    snprintf(numbers, sizeof numbers, "RV06 1 %d %d %d %d\n", race.time_limit, race.laps, race.start_tick, race.tick);
    std::string header = numbers + sim_track(*sim).folder + "\n" + demo_rider_lines(*rider) + "controls 0\n";
    pack(&r, (const uint8_t *)header.data(), header.size(), Z_NO_FLUSH);
}

void ride_record_tick(Sim *sim)
{
    if (!recording(*sim))
        return;
    RideRecord &r = sim->ride;
    r.block.clear();
    RiderSnapshot s = snapshot_encode(*sim->race.slots[r.slot].rider, sim_track(*sim).terrain);
    r.block.insert(r.block.end(), s.bytes, s.bytes + SNAPSHOT_BYTES);
    demo_append_controls(*sim, r.slot, r.blocks, &r.block);
    if (demo_checkpoint_block(r.blocks))
        demo_append_checkpoint(sim, r.slot, &r.block);
    // Counted after the block is built: the first block gets number 0.
    ++r.blocks;
    pack(&r, r.block.data(), r.block.size(), Z_NO_FLUSH);
}

bool ride_record_flush(Sim *sim)
{
    if (!recording(*sim))
        return false;
    // A sync flush ends on a byte boundary and leaves the stream open, so later ticks carry on
    // from it.
    return pack(&sim->ride, nullptr, 0, Z_SYNC_FLUSH);
}

void ride_record_stop(Sim *sim)
{
    sim->ride = RideRecord();
}

bool ride_unpack(const uint8_t *bytes, size_t size, size_t limit, std::string *out)
{
    z_stream z = {};
    if (inflateInit(&z) != Z_OK)
        return false;
    out->clear();
    z.next_in = const_cast<Bytef *>(bytes);
    z.avail_in = (uInt)size;
    char buffer[65536];
    bool whole = false;
    for (;;) {
        z.next_out = (Bytef *)buffer;
        z.avail_out = sizeof buffer;
        int status = inflate(&z, Z_NO_FLUSH);
        size_t made = sizeof buffer - z.avail_out;
        // Tested before the append, so `out` stays within `limit` however far the bytes would
        // expand.
        if (out->size() + made > limit)
            break;
        out->append(buffer, made);
        // The stream's end, or every byte given taken with room to spare:
        // a prefix ending on a flush is whole there.
        bool taken = z.avail_in == 0 && z.avail_out > 0;
        if (status == Z_STREAM_END || (taken && (status == Z_OK || status == Z_BUF_ERROR))) {
            whole = true;
            break;
        }
        if (status != Z_OK)
            break;
    }
    inflateEnd(&z);
    // No input at all counts as taken whole, so an empty result must be refused here.
    return whole && !out->empty();
}
