// A race server's lap records: each track's ten best laps (rider, bike,
// time, date) and the best lap's demo, kept in files, sent to the clients
// on joining, and the demo fetched as a time trial's ghost (a transfer,
// net/transfer.h).
//
// The table's file ("<track>.records" in the server's records folder):
//   "RVREC1\n", then one lap a line, best first: "ticks|name|bike|date\n"
//   (date "YYYY-MM-DD"; no '|' or line end inside a field).
// The best lap's demo ("<track>.rvdemo") is a one-rider demo of the lap
// from its lap line to the next, as the game records a time trial's lap.
//
// On the wire (reliable messages, sub-kinds in net/wire.h):
//   records      the track (a length byte and text), the count (a byte, at
//                most 10), and per lap the ticks (4 bytes) and the name,
//                bike and date (each a length byte and text).
// A record lap's demo is at most 4 MB.
#pragma once

#include "net/wire.h"
#include "physics/rider.h"

#include <cstdint>
#include <string>
#include <vector>

enum {
    LAP_RECORDS_KEPT = 10,
    LAP_RECORD_TEXT_MAX = 64,
    RECORD_DEMO_MAX_BYTES = 4 << 20,
};

struct LapRecord {
    int ticks = 0;
    std::string name, bike, date;
    bool operator==(const LapRecord &o) const
    {
        return ticks == o.ticks && name == o.name && bike == o.bike && date == o.date;
    }
    bool operator!=(const LapRecord &o) const { return !(*this == o); }
};

struct LapRecords {
    std::string track;
    std::vector<LapRecord> laps; // best first, at most LAP_RECORDS_KEPT
};

// The table's file text, and reading it back (false when it is not a
// table; bad lines are skipped; at most LAP_RECORDS_KEPT laps kept).
std::string lap_records_text(const LapRecords &records);
bool lap_records_parse(const std::string &text, LapRecords *records);

// Puts a lap on the table when it is among the best; its place (0: the
// best), or -1 when it is not.
int lap_records_insert(LapRecords *records, const LapRecord &lap);

// The table on the wire, and read from a reliable message's data.
void lap_records_write(const LapRecords &records, WireWriter *w);
bool lap_records_read(const uint8_t *bytes, int length, int offset, LapRecords *records);

// "1:02.345  Name  bike  2026-12-12", for menus and logs.
std::string lap_record_line(const LapRecord &lap);

// A one-rider demo of a lap: the rider's outfit and one 39-byte snapshot a
// tick (`snapshots` holds them back to back).
std::string lap_ghost_demo(const std::string &track, const RiderOutfit &outfit, const std::vector<uint8_t> &snapshots);

// Whether downloaded bytes are a whole one-rider demo of the track: its
// header, one rider, and whole ticks after it.
bool ghost_demo_valid(const std::vector<uint8_t> &bytes, const std::string &track);

// Where a client keeps a server's record lap of a track as a ghost.
std::string server_ghost_demo(const std::string &track);
// The ride the server checked its record lap from, beside it: a demo of
// the rider's controls and checkpoints that rutvale-sim --verify rides again.
std::string server_ride_demo(const std::string &track); // "@<track>/serverlap.rvdemo"
