// The user's settings and the configuration file "@config" that stores them.
//
// Almost every setting is a menu item; the file stores each item's value
// under a fixed key, one "key=value" line each, in a fixed order. Reading
// never fails: anything unreadable leaves the setting as it was.
#pragma once

#include "physics/aids.h"
#include "race/slots.h"

#include <string>
#include <vector>

enum MenuItemKind { ITEM_SLIDER, ITEM_CHOICE, ITEM_TEXT, ITEM_BINDING };

struct AxisHandle;

// A control bound to a key or to a range of an axis, or unbound. Names are
// interned; codes and handles are filled when the bindings are opened.
struct ControlBinding {
    const char *key_name;
    int key_code;
    const char *axis_name;
    AxisHandle *axis_handle;
    float lo, hi;
};

// A setting as the menus and the configuration file see it.
struct MenuItem {
    const char *label = "";
    int label_number = 0; // shown where the label holds "%d"
    MenuItemKind kind = ITEM_SLIDER;
    double value = 0, step = 1, minimum = 0, maximum = 0; // slider
    std::vector<std::string> names;                       // choice: the names offered
    std::vector<std::string> values;                      // choice: data for each name (skin files), may be empty
    int index = 0;                                        // choice: the current name
    int max_length = 0;                                   // text
    std::string text;                                     // text
    int cursor = 0;                                       // text: the editing position
    bool insert = true;                                   // text: typing inserts (else overwrites)
    ControlBinding binding = {};                          // binding
};

enum { SERVER_HISTORY = 16, RIDING_BINDINGS = 12, BINDINGS = 20, MAX_PAD_SETTINGS = 64, FRIENDS = 3, BINDING_SETS = 3 };

// The indices of `Config::bindings`, in file order.
enum BindingIndex {
    BIND_THROTTLE,
    BIND_FRONT_BRAKE,
    BIND_REAR_BRAKE,
    BIND_LEFT,
    BIND_RIGHT,
    BIND_CLUTCH,
    BIND_UPSHIFT,
    BIND_DOWNSHIFT,
    BIND_DAB,
    BIND_BACK_UP,
    BIND_LEAN_FORWARD,
    BIND_LEAN_BACKWARD,
    BIND_PAUSE,
    BIND_STEP,
    BIND_REWIND,
    BIND_SKIP,
    BIND_PREVIOUS_BIKE,
    BIND_NEXT_BIKE,
    BIND_CHAT,
    BIND_SCREENSHOT
};

// A game controller's or joystick's own setting, stored as
// "dead_zone.<device>".
struct PadSetting {
    std::string device;
    MenuItem dead_zone; // percent of the travel from rest
};

// The rider of a friend on a split screen (players 2 to 4), stored as
// "player2_bike" and so on; player 1's are the Bike Setup's own.
struct FriendRider {
    MenuItem bike, name, number, rider_texture, head_texture, bike_texture, wheel_texture;
};

// Every stored setting.
struct Config {
    int xres, yres, draw_fps, draw_time, draw_ping, spy;
    MenuItem record, skill, minutes, laps;
    MenuItem players, split_layout; // riders on this machine (1 to 4) and how two share the screen
    FriendRider friends[FRIENDS];   // players 2 to 4
    MenuItem language;              // "System Default" or a language in its own name
    MenuItem colours;               // "Standard", or a palette safe for red-green colour blindness
    MenuItem slots[SLOTS];
    MenuItem ghost_fade_distance, time_trial_abort, trial_ghost, bike, name, number;
    MenuItem rider_texture, head_texture, bike_texture, wheel_texture;

    MenuItem stability, leveling, roll_damping, roll_limit_angle, roll_limit_factor;
    MenuItem steering_damping, steering_strength, max_steering_force, direct_steering;
    MenuItem slow_damping_speed, slow_damping_factor, land_damping_falloff, land_damping_factor;
    MenuItem arcade, front_brake, rear_brake, stop_wheelies, auto_shift, auto_dab, sticky_dab;
    MenuItem reverse_steering, lean_indicator, auto_clutch_rpms, brake_torque, rear_brake_torque;
    MenuItem max_dab_speed, front_sprocket_adjustment, rear_sprocket_adjustment;
    MenuItem fork_compression_adjustment, fork_rebound_adjustment, fork_spring_rate_adjustment;
    MenuItem fork_preload_adjustment, fork_oil_level_adjustment;
    MenuItem shock_compression_adjustment, shock_rebound_adjustment, shock_spring_rate_adjustment;
    MenuItem shock_preload_adjustment;
    MenuItem rider_yspring, rider_ydamping, rider_zspring, rider_zdamping, rider_mass_distribution;

    MenuItem video_mode, server_name, list_service;
    MenuItem server_name_hist[SERVER_HISTORY];
    MenuItem ground_detail, ground_texture_detail, ground_texture_dim, ground_mipmaps;
    MenuItem use_fbo, use_shader, roost_density, lens_flare, hide_rider, rigid_camera;
    MenuItem model_detail, model_texture_detail, fov, first_person_height, first_person_angle;
    MenuItem volume, playback_mode;
    // Sound by kind beside the master volume, and the output device
    // ("System Default" first, then the devices seen, and a device chosen
    // before that is away now).
    MenuItem engine_volume, effects_volume, ambience_volume, menu_volume, sound_device;
    // What the HUD shows ("--draw-fps 1" shows the frame rate as well).
    MenuItem hud_map, hud_pitboard, hud_tachometer, hud_messages, hud_frame_rate;
    MenuItem hud_scale; // the HUD's parts and text against their usual size
    // How frames meet the display: waiting for its refresh, and a cap on
    // the frame rate.
    MenuItem vsync, frame_cap;
    // The share of a view's pixels the 3-D scene is drawn at: "Auto" (held
    // to the display's rate) or 50 % to 100 %. Until the file or the player
    // sets it, the renderer picks (Auto for a software renderer).
    MenuItem render_scale;
    bool render_scale_set = false;
    MenuItem display; // the display the game goes full-screen on
    int billboard_optimize_lookahead;

    MenuItem bindings[BINDINGS];     // keyboard and mouse
    MenuItem pad_bindings[BINDINGS]; // a game controller or joystick, beside the keys
    // The keyboard's second key set, for a friend sharing it on a split
    // screen: the riding controls only (the rest stay unbound).
    MenuItem second_bindings[BINDINGS];
    MenuItem rumble;              // 0: off
    std::vector<PadSetting> pads; // one per device seen, kept when unplugged
};

// What the choices hold, in the order of their names.
enum GateChoice { GATE_EMPTY, GATE_HUMAN, GATE_ROBOT, GATE_ROBOT_2_STROKE, GATE_ROBOT_4_STROKE };
enum VideoModeChoice { VIDEO_BORDERLESS, VIDEO_WINDOWED }; // then the display's modes, full-screen
enum PlaybackChoice { PLAYBACK_ONLY, PLAYBACK_RACE_AGAINST, PLAYBACK_LAP_ANALYSIS };
enum GhostChoice { GHOST_OWN_BEST, GHOST_SERVER_RECORD };
enum BrakeChoice { BRAKE_NORMAL, BRAKE_ANTILOCK };
enum SplitChoice { SPLIT_SIDE_BY_SIDE, SPLIT_STACKED };
enum FrameCapChoice { FRAME_CAP_OFF, FRAME_CAP_DISPLAY_RATE = 5 };

// A No/Yes choice's answer.
inline bool config_yes(const MenuItem &item)
{
    return item.index == 1;
}

// One setting of a Config as the file and the menus know it: its key in
// "@config", where the Config keeps it (a menu item or a plain integer),
// its row as a new player finds it (label, kind, default, range or names;
// an integer's default in `value`), and the bike setup value a slider
// stores, if any.
struct Setting {
    std::string key;
    MenuItem *item;
    int *integer;
    MenuItem row;
    float BikeSetup::*setup;
};

// Every setting of a Config in file order, bound to it: the one
// declaration the defaults, the file's keys and the bike setup come from.
std::vector<Setting> config_settings(Config *config);

// The key prefix of a pad's own setting ("dead_zone.<device>").
constexpr const char *pad_setting_prefix = "dead_zone.";

// Reads a binding as the file writes it: "(k)<key>", "(<lo>,<hi>)<axis>",
// or nothing (unbound).
void config_read_binding(ControlBinding *binding, const char *text);

// The stored bike setup as the physics takes it.
BikeSetup bike_setup(const Config &config);

// The binding sets of a Config: the keys, the pad's and the second keys.
inline MenuItem *binding_set(Config *config, int set)
{
    return set == 0 ? config->bindings : set == 1 ? config->pad_bindings : config->second_bindings;
}

// A device's own settings, by its control-name device part; added when new
// (null when the list is full).
PadSetting *pad_setting(Config *config, const std::string &device);

// Offers the output devices present (the chosen one kept even when away).
void config_set_sound_devices(Config *config, const std::vector<std::string> &devices);

// Keeps the Sound Device choices to the devices there are now (a headset
// plugged in appears, the chosen device stays chosen); true when they
// changed.
bool config_follow_sound_devices(Config *config, const std::vector<std::string> &devices);

// The chosen output device's name; empty for the system's default.
std::string config_sound_device(const Config &config);

// Offers the displays by name ("1: <name>", ...); the choice kept when it
// is still there.
void config_set_displays(Config *config, const std::vector<std::string> &displays);

// The HUD's scale from its row (1 for 100%).
float config_hud_scale(const Config &config);

// The swap interval the V-Sync row asks for: 0 off, 1 on, -1 adaptive.
int config_swap_interval(const Config &config);

// The Render Scale row's scale (0.5 to 1), or 0 for Auto.
float config_render_scale(const Config &config);

// The Render Scale a renderer starts with when nothing has set it: Auto
// for a software renderer, 100 % for any other.
void config_default_render_scale(Config *config, bool software_renderer);

// The frame cap in frames a second (0: none); "Display Rate" is the
// display's own `refresh_rate`.
int config_frame_cap(const Config &config, int refresh_rate);

// The server host name offered before the player enters one.
extern const char default_server_name[];

// Fills every setting with its default. The skin lists and the video modes
// come from the game files and the display, so they are set apart.
void config_defaults(Config *config);

// Puts the pad bindings back to the pad layout a new player starts with
// (the key bindings' labels must be set).
void config_pad_defaults(Config *config);

// Offers the video modes: "Borderless Fullscreen", "Windowed", then the display's (full-screen at that mode).
void config_set_video_modes(Config *config, const std::vector<std::string> &display_modes);

// Rebuilds the four skin choices from the game files, each back on "default".
void config_build_skin_lists(Config *config);

// Rebuilds the Bike Graphics choice for the current bike, back on "default".
void config_rebuild_bike_skins(Config *config);

// The same for a friend's rider.
void config_rebuild_bike_skins(FriendRider *rider);

// Reads the configuration file over the current settings (one left in the
// home folder by an older game is moved to the configuration folder); a
// missing file changes nothing. False when there was none: a first start.
bool config_read(Config *config);

// Reads settings from one open stream (what config_read does with "@config").
struct GameFile;
void config_read_stream(Config *config, GameFile *file);

// Writes every setting to "@config"; returns false (and keeps the old file)
// when it cannot be written.
bool config_write(const Config *config);

// Writes every setting to an open stream in file order.
void config_write_stream(const Config *config, GameFile *file);

// Sets the twelve stability settings from the master "stability" value 0..100.
void apply_stability(Config *config, int stability);

// Clamps a slider value into its range.
void slider_set(MenuItem *item, double value);

// The current name of a choice.
const char *choice_name(const MenuItem &item);

// Selects a choice by exact name; false (nothing changed) when absent.
bool choice_select(MenuItem *item, const char *name);

// The language code (as `language_choose` takes it) of the Language row.
std::string config_language_code(const Config &c);

// True when the Colours row asks for the palette safe for red-green
// colour blindness.
bool config_colour_safe(const Config &c);
