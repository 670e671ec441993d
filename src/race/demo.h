// Demos: every tick of a race recorded as one snapshot per rider, played
// back on its own or raced against, skipped and rewound; in time trials the
// last lap and the fastest lap of each track (the ghost).
//
// A demo file (".rvdemo", in the home folder):
//   "RV06 %d %d %d %d %d\n" riders R, time limit (ticks), laps, start tick,
//                          and the race tick of the first block
//   "%s\n"                 the track folder
//   R x "%s|%s|%s|%s|%s\n" bike, riding gear, bike, wheel and helmet
//                          textures (empty: the bike's own)
//       "%s\n"             the rider's number
//   "controls%s\n"         " %d" for each of the C riders (by their index
//                          above) whose controls the demo holds
//   then one block a tick: R snapshots of 39 bytes in slot order, C
//   control records, and in every 128th block from the first C checkpoints
//   (see physics/rider_record.h), the state after that tick.
// Version 5 demos (no tick number, no controls line, snapshots alone)
// still play.
// Each tick's snapshots are written with one write and flushed, so a demo
// cut off (the game killed, the power gone) plays up to its last tick.
#pragma once

#include "physics/rider.h"
#include "physics/rider_record.h"
#include "platform/tick_math.h"
#include "race/snapshot.h"

#include <cstdint>
#include <string>
#include <vector>

struct GameFile;
struct Sim;

// Who a recorded rider was.
// The file names of the demos.
extern const char *const DEFAULT_DEMO;                  // "@demos/default.rvdemo"
std::string last_lap_demo(const std::string &track);    // "@<track>/lastlap.rvdemo"
std::string fastest_lap_demo(const std::string &track); // "@<track>/fastlap.rvdemo"
// A time trial keeps its lap just ridden, and the ghost that lap beat when
// it became the new fastest, for the lap analysis.
std::string ridden_lap_demo(const std::string &track); // "@<track>/riddenlap.rvdemo"
std::string beaten_lap_demo(const std::string &track); // "@<track>/beatenlap.rvdemo"

struct DemoState {
    // Recording.
    GameFile *out = nullptr;
    std::string record_name;    // empty: the default (or, in a time trial, the last lap)
    std::string pending_rename; // a name for the recording once it stops
    // Playback.
    GameFile *in = nullptr;
    std::string chosen;      // the demo to play; empty: the ghost in a time trial, else the default
    std::string trial_ghost; // a time trial's ghost instead of the own fastest lap (a server's record); empty: none
    // The time trial's last whole lap and the ghost it raced (empty: none).
    std::string ridden_lap, ridden_lap_ghost;
    int ridden_laps = 0; // laps kept so far in the time trial
    std::vector<RiderOutfit> riders;
    std::string track;
    int version = 0;
    long block_offset = 0, file_size = 0;
    int time_limit = 0, laps = 0, start_tick = 14 * TICKS_PER_SECOND;
    int first_tick = 0;                 // the race tick of the first block
    std::vector<int> controlled;        // the riders whose controls the demo holds
    bool at_end = false;                // a tick could not be read whole
    int ticks_played = 0;               // ticks applied since the demo opened
    int next_block = 0;                 // the block the next read takes
    std::vector<uint8_t> block;         // the last block read whole
    int blocks_written = 0;             // recording: blocks written so far
    std::vector<int> recorded_controls; // recording: the slots whose controls are kept
};

// Every 128th block of a demo carries checkpoints.
enum { DEMO_CHECKPOINT_BLOCKS = 128 };

// Reads a demo's header from an open file into `demo`; false, with the
// reason, when it is not a demo this game plays.
bool demo_read_header(GameFile *file, DemoState *demo, std::string *why);

// Reads the next block of the demo in `demo.in` into `demo.block`; false
// (and at_end) when it cannot be read whole.
bool demo_read_block(DemoState *demo);

// What the last block read holds: a rider's snapshot, and for the demo's
// Nth controlled rider its controls and (in every 128th block) checkpoint.
// False when the block has no such part or it is not readable.
bool demo_block_snapshot(const DemoState &demo, int rider, RiderSnapshot *out);
bool demo_block_controls(const DemoState &demo, int controlled, GivenControls *out);
bool demo_block_checkpoint(const DemoState &demo, int controlled, RiderCheckpoint *out);

// Whether a track folder named from outside (a demo, a race server) is a
// plain name inside the game folders: no separators, no "..", not hidden,
// no control characters.
bool plain_track_folder(const std::string &name);

// A track folder a demo may name: a plain one, or a plain one in the home's
// "downloads" folder (a track a race server sent).
bool demo_track_folder(const std::string &name);

// Opens a demo to play (empty: the chosen one, else the ghost in a time
// trial, else the default) and reads its header; false (with a log line)
// when it cannot be opened or is not a demo this game plays.
bool demo_open(Sim *sim, const std::string &name = "");
void demo_close(Sim *sim);

// The whole ticks the open demo holds (0 when none is open or it has no
// riders).
int demo_tick_count(const DemoState &demo);

// Whether a slot's rider goes into a recording (offline: the local player
// and robots).
bool demo_records(const Sim &sim, int slot);

// Starts recording the race (nothing when the file cannot be made), writes
// a tick, stops (renaming the recording when a name is pending).
void demo_record_start(Sim *sim);
void demo_record_tick(Sim *sim);
void demo_record_stop(Sim *sim);

// The header lines of a rider ridden here: bike and textures, number.
std::string demo_rider_lines(const Rider &rider);

// A controlled rider's part of a block: the controls it was given in the
// tick just run (none in a recording's first block); in a checkpoint block
// its state, put back onto the rider as it rides on (exactly as a ride
// from the checkpoint starts).
void demo_append_controls(const Sim &sim, int slot, int block, std::vector<uint8_t> *out);
void demo_append_checkpoint(Sim *sim, int slot, std::vector<uint8_t> *out);
bool demo_checkpoint_block(int block);

// Reads the next tick of the played demo and applies it to the replayed
// slots, in slot order.
void demo_play_tick(Sim *sim);

// Whether the race is a demo being played and nothing else: only then can
// it skip or rewind.
bool demo_only_playing(const Sim &sim);

// Moves a demo being played forward (seconds > 0) or back by seeking in its
// file: the replayed riders take the new tick's places and the crossings
// after it are forgotten. Nothing unless only a demo is playing.
void demo_seek(Sim *sim, float seconds);

// Copies one file to another through the game files; false on failure.
bool demo_copy(const std::string &from, const std::string &to);
