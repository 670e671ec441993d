// What one run of the main loop keeps from frame to frame, and the game's
// records it runs on.
#pragma once

#include "core/controls.h"
#include "core/pad_support.h"
#include "core/split_screen.h"
#include "core/view_draw.h"
#include "editor/editor.h"
#include "render/view_camera.h"
#include "ui/menu.h"

#include <string>

struct Config;
struct EffectSounds;
struct EngineSounds;
struct GameSettings;
struct NetClient;
struct RenderState;
struct Sim;
struct Track;
struct TrackList;
struct Window;

// What one run of the main loop keeps from frame to frame.
struct LoopState {
    ViewMode view = TITLE_VIEW;
    bool paused = false;
    double target_time = 0, simulated_time = 0, last_frame_time = 0;
    double min_frame_time = 1, max_frame_time = 0;
    ViewCameras cameras;
    ControlMap controls;
    bool quit = false;
    bool editor_allowed = false; // Tab from the rider view opens the editor
    bool connected = false;      // to a race server: no pausing
    bool step_requested = false; // one tick while paused
    int demo_seconds = 0;        // the Skip (+1) or Rewind (-1) key: seconds to move a played demo
    bool screenshot_requested = false;
    int screenshot_number = -1;
    FrameRate rate;
    Menus menus;                         // closed unless the game opens them
    MenuContext *menu_context = nullptr; // what the menus act on; null: no menus
    bool mouse_held = false;             // the "cursor-left" button
    int last_race_tick = -1;             // to see a new race start (the free camera's placing)
    RenderStats render_stats;            // "/renderstats" or --draw-render-stats shows them
    Editor editor;                       // open while the editor view has been used on this track
    Track *track = nullptr;              // the loaded track (the editor's)
    int pad_generation = -1;             // the devices last seen (bindings opened for them)
    OwnRumble rumble;                    // what the player's rider last felt
    SplitScreen split;                   // the other players riding on this machine
    std::string sound_device;            // the output device last asked for (empty: the default)
    double devices_looked_at = 0;        // when the sound devices were last listed for the menus
    int swap_interval = -2;              // the swap interval last set (-2: none yet)
    double slept = 0;                    // the seconds this frame waited for its time
    LoopState() { menus.page = PAGE_CLOSED; }
};

// The game's records the main loop runs on; the caller owns them.
struct LoopParts {
    Window *window = nullptr;
    Config *config = nullptr;
    GameSettings *settings = nullptr;
    Sim *sim = nullptr;
    int *lineup = nullptr; // warp mode's line-up, rotated after each race
    NetClient *client = nullptr;
    const TrackList *tracks = nullptr;
    MenuContext *menus = nullptr; // null: no menus
    EngineSounds *sounds = nullptr;
    EffectSounds *effects = nullptr;
    RenderState *render = nullptr; // what the renderer keeps for the game's views
};
