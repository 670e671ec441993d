// Every setting declared once: its key in "@config", its place in a Config
// and its row as a new player finds it.
#include "ui/config.h"

#include "platform/language.h"
#include "platform/names.h"
#include "ui/bike_names.h"

#include <string>
#include <utility>

namespace
{

// Builds a table of settings that defaults, the bike's physics and the stability preset are all
// worked from. Each call of config_settings makes a fresh list for one Config, pairing a default
// row with a pointer to where the live value sits. config_defaults moves the rows through those
// pointers, while bike_setup and apply_stability ignore the rows and copy live numbers between
// Config and BikeSetup. The pointers are raw, so a list is good only while its Config stays put
// and its pad list is neither cleared nor moved. config_defaults has to run before pad_setting,
// since it reserves the room that keeps pad rows from moving.
const std::vector<std::string> no_yes = {N_("No"), N_("Yes")};

// The value is stored as given, neither clamped to the range nor rounded to a step, so a default
// has to lie inside its own limits.
MenuItem slider(const char *label, double value, double minimum, double maximum, double step)
{
    MenuItem item;
    item.label = label;
    item.kind = ITEM_SLIDER;
    item.value = value;
    item.minimum = minimum;
    item.maximum = maximum;
    item.step = step;
    return item;
}

// The index counts from zero and is not checked against the names. The names come by value and are
// then moved, so a list shared by several rows, such as no_yes, is copied at the call and stays
// whole.
MenuItem choice(const char *label, std::vector<std::string> names, int index)
{
    MenuItem item;
    item.label = label;
    item.kind = ITEM_CHOICE;
    item.names = std::move(names);
    item.index = index;
    return item;
}

// The length limit is only recorded, not applied to the value, so a default must already fit:
// "999" just fills the three characters of a number.
MenuItem text(const char *label, int max_length, const std::string &value, bool insert = true)
{
    MenuItem item;
    item.label = label;
    item.kind = ITEM_TEXT;
    item.max_length = max_length;
    item.text = value;
    item.insert = insert;
    return item;
}

// The control is given as text and parsed into the row at once. An empty text is passed for the
// controls that have no pad default.
MenuItem binding(const char *label, const char *control)
{
    MenuItem item;
    item.label = label;
    item.kind = ITEM_BINDING;
    config_read_binding(&item.binding, control);
    return item;
}

// The position in this table is the control's number everywhere: the labels, the default keys, the
// pad layout and the Config's binding arrays are all read with the same index, so a new control
// must go in at the same place in each. The riding controls have to stay first, because the second
// key set covers only the first RIDING_BINDINGS entries. Each name must end in "_key", which
// config_settings cuts off to form the pad's key.
const char *const binding_keys[BINDINGS] = {
    "throttle_key",     "front_brake_key",   "rear_brake_key", "left_key",    "right_key",
    "clutch_key",       "upshift_key",       "downshift_key",  "dab_key",     "back_up_key",
    "lean_forward_key", "lean_backward_key", "pause_key",      "step_key",    "rewind_key",
    "skip_key",         "prev_key",          "next_key",       "console_key", "screenshot_key",
};

// Shared by the keyboard, second keyboard and pad rows of a control, so those rows carry the same
// label and differ only in key and binding.
const char *const binding_labels[BINDINGS] = {
    N_("Throttle"),     N_("Front Brake"),   N_("Rear Brake"), N_("Left"),    N_("Right"),
    N_("Clutch"),       N_("Upshift"),       N_("Downshift"),  N_("Sit/Dab"), N_("Back up"),
    N_("Lean Forward"), N_("Lean Backward"), N_("Pause"),      N_("Step"),    N_("Rewind"),
    N_("Skip"),         N_("Previous Bike"), N_("Next Bike"),  N_("Chat"),    N_("Screenshot"),
};

// The keyboard's defaults: the left hand's bottom letters and the arrows.
const char *const default_keys[BINDINGS] = {
    "x", "c", "v",     "left", "right", "z", "up", "down", "right ctrl", "b",
    "n", "m", "pause", ".",    "\\",    "/", "[",  "]",    "t",          "s",
};

// The second key set, for a friend sharing the keyboard: the right hand's
// letters, the riding controls only.
const char *const second_keys[RIDING_BINDINGS] = {"i", "k", "o", "j", "l", "u", "p", ";", "space", "h", "y", "g"};

// The pad layout: the left stick steers, the right stick moves the rider's
// body, the right trigger opens the throttle and the left one pulls the
// front brake; A the rear brake, B sit/dab, X the clutch, Y back up, the
// bumpers shift, the D-pad picks the bike watched and Back takes a
// screenshot. Start is the menus'.
const char *const pad_layout[BINDINGS] = {
    "(0.0625,0.9375)Pad axis 5",
    "(0.0625,0.9375)Pad axis 4",
    "Pad button 0",
    "(-0.0625,-0.9375)Pad axis 0",
    "(0.0625,0.9375)Pad axis 0",
    "Pad button 2",
    "Pad button 10",
    "Pad button 9",
    "Pad button 1",
    "Pad button 3",
    "(-0.0625,-0.9375)Pad axis 3",
    "(0.0625,0.9375)Pad axis 3",
    "",
    "",
    "",
    "",
    "Pad button 13",
    "Pad button 14",
    "",
    "Pad button 4",
};

// The gates a new player finds: robots round the one Human.
int default_gate(int gate)
{
    // Gates count from zero here but from one in the menu: the Human at 19 is shown as Gate 20,
    // and the five robots at 17, 18, 20, 21 and 22 as Gates 18, 19, 21, 22 and 23.
    return gate == 19 ? GATE_HUMAN : (gate == 17 || gate == 18 || (gate >= 20 && gate <= 22)) ? GATE_ROBOT : GATE_EMPTY;
}

// Builds the list of one Config's settings in file order.
struct SettingList {
    // The Config is borrowed, and the entries point straight into it.
    Config *c;
    std::vector<Setting> list;

    // For a setting that is a plain member of Config. The member pointer is bound to this Config
    // here, so the caller need not repeat which one is meant.
    void item(std::string key, MenuItem Config::*field, MenuItem row)
    {
        // Of the item and integer pointers exactly one is set, and config_defaults tells the two
        // kinds apart by that. The last field stays null for a setting with no float in BikeSetup.
        list.push_back({std::move(key), &(c->*field), nullptr, std::move(row), nullptr});
    }
    // For rows a member pointer of Config cannot name: elements of its arrays, the friends' fields
    // and the pads' dead zones.
    void item(std::string key, MenuItem *at, MenuItem row)
    {
        list.push_back({std::move(key), at, nullptr, std::move(row), nullptr});
    }
    // A plain number without a menu row. Its default travels in the value of an otherwise
    // untouched row, and config_defaults casts it back to int.
    void integer(const char *key, int Config::*field, int value)
    {
        MenuItem row;
        row.value = value;
        list.push_back({key, nullptr, &(c->*field), std::move(row), nullptr});
    }
    // A value of the bike setup: its default is BikeSetup's.
    void setup(const char *key, MenuItem Config::*field, float BikeSetup::*value, const char *label, double minimum,
               double maximum, double step)
    {
        // Reading the default from a fresh BikeSetup keeps the menu and the physics from
        // disagreeing about it.
        const BikeSetup defaults;
        // Keeping the member pointer beside the menu item is what lets bike_setup copy from menu
        // to bike, and apply_stability from preset to menu, without naming the settings again.
        list.push_back({key, &(c->*field), nullptr, slider(label, defaults.*value, minimum, maximum, step), value});
    }
};

} // namespace

const char *binding_key(int index)
{
    // An index out of range, negative ones included, gives an empty string and not null, so the
    // result can be used as text unchecked.
    return index >= 0 && index < BINDINGS ? binding_keys[index] : "";
}

// The rows hold defaults, not what the player has chosen; current values are read through the item
// and integer pointers. The length is not fixed, since each pad in the Config adds an entry at the
// end.
std::vector<Setting> config_settings(Config *c)
{
    SettingList s{c, {}};
    // Gives the defaults of the yes/no and brake choices below, which cannot go through setup
    // because that takes float members only.
    const BikeSetup aids;
    std::vector<std::string> bikes(offered_bike_names, offered_bike_names + OFFERED_BIKES);
    const std::vector<std::string> brakes = {N_("Normal"), N_("Antilock")};
    // One buffer serves both numbered loops. Each key is copied into a string when it is passed
    // on, so the next round may overwrite it.
    char key[32];

    s.integer("xres", &Config::xres, 640);
    s.integer("yres", &Config::yres, 480);
    s.integer("draw_fps", &Config::draw_fps, 0);
    s.integer("draw_time", &Config::draw_time, 0);
    s.integer("draw_ping", &Config::draw_ping, 1);
    s.integer("spy", &Config::spy, 0);
    s.item("record", &Config::record, choice(N_("Record Demo"), no_yes, 0));
    s.item("skill", &Config::skill, choice(N_("Robot Skill"), {N_("Novice"), N_("Amateur"), N_("Expert")}, 0));
    s.item("minutes", &Config::minutes, slider(N_("Minutes"), 0, 0, 60, 1));
    s.item("laps", &Config::laps, slider(N_("Laps"), 5, 0, 50, 1));
    for (int i = 0; i < SLOTS; ++i) {
        MenuItem gate = choice(N_("Gate %d"),
                               {N_("Empty"), N_("Human"), N_("Robot"), N_("Robot (2 stroke)"), N_("Robot (4 stroke)")},
                               default_gate(i));
        // The label keeps its %d and the number goes beside it. The key below stays zero-based, so
        // "slot19" is the row shown as Gate 20.
        gate.label_number = i + 1;
        snprintf(key, sizeof key, "slot%02d", i);
        s.item(key, &c->slots[i], gate);
    }
    s.item("ghost_fade_distance", &Config::ghost_fade_distance, slider(N_("Ghost Fade Distance"), 10, 0, 40, 1));
    s.item("time_trial_abort", &Config::time_trial_abort, choice(N_("Backing Up Aborts Attempt"), no_yes, 1));
    s.item("trial_ghost", &Config::trial_ghost, choice(N_("Ghost"), {N_("Own Best Lap"), N_("Server Record")}, 0));
    s.item("bike", &Config::bike, choice(N_("Bike"), bikes, 0));
    s.item("name", &Config::name, text(N_("Name"), 63, "Joe Motocross"));
    s.item("number", &Config::number, text(N_("Number"), 3, "999", false));
    // The texture rows start with a single name, and "default" is left unmarked for translation,
    // unlike the words around it.
    s.item("rider_texture", &Config::rider_texture, choice(N_("Riding Gear"), {"default"}, 0));
    s.item("head_texture", &Config::head_texture, choice(N_("Helmet"), {"default"}, 0));
    s.item("bike_texture", &Config::bike_texture, choice(N_("Bike Graphics"), {"default"}, 0));
    s.item("wheel_texture", &Config::wheel_texture, choice(N_("Wheel Graphics"), {"default"}, 0));

    // Added as an item and not through setup: it has no value of its own in BikeSetup, so
    // bike_setup passes it over. It acts on the bike only when apply_stability spreads it over
    // other rows.
    s.item("stability", &Config::stability, slider(N_("Stability"), 100, 0, 100, 1));
    s.setup("leveling", &Config::leveling, &BikeSetup::leveling, N_("Leveling"), 0, 100, 1);
    s.setup("roll_damping", &Config::roll_damping, &BikeSetup::roll_damping, N_("Roll Damping"), 0, 100, 1);
    s.setup("roll_limit_angle", &Config::roll_limit_angle, &BikeSetup::roll_limit_angle, N_("Roll Limit Angle"), 0, 180,
            1);
    s.setup("roll_limit_factor", &Config::roll_limit_factor, &BikeSetup::roll_limit_factor, N_("Roll Limit Factor"), 0,
            64, 1);
    s.setup("steering_damping", &Config::steering_damping, &BikeSetup::steering_damping, N_("Steering Damping"), 0, 100,
            1);
    s.setup("steering_strength", &Config::steering_strength, &BikeSetup::steering_strength, N_("Steering Strength"), 0,
            100, 1);
    s.setup("max_steering_force", &Config::max_steering_force, &BikeSetup::max_steering_force, N_("Max Steering Force"),
            0, 1000, 5);
    // A step of an eighth gives nine positions from 0 to 1, each held exactly in binary, so
    // repeated steps do not drift.
    s.setup("direct_steering", &Config::direct_steering, &BikeSetup::direct_steering, N_("Direct Steering"), 0, 1,
            0.125);
    s.setup("slow_damping_speed", &Config::slow_damping_speed, &BikeSetup::slow_damping_speed, N_("Slow Damping Speed"),
            0, 100, 1);
    s.setup("slow_damping_factor", &Config::slow_damping_factor, &BikeSetup::slow_damping_factor,
            N_("Slow Damping Factor"), 1, 10, 0.25);
    s.setup("land_damping_falloff", &Config::land_damping_falloff, &BikeSetup::land_damping_falloff,
            N_("Landing Damping Falloff"), 0, 0.5, 0.0625);
    s.setup("land_damping_factor", &Config::land_damping_factor, &BikeSetup::land_damping_factor,
            N_("Landing Damping Factor"), 1, 3, 0.25);
    // The aid's default serves directly as the index, false picking No and true Yes, which relies
    // on the order of no_yes.
    s.item("arcade", &Config::arcade, choice(N_("Arcade Physics"), no_yes, aids.arcade));
    // Here false picks Normal and true Antilock. bike_setup turns the index back by comparing it
    // with BRAKE_ANTILOCK, so the order of the names has to agree with that constant.
    s.item("front_brake", &Config::front_brake, choice(N_("Front Brake"), brakes, aids.front_antilock));
    s.item("rear_brake", &Config::rear_brake, choice(N_("Rear Brake"), brakes, aids.rear_antilock));
    // Three states, so the index itself is the value: bike_setup hands over 0, 1 or 2 as it
    // stands, and reordering the names would change what the bike does.
    s.item("stop_wheelies", &Config::stop_wheelies,
           choice(N_("Stop Wheelies"), {N_("No"), N_("Yes"), N_("Front Only")}, aids.stop_wheelies));
    s.item("auto_shift", &Config::auto_shift, choice(N_("Automatic Shifting"), no_yes, aids.auto_shift));
    s.item("auto_dab", &Config::auto_dab, choice(N_("Dab When Stopped"), no_yes, aids.auto_dab));
    // This row and the two after it are not copied by bike_setup, so their defaults are written
    // out here and not taken from BikeSetup.
    s.item("sticky_dab", &Config::sticky_dab, choice(N_("Sticky Sit/Dab"), no_yes, 0));
    s.item("reverse_steering", &Config::reverse_steering, choice(N_("Reversed Steering"), no_yes, 1));
    s.item("lean_indicator", &Config::lean_indicator, choice(N_("Lean Indicator"), no_yes, 1));
    s.setup("auto_clutch_rpms", &Config::auto_clutch_rpms, &BikeSetup::auto_clutch_rpms, N_("Auto Clutch RPMs"), 0,
            5000, 100);
    s.setup("brake_torque", &Config::brake_torque, &BikeSetup::brake_torque, N_("Braking Torque (Front)"), 0, 500, 10);
    s.setup("rear_brake_torque", &Config::rear_brake_torque, &BikeSetup::rear_brake_torque, N_("Braking Torque (Rear)"),
            0, 500, 10);
    // From here on the key and the BikeSetup member often differ in name, as with max_dab_speed
    // and max_dab_mph, so the pairing has to be checked by hand when a row is added.
    s.setup("max_dab_speed", &Config::max_dab_speed, &BikeSetup::max_dab_mph, N_("Max Dab Speed (MPH)"), 10, 20, 1);
    s.setup("front_sprocket_adjustment", &Config::front_sprocket_adjustment, &BikeSetup::front_sprocket,
            N_("Countershaft Sprocket"), -2, 2, 1);
    s.setup("rear_sprocket_adjustment", &Config::rear_sprocket_adjustment, &BikeSetup::rear_sprocket,
            N_("Rear Sprocket"), -2, 2, 1);
    s.setup("fork_compression_adjustment", &Config::fork_compression_adjustment, &BikeSetup::fork_compression,
            N_("Fork Compression Damping"), 0, 100, 1);
    s.setup("fork_rebound_adjustment", &Config::fork_rebound_adjustment, &BikeSetup::fork_rebound,
            N_("Fork Rebound Damping"), 0, 100, 1);
    s.setup("fork_spring_rate_adjustment", &Config::fork_spring_rate_adjustment, &BikeSetup::fork_spring_rate,
            N_("Fork Spring Rate"), 0, 100, 1);
    s.setup("fork_preload_adjustment", &Config::fork_preload_adjustment, &BikeSetup::fork_preload, N_("Fork Preload"),
            0, 100, 1);
    s.setup("fork_oil_level_adjustment", &Config::fork_oil_level_adjustment, &BikeSetup::fork_oil_level,
            N_("Fork Oil Level"), 0, 100, 1);
    s.setup("shock_compression_adjustment", &Config::shock_compression_adjustment, &BikeSetup::shock_compression,
            N_("Shock Compression Damping"), 0, 100, 1);
    s.setup("shock_rebound_adjustment", &Config::shock_rebound_adjustment, &BikeSetup::shock_rebound,
            N_("Shock Rebound Damping"), 0, 100, 1);
    s.setup("shock_spring_rate_adjustment", &Config::shock_spring_rate_adjustment, &BikeSetup::shock_spring_rate,
            N_("Shock Spring Rate"), 0, 100, 1);
    s.setup("shock_preload_adjustment", &Config::shock_preload_adjustment, &BikeSetup::shock_preload,
            N_("Shock Preload"), 0, 100, 1);
    s.setup("rider_yspring", &Config::rider_yspring, &BikeSetup::rider_yspring, N_("Rider Vertical Spring"), 0, 100, 1);
    s.setup("rider_ydamping", &Config::rider_ydamping, &BikeSetup::rider_ydamping, N_("Rider Vertical Damping"), 0, 100,
            1);
    s.setup("rider_zspring", &Config::rider_zspring, &BikeSetup::rider_zspring, N_("Rider Forward Spring"), 0, 100, 1);
    s.setup("rider_zdamping", &Config::rider_zdamping, &BikeSetup::rider_zdamping, N_("Rider Forward Damping"), 0, 100,
            1);
    s.setup("rider_mass_distribution", &Config::rider_mass_distribution, &BikeSetup::rider_mass_distribution,
            N_("Rider Mass Distribution"), 0.33, 0.5, 0.01);

    // The display's own modes are offered after these (config_set_video_modes).
    s.item("video_mode", &Config::video_mode,
           choice(N_("Video Mode"), {N_("Borderless Fullscreen"), N_("Windowed")}, VIDEO_BORDERLESS));
    s.item("server_name", &Config::server_name, text(N_("Server"), 127, default_server_name));
    s.item("list_service", &Config::list_service, text(N_("List Service"), 127, ""));
    for (int i = 0; i < SERVER_HISTORY; ++i) {
        snprintf(key, sizeof key, "server_name_hist%02d", i);
        // The history rows have no label and start empty.
        s.item(key, &c->server_name_hist[i], text("", 127, ""));
    }
    s.item("ground_detail", &Config::ground_detail, slider(N_("Ground Geometric Detail"), 50, 0, 100, 1));
    s.item("ground_texture_detail", &Config::ground_texture_detail, slider(N_("Ground Texture Levels"), 9, 0, 10, 1));
    // Each name doubles the one before, so index n stands for 32 shifted left by n; the default of
    // 2 is 128x128.
    s.item(
        "ground_texture_dim", &Config::ground_texture_dim,
        choice(N_("Ground Texture Resolution"), {"32x32", "64x64", "128x128", "256x256", "512x512", "1024x1024"}, 2));
    s.item("ground_mipmaps", &Config::ground_mipmaps, choice(N_("Enable Ground Mipmaps"), no_yes, 1));
    s.item("use_fbo", &Config::use_fbo, choice(N_("Use Framebuffer Objects"), no_yes, 1));
    s.item("use_shader", &Config::use_shader, choice(N_("Use Shader Programs"), no_yes, 1));
    s.item("roost_density", &Config::roost_density, slider(N_("Roost Density"), 250, 0, 1000, 10));
    s.item("lens_flare", &Config::lens_flare, choice(N_("Enable Lens Flares"), no_yes, 1));
    s.item("hide_rider", &Config::hide_rider, choice(N_("Hide 1st Person Rider"), no_yes, 0));
    s.item("rigid_camera", &Config::rigid_camera, choice(N_("Rigid 3rd person camera"), no_yes, 0));
    s.item("model_detail", &Config::model_detail, slider(N_("Model Geometric Detail"), 50, 0, 100, 1));
    s.item("model_texture_detail", &Config::model_texture_detail, slider(N_("Model Texture Detail"), 9, 0, 10, 1));
    s.item("fov", &Config::fov, slider(N_("Field Of View"), 110, 10, 170, 1));
    s.item("first_person_height", &Config::first_person_height, slider(N_("1st Person Height"), 0, 0, 1, 0.03125));
    s.item("first_person_angle", &Config::first_person_angle, slider(N_("1st Person Angle"), 0, 0, 40, 1));
    s.item("volume", &Config::volume, slider(N_("Master Volume"), 10, 0, 10, 1));
    s.item("playback_mode", &Config::playback_mode,
           choice(N_("Playback Mode"), {N_("Playback Only"), N_("Race Against"), N_("Lap Analysis")}, PLAYBACK_ONLY));
    s.integer("billboard_optimize_lookahead", &Config::billboard_optimize_lookahead, 8);

    for (int i = 0; i < BINDINGS; ++i)
        s.item(binding_keys[i], &c->bindings[i], binding(binding_labels[i], default_keys[i]));
    // Later additions follow in the order they came.
    for (int i = 0; i < BINDINGS; ++i) {
        // A copy is needed because replace edits the string in place. For "throttle_key", 12
        // characters long, the last four from position 8 are swapped, giving "throttle_pad".
        std::string pad_key = binding_keys[i];
        s.item(pad_key.replace(pad_key.size() - 4, 4, "_pad"), &c->pad_bindings[i],
               binding(binding_labels[i], pad_layout[i]));
    }
    s.item("rumble", &Config::rumble, slider(N_("Rumble Strength"), 50, 0, 100, 10));
    s.item("engine_volume", &Config::engine_volume, slider(N_("Engine Volume"), 10, 0, 10, 1));
    s.item("effects_volume", &Config::effects_volume, slider(N_("Effects Volume"), 10, 0, 10, 1));
    s.item("ambience_volume", &Config::ambience_volume, slider(N_("Ambience Volume"), 8, 0, 10, 1));
    s.item("menu_volume", &Config::menu_volume, slider(N_("Menu Volume"), 6, 0, 10, 1));
    // The devices seen are offered after the system's (config_set_sound_devices).
    s.item("sound_device", &Config::sound_device, choice(N_("Sound Device"), {N_("System Default")}, 0));
    s.item("hud_map", &Config::hud_map, choice(N_("Show Track Map"), no_yes, 1));
    s.item("hud_pitboard", &Config::hud_pitboard, choice(N_("Show Pitboard"), no_yes, 1));
    s.item("hud_tachometer", &Config::hud_tachometer, choice(N_("Show Tachometer"), no_yes, 1));
    s.item("hud_messages", &Config::hud_messages, choice(N_("Show Messages"), no_yes, 1));
    s.item("hud_frame_rate", &Config::hud_frame_rate, choice(N_("Show Frame Rate"), no_yes, 0));
    s.item("vsync", &Config::vsync, choice(N_("V-Sync"), {N_("Off"), N_("On"), N_("Adaptive")}, 0));
    s.item("frame_cap", &Config::frame_cap,
           choice(N_("Frame Cap"), {N_("Off"), "30", "60", "120", "144", N_("Display Rate")}, 0));
    // The displays are named when the game starts (config_set_displays).
    s.item("display", &Config::display, choice(N_("Display"), {std::string("1: ") + N_("Display")}, 0));
    s.item("hud_scale", &Config::hud_scale,
           choice(N_("Text and HUD Scale"), {"75%", "100%", "125%", "150%", "200%"}, 1));
    s.item("players", &Config::players, choice(N_("Players"), {"1", "2", "3", "4"}, 0));
    s.item("split_layout", &Config::split_layout,
           choice(N_("Split Screen"), {N_("Side by Side"), N_("Stacked")}, SPLIT_SIDE_BY_SIDE));
    // The second set keeps the whole name and adds a digit, as in "throttle_key2", so it clashes
    // with neither the first set nor the pad's keys.
    for (int i = 0; i < RIDING_BINDINGS; ++i)
        s.item(std::string(binding_keys[i]) + "2", &c->second_bindings[i], binding(binding_labels[i], second_keys[i]));
    // Friends start on the other makes, told apart at a glance.
    for (int i = 0; i < FRIENDS; ++i) {
        FriendRider &f = c->friends[i];
        // Counting starts at two because the first player's settings are the ones without a
        // prefix: friend 0 gets "player2_" and so "player2_bike".
        std::string player = "player" + std::to_string(i + 2) + "_";
        // Friend 0 starts on bike 1, since the first player's default is bike 0. The remainder
        // wraps round to the first bike if there are more friends than bikes, keeping the index
        // within the names.
        s.item(player + "bike", &f.bike, choice(N_("Bike"), bikes, (i + 1) % OFFERED_BIKES));
        s.item(player + "name", &f.name, text(N_("Name"), 63, "Player " + std::to_string(i + 2)));
        s.item(player + "number", &f.number, text(N_("Number"), 3, std::to_string(i + 2), false));
        s.item(player + "rider_texture", &f.rider_texture, choice(N_("Riding Gear"), {"default"}, 0));
        s.item(player + "head_texture", &f.head_texture, choice(N_("Helmet"), {"default"}, 0));
        s.item(player + "bike_texture", &f.bike_texture, choice(N_("Bike Graphics"), {"default"}, 0));
        s.item(player + "wheel_texture", &f.wheel_texture, choice(N_("Wheel Graphics"), {"default"}, 0));
    }
    // Each language in its own name, the system's first.
    std::vector<std::string> language_names;
    // Entry 0 shows the system's choice in place of its own name, but still takes a place, so a
    // row's index is also the index into languages.
    for (int i = 0; i < language_count; ++i)
        language_names.push_back(i == 0 ? N_("System Default") : languages[i].name);
    s.item("language", &Config::language, choice(N_("Language"), language_names, 0));
    s.item("colours", &Config::colours, choice(N_("Colours"), {N_("Standard"), N_("Red-Green Safe")}, 0));
    // Auto takes index 0 and the percentages follow from 1, so index n above zero means 45 + 5n
    // percent.
    std::vector<std::string> scales = {N_("Auto")};
    for (int percent = 50; percent <= 100; percent += 5)
        scales.push_back(std::to_string(percent) + "%");
    // Eleven percentages and Auto make twelve names, so the default is index 11, which is 100%.
    // Taking it from the size keeps it on the last entry if the range changes.
    s.item("render_scale", &Config::render_scale, choice(N_("Render Scale"), scales, (int)scales.size() - 1));
    // One entry for each pad now in the Config, keyed by its device. A pad added later appears
    // only in a list built afterwards.
    for (PadSetting &p : c->pads)
        s.item(pad_setting_prefix + p.device, &p.dead_zone, slider(N_("Dead Zone"), 0, 0, 50, 1));
    // The list is a member of s and not a local of its own, so a plain return would copy it.
    return std::move(s.list);
}

// Resets the whole Config, replacing entire rows: labels, names and ranges as well as values.
void config_defaults(Config *c)
{
    // Menu rows point into the pad list: it never moves.
    c->pads.clear();
    // The room stays reserved for as long as pad_setting keeps to the same limit, so its additions
    // never reallocate. With the list emptied first, the loop below meets no pads.
    c->pads.reserve(MAX_PAD_SETTINGS);
    for (Setting &s : config_settings(c)) {
        // The integer pointer decides the kind; when it is null the item pointer is set. Moving
        // out of the row is fine because this list is a temporary that ends with the loop.
        if (s.integer)
            *s.integer = (int)s.row.value;
        else
            *s.item = std::move(s.row);
    }
    // This flag has no entry in the list, so the loop does not reach it.
    c->render_scale_set = false;
    // These calls must come after the loop, which has just overwritten the video mode, sound
    // device and display rows with their short starting lists.
    config_set_video_modes(c, {});
    config_set_sound_devices(c, {});
    config_set_displays(c, {});
}

// Puts back the pad's layout alone, from the same table as config_settings. The keyboard sets and
// the pads' dead zones keep what the player chose.
void config_pad_defaults(Config *c)
{
    for (int i = 0; i < BINDINGS; ++i)
        c->pad_bindings[i] = binding(binding_labels[i], pad_layout[i]);
}

// Finds the pad's setting or adds one. The pointer stays good until config_defaults clears the
// list, and is null when the list is full, which the caller has to allow for.
PadSetting *pad_setting(Config *c, const std::string &device)
{
    for (PadSetting &p : c->pads)
        if (p.device == device)
            return &p;
    // Tested only after the search, so a known pad is still found when the list is full. Going
    // past the limit could move the list and leave menu rows pointing at freed memory.
    if (c->pads.size() >= MAX_PAD_SETTINGS)
        return nullptr;
    // The range has to match the dead zone row in config_settings, which describes the same
    // setting.
    c->pads.push_back({device, slider(N_("Dead Zone"), 0, 0, 50, 1)});
    return &c->pads.back();
}

// Turns the menu's current values into a setup for the physics: the floats through the list, then
// the choices by hand.
BikeSetup bike_setup(const Config &config)
{
    // Starts from the defaults, so a member that no setting covers keeps its own.
    BikeSetup b;
    // The list only reads through its pointers here.
    for (const Setting &s : config_settings(const_cast<Config *>(&config)))
        if (s.setup)
            b.*s.setup = (float)s.item->value;
    // The choices hold an index and not a slider value, and the list carries no member pointer for
    // them, so a new aid of this kind needs its own line here.
    b.arcade = config_yes(config.arcade);
    b.front_antilock = config.front_brake.index == BRAKE_ANTILOCK;
    b.rear_antilock = config.rear_brake.index == BRAKE_ANTILOCK;
    b.stop_wheelies = config.stop_wheelies.index;
    b.auto_shift = config_yes(config.auto_shift);
    b.auto_dab = config_yes(config.auto_dab);
    return b;
}

// Writes the preset for a stability level into the live menu rows, where bike_setup later picks it
// up. The stability row itself is left alone, so the caller keeps it in step.
void apply_stability(Config *c, int stability)
{
    // A scratch setup: only the members listed in stability_settings are copied out of it, so
    // sprockets, suspension and the rest of the player's tuning are untouched.
    BikeSetup b;
    stability_preset(&b, stability);
    // Settings are matched by comparing member pointers, not keys. The value goes in without being
    // held to the slider's range, so a preset has to stay within the limits given in
    // config_settings.
    for (const Setting &s : config_settings(c))
        for (float BikeSetup::*preset : stability_settings)
            if (s.setup == preset)
                s.item->value = b.*preset;
}
