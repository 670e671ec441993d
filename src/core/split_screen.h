// A split screen: the second to fourth players riding on this machine.
//
// Player 1 rides with the configuration's keys and pad: the keyboard, and
// the pad player 1 pressed on first. Each other local rider of the race
// waits on the gate for a player to join: the first press of a button on a
// pad that is not player 1's, or of a key of the keyboard's second key
// set, makes that device the player's until it is unplugged. A pad
// player rides with the configuration's pad layout on their own pad.
#pragma once

#include "core/controls.h"
#include "core/pad_support.h"
#include "core/view_draw.h"
#include "race/race.h"
#include "render/view_camera.h"
#include "ui/config.h"

#include <string>

struct Sim;
struct Window;

enum {
    SPLIT_WAITING = 0,      // SplitPlayer::device: nobody has joined
    SPLIT_SECOND_KEYS = -1, // the keyboard's second key set
};

// The key of the keyboard's second key set (the configuration's) for its
// player's next view.
extern const char *const second_keys_view;

struct SplitPlayer {
    int device = SPLIT_WAITING; // SPLIT_SECOND_KEYS, or the id of the player's pad
    std::string pad;            // the pad's device name
    // The player's bindings: keys (the second key set) and the pad's, with
    // the names they were opened from.
    ControlBinding keys[BINDINGS] = {}, pad_bindings[BINDINGS] = {};
    std::string names[2][BINDINGS];
    int view_code = 0; // the key or button that switches the view
    ControlMap controls;
    ViewMode view = RIDER_VIEW;
    ViewCameras cameras;
    OwnRumble rumble;
};

struct SplitScreen {
    int count = 1;                     // local riders in the race (1 to 4)
    int slots[MAX_LOCAL_PLAYERS] = {}; // theirs, player 1's first
    SplitPlayer others[MAX_LOCAL_PLAYERS - 1];
    int generation = -1;         // the devices the pads' bindings were opened for
    bool stacked = false;        // two views one above the other, not side by side
    bool keyboard_taken = false; // player 1 has pressed a key of the keyboard
};

// Follows the race's local riders and the devices (a pad unplugged lets go
// of its player's controls; plugged back in, it rides on).
void split_follow(SplitScreen *split, Window *window, const Config &config, const RaceState &race);

// Who a pressed device is: a key of the keyboard makes it player 1's; a
// pad nobody has becomes player 1's while player 1 has none, unless
// player 1 rides with the keyboard and another player waits to join (the
// pad is then theirs to take, split_event). Every pressed event comes here
// first.
void split_claim(SplitScreen *split, Window *window, const Config &config, const InputEvent &event);

// An event for the other players: their controls and view keys, or a
// press that makes a device a waiting player's. True when it was theirs.
bool split_event(SplitScreen *split, Window *window, const Config &config, const InputEvent &event);

// Each step: the other players' controls rebuilt and given to their riders.
void split_step(SplitScreen *split, const Config &config, Sim *sim);

// Every player's rider lets go (the menus are open).
void split_release(SplitScreen *split, Sim *sim);

// After a tick: each other player's pad feels that player's own rider (a
// landing, a crash, a touch), by the strength 0..100; no other pad does.
void split_rumble(SplitScreen *split, Window *window, const RaceState &race, float strength);

// Where view n of `count` lies in a window: x, y (from the bottom), width,
// height; two views side by side or stacked, three and four in quarters.
void split_viewport(int n, int count, bool stacked, int width, int height, int out[4]);

// Drops every binding (the window is closing).
void split_close(SplitScreen *split);
