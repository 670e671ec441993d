// The rankings' storage: players, tracks, the laps sent in (a queue that
// survives a kill: each submission is a row from its arrival, its demo
// with it) and each player's best verified lap per track and bike class.
// SQLite in the service's data folder, in WAL mode, every change in a
// transaction; the schema is made by numbered migrations applied at start.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct sqlite3;

struct Store {
    sqlite3 *db = nullptr;
    std::mutex lock; // one statement at a time from the service's threads
};

bool store_open(Store *store, const std::string &path, std::string *error);
void store_close(Store *store);

// A lap sent in, as it waits and as it ends.
struct Submission {
    int64_t id = 0;
    std::string state; // "queued", "verifying", "ranked", "refused"
    std::string reason;
    std::string track, player, name, server, version, bike, received;
    int ticks = 0; // the best flying lap, once verified
    std::string demo;
};

// The player of a key under a name: false (and the reason) when the name
// belongs to another key. A key may change its name.
bool store_player(Store *store, const std::string &key, const std::string &name, std::string *why);
// Records a track's digest and name.
void store_track(Store *store, const std::string &digest, const std::string &name);
// A submission queued; its id (0 on failure).
int64_t store_submit(Store *store, const Submission &submission);
// Submissions waiting: all of them, and those ahead of one.
int store_queued(Store *store);
int store_place(Store *store, int64_t id);
// The oldest queued submission, now being verified; false when none.
bool store_take(Store *store, Submission *submission);
// Verifications cut off by a kill are queued again (at start).
void store_requeue(Store *store);
// A submission's end: refused (with the reason), or ranked with its lap
// (the player's best of the track and class kept). Only the laps on a
// board keep their demos.
void store_refuse(Store *store, int64_t id, const std::string &reason);
void store_rank(Store *store, int64_t id, int ticks, const std::string &bike, const std::string &bike_class);
bool store_get(Store *store, int64_t id, Submission *submission, bool with_demo);

struct BoardEntry {
    int64_t submission = 0;
    std::string name, key, bike, date, server;
    int ticks = 0;
};
struct TrackBoard {
    std::string digest, name, bike_class;
    int entries = 0;
    BoardEntry record;
};
// Every track and class with laps, and its record; a board's entries,
// fastest first.
std::vector<TrackBoard> store_tracks(Store *store);
std::vector<BoardEntry> store_board(Store *store, const std::string &digest, const std::string &bike_class, int offset,
                                    int limit);
// The name a track was recorded with ("" when unknown).
std::string store_track_name(Store *store, const std::string &digest);
