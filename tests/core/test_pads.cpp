// Pads plugged in and out while the game runs, with SDL's virtual joysticks
// standing in for real ones: the default pad layout rides the bike, an
// unplugged pad lets go, triggers, pedals and hats bind, the menus follow
// the D-pad and A, bindings survive a restart, landings shake the pad.
#include "core/main_loop.h"
#include "core/pad_support.h"
#include "core/split_screen.h"
#include "files/game_file.h"
#include "gl_window_test.h"
#include "physics/aids.h"
#include "physics/rider.h"
#include "platform/input.h"
#include "platform/keys.h"
#include "platform/names.h"
#include "platform/pads.h"
#include "platform/window.h"
#include "race/sim_fixture.h"
#include "track/track_fixture.h"
#include "ui/config.h"
#include "ui/menu.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace
{

class Pads : public GlWindowTest<320, 240>
{
  protected:
    Config config;
    LoopState loop;
    MenuContext ctx;
    int generation = -1;
    std::vector<int> attached; // instance ids of the virtual devices
    int rumbles = 0;

    static void SetUpTestSuite()
    {
        // The test's window need not have the focus for pads to be read.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        GlWindowTest::SetUpTestSuite();
    }
    void SetUp() override
    {
        if (!getenv("DISPLAY"))
            GTEST_SKIP() << "no display";
        ASSERT_NE(window, nullptr) << SDL_GetError();
        config_defaults(&config);
        control_map_init(&loop.controls);
        ctx.config = &config;
        ctx.window = window;
        loop.menu_context = &ctx;
        static const char *const names[] = {"up", "down", "left", "right", "enter", "esc"};
        int *codes[] = {&ctx.keys.up, &ctx.keys.down, &ctx.keys.left, &ctx.keys.right, &ctx.keys.enter, &ctx.keys.esc};
        for (int i = 0; i < 6; ++i)
            *codes[i] = button_code(window, names[i]);
        loop.menus.keys = ctx.keys;
        events();
    }
    void TearDown() override
    {
        while (!attached.empty())
            detach(attached.back());
        events();
        bindings_close(&config);
    }

    // Plugs in a virtual device; its instance id.
    int attach(SDL_JoystickType type, int axes, int buttons, int hats, const char *name, int *rumble_count = nullptr)
    {
        SDL_VirtualJoystickDesc d;
        SDL_zero(d);
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        d.type = (Uint16)type;
        d.naxes = (Uint16)axes;
        d.nbuttons = (Uint16)buttons;
        d.nhats = (Uint16)hats;
        d.name = name;
        d.userdata = rumble_count ? rumble_count : &rumbles;
        d.Rumble = [](void *counter, Uint16, Uint16) {
            ++*static_cast<int *>(counter);
            return 0;
        };
        int index = SDL_JoystickAttachVirtualEx(&d);
        EXPECT_GE(index, 0) << SDL_GetError();
        int instance = SDL_JoystickGetDeviceInstanceID(index);
        attached.push_back(instance);
        events();
        return instance;
    }
    void detach(int instance)
    {
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == instance)
                SDL_JoystickDetachVirtual(i);
        attached.erase(std::find(attached.begin(), attached.end(), instance));
        events();
    }
    SDL_Joystick *joystick(int instance) { return SDL_JoystickFromInstanceID(instance); }

    // What the main loop does with the window between steps: the events
    // routed, the devices followed and the controls rebuilt.
    std::vector<InputEvent> events()
    {
        std::vector<InputEvent> seen;
        SDL_JoystickUpdate();
        InputEvent e;
        while (event_next(window, &e)) {
            seen.push_back(e);
            route_event(&loop, config, e);
        }
        pads_follow(window, &config, &generation);
        build_controls(&loop.controls, config);
        return seen;
    }
    float control(RiderControl c) const { return loop.controls.values[c]; }
};

void set_axis(SDL_Joystick *j, int axis, int value)
{
    SDL_JoystickSetVirtualAxis(j, axis, (Sint16)std::clamp(value, -32768, 32767));
}

TEST_F(Pads, APadPluggedInMidRaceRidesAndLetsGoWhenPulledOut)
{
    Track track;
    track.terrain = flat_ground();
    Sim sim;
    sim_create(&sim, &track);
    Rider *rider = sim_put_rider(&sim, 0, "kx125");
    rider_place_at(rider, 100, 0, 100, 0);

    int pad =
        attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0, "Virtual Pad");
    ASSERT_EQ(input_pads(window).size(), 1u);
    PadInfo info = input_pads(window)[0];
    EXPECT_TRUE(info.controller && info.connected);
    EXPECT_EQ(info.name.rfind("VirtualPad-", 0), 0u) << info.name;
    ASSERT_NE(config.pad_bindings[BIND_THROTTLE].binding.axis_handle, nullptr) << "the default layout is bound";

    // Right trigger full on and A (the rear brake) held.
    set_axis(joystick(pad), SDL_CONTROLLER_AXIS_LEFTX, 0);
    set_axis(joystick(pad), SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    SDL_JoystickSetVirtualButton(joystick(pad), SDL_CONTROLLER_BUTTON_A, 1);
    events();
    EXPECT_GT(control(CONTROL_THROTTLE), 0.99f);
    EXPECT_EQ(control(CONTROL_REAR_BRAKE), 1);
    SDL_JoystickSetVirtualButton(joystick(pad), SDL_CONTROLLER_BUTTON_A, 0);
    // The left stick a sixth of the way right steers, unless the pad's dead
    // zone is a fifth.
    set_axis(joystick(pad), SDL_CONTROLLER_AXIS_LEFTX, 32767 / 6);
    events();
    EXPECT_LT(control(CONTROL_STEER), -0.05f);
    pad_setting(&config, info.name)->dead_zone.value = 20;
    events();
    EXPECT_EQ(control(CONTROL_STEER), 0);
    set_axis(joystick(pad), SDL_CONTROLLER_AXIS_LEFTX, 0);
    events();
    for (int tick = 0; tick < 2 * 128; ++tick) {
        sim_set_input(&sim, 0, controls_input(&loop.controls, config, *rider));
        sim_tick(&sim);
    }
    EXPECT_GT(frame_speed(rider), 10) << "the trigger rode the bike";

    // Pulled out with the trigger and A held: nothing stays pressed.
    SDL_JoystickSetVirtualButton(joystick(pad), SDL_CONTROLLER_BUTTON_A, 1);
    events();
    ASSERT_EQ(control(CONTROL_REAR_BRAKE), 1);
    detach(pad);
    EXPECT_EQ(control(CONTROL_THROTTLE), 0);
    EXPECT_EQ(control(CONTROL_REAR_BRAKE), 0);
    EXPECT_FALSE(input_pads(window)[0].connected);

    // Plugged back in: the same device, the same bindings.
    pad =
        attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0, "Virtual Pad");
    ASSERT_EQ(input_pads(window).size(), 1u) << "known again, not a new device";
    set_axis(joystick(pad), SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    events();
    EXPECT_GT(control(CONTROL_THROTTLE), 0.99f);
    sim_destroy(&sim);
}

// A pedal resting at one end binds over its travel from that end; a hat
// binds as a button; both read back from the configuration after a restart
// (the device found again).
TEST_F(Pads, PedalsAndHatsBindAndTheBindingsSurviveARestart)
{
    int wheel = attach(SDL_JOYSTICK_TYPE_WHEEL, 3, 4, 1, "Virtual Wheel");
    std::string device = input_pads(window).back().name;
    set_axis(joystick(wheel), 2, -32768);
    events();

    // Older configurations name devices by the order they were found.
    std::string legacy = "Joystick" + std::to_string(input_pads(window).size());
    EXPECT_EQ(button_code(window, (legacy + " button 2").c_str()), button_code(window, (device + " button 2").c_str()));
    EXPECT_NE(button_code(window, (legacy + " button 2").c_str()), 0);

    Menus &m = loop.menus;
    ControlBinding *throttle = &config.bindings[BIND_THROTTLE].binding;
    capture_start(&m, &ctx, throttle);
    EXPECT_FALSE(capture_axes_step(&m, &ctx)) << "a pedal at rest binds nothing";
    set_axis(joystick(wheel), 2, -10000);
    events();
    EXPECT_FALSE(capture_axes_step(&m, &ctx)) << "not yet past the middle";
    set_axis(joystick(wheel), 2, 20000);
    events();
    ASSERT_TRUE(capture_axes_step(&m, &ctx));
    EXPECT_EQ(std::string(throttle->axis_name), device + " axis 2");
    EXPECT_FLOAT_EQ(throttle->lo, -0.875f);
    EXPECT_FLOAT_EQ(throttle->hi, 0.875f);
    set_axis(joystick(wheel), 2, -32768);
    events();
    EXPECT_EQ(control(CONTROL_THROTTLE), 0) << "released pedal";
    set_axis(joystick(wheel), 2, 32767);
    events();
    EXPECT_EQ(control(CONTROL_THROTTLE), 1) << "pedal down";

    ControlBinding *clutch = &config.bindings[BIND_CLUTCH].binding;
    capture_start(&m, &ctx, clutch);
    SDL_JoystickSetVirtualHat(joystick(wheel), 0, SDL_HAT_LEFT);
    events();
    ASSERT_NE(clutch->key_name, nullptr);
    EXPECT_EQ(std::string(clutch->key_name), device + " button 7") << "4 buttons, then the hat's up, right, down, left";
    EXPECT_EQ(control_label(window, clutch->key_name), "Virtual Wheel: Hat 0 Left");
    SDL_JoystickSetVirtualHat(joystick(wheel), 0, SDL_HAT_CENTERED);
    events();
    SDL_JoystickSetVirtualHat(joystick(wheel), 0, SDL_HAT_LEFTUP);
    events();
    EXPECT_EQ(control(CONTROL_CLUTCH), 1);
    SDL_JoystickSetVirtualHat(joystick(wheel), 0, SDL_HAT_UP);
    events();
    EXPECT_EQ(control(CONTROL_CLUTCH), 0);

    // Written, the game restarted (the device found anew), read back.
    {
        TempDir home;
        use_game_folders(home.path, "");
        ASSERT_TRUE(config_write(&config));
        detach(wheel);
        wheel = attach(SDL_JOYSTICK_TYPE_WHEEL, 3, 4, 1, "Virtual Wheel");
        Config again;
        config_defaults(&again);
        config_read(&again);
        bindings_open(window, &again);
        ASSERT_NE(again.bindings[BIND_THROTTLE].binding.axis_handle, nullptr);
        EXPECT_EQ(again.bindings[BIND_THROTTLE].binding.lo, -0.875f);
        EXPECT_EQ(again.bindings[BIND_CLUTCH].binding.key_code, config.bindings[BIND_CLUTCH].binding.key_code);
        auto kept =
            std::find_if(again.pads.begin(), again.pads.end(), [&](const PadSetting &p) { return p.device == device; });
        EXPECT_NE(kept, again.pads.end()) << "the device's dead zone is kept too";
        bindings_close(&again);
        use_game_folders("", "");
    }
}

// Mappings for pads SDL does not know come from "gamecontrollerdb.txt".
TEST_F(Pads, MappingsAreReadFromTheHomeFolder)
{
    TempDir home;
    write_file(home / "gamecontrollerdb.txt",
               "# a comment\n03000000aaaa0000bbbb000000000000,Rutvale Test Pad,a:b0,b:b1,leftx:a0,platform:Linux,\n");
    EXPECT_EQ(pad_mappings_add((home / "gamecontrollerdb.txt").c_str()), 1);
    EXPECT_EQ(pad_mappings_add((home / "missing.txt").c_str()), 0);
}

// The D-pad moves through the menus, A chooses, B goes back and Start opens
// and closes them.
TEST_F(Pads, TheMenusFollowTheDpadAndA)
{
    int pad =
        attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0, "Virtual Pad");
    auto press = [&](SDL_GameControllerButton b) {
        SDL_JoystickSetVirtualButton(joystick(pad), b, 1);
        events();
        SDL_JoystickSetVirtualButton(joystick(pad), b, 0);
        events();
        loop.menus.page_changed = false;
    };
    menu_set_page(&loop.menus, PAGE_CLOSED);
    press(SDL_CONTROLLER_BUTTON_START);
    ASSERT_EQ(loop.menus.page, PAGE_MAIN);
    for (int i = 0; i < 7; ++i)
        press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    press(SDL_CONTROLLER_BUTTON_DPAD_UP);
    EXPECT_EQ(loop.menus.selected, 6);
    press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    press(SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(loop.menus.page, PAGE_CONTROLS);
    // Held, the stick goes on moving as a held key does.
    int before = loop.menus.selected;
    set_axis(joystick(pad), SDL_CONTROLLER_AXIS_LEFTY, 30000);
    events();
    SDL_Delay(650);
    events();
    set_axis(joystick(pad), SDL_CONTROLLER_AXIS_LEFTY, 0);
    events();
    EXPECT_GE(loop.menus.selected - before, 2);
    press(SDL_CONTROLLER_BUTTON_B);
    EXPECT_EQ(loop.menus.page, PAGE_MAIN);
    press(SDL_CONTROLLER_BUTTON_START);
    EXPECT_EQ(loop.menus.page, PAGE_CLOSED);
}

// A rider dropped from 12 ft lands: the pad shakes, by the strength
// setting, and not at all at 0.
TEST_F(Pads, ALandingShakesThePad)
{
    attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0, "Virtual Pad");
    for (float strength : {50.0f, 0.0f}) {
        Track track;
        track.terrain = flat_ground();
        Sim sim;
        sim_create(&sim, &track);
        Rider *rider = sim_put_rider(&sim, 0, "kx125");
        rider_place_at(rider, 100, 12, 100, 0);
        RideWatch watch;
        Rumble strongest;
        rumbles = 0;
        for (int tick = 0; tick < 3 * 128; ++tick) {
            sim_tick(&sim);
            Rumble shake = rumble_for_tick(&watch, *rider, strength);
            if (shake.milliseconds > 0) {
                input_rumble(window, player_pads(config), shake.low, shake.high, shake.milliseconds);
                strongest = shake.low > strongest.low ? shake : strongest;
            }
        }
        if (strength > 0) {
            EXPECT_GE(rumbles, 1) << "the request reached the device";
            EXPECT_GT(strongest.low, 0.1f);
            EXPECT_LE(strongest.low, 0.5f) << "scaled by the strength";
        } else {
            EXPECT_EQ(rumbles, 0);
        }
        sim_destroy(&sim);
    }
}

// Old names count every pad seen, plugged in or not: pulling the first
// out never hands its bindings to the second. A shake goes to the pad the
// player's controls are bound to, not to every pad plugged in.
TEST_F(Pads, OldNamesKeepTheirPadAndOnlyThePlayersPadShakes)
{
    int first_shakes = 0, second_shakes = 0;
    int first = attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0,
                       "Virtual Pad", &first_shakes);
    attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0, "Other Pad",
           &second_shakes);
    size_t seen = input_pads(window).size();
    std::string first_name = "Joystick" + std::to_string(seen - 1), second_name = "Joystick" + std::to_string(seen);
    int second_code = button_code(window, (second_name + " button 0").c_str());
    ASSERT_NE(second_code, 0);
    ASSERT_NE(button_code(window, (first_name + " button 0").c_str()), second_code);

    // The default pad layout binds the first controller plugged in.
    std::vector<int> pads = player_pads(config);
    ASSERT_EQ(pads.size(), 1u);
    EXPECT_EQ(input_rumble(window, pads, 0.5f, 0.5f, 100), 1);
    EXPECT_EQ(first_shakes, 1);
    EXPECT_EQ(second_shakes, 0) << "a pad nobody rides with shook";

    detach(first);
    EXPECT_EQ(button_code(window, (second_name + " button 0").c_str()), second_code) << "the second pad lost its name";
    EXPECT_NE(button_code(window, (first_name + " button 0").c_str()), second_code)
        << "the first pad's name went to the second";
}

// Two players on one machine: the second joins with a press on a pad of
// their own and rides only their own bike with it; the first pad keeps
// riding the first bike; the second pad shakes for the second rider's
// landing alone, and pulled out it lets go of the second bike only.
TEST_F(Pads, ASecondPlayerJoinsWithTheirPadAndRidesTheirOwnBike)
{
    int first_shakes = 0, second_shakes = 0;
    int first = attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0,
                       "Virtual Pad", &first_shakes);
    int second = attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0,
                        "Other Pad", &second_shakes);
    Track track;
    track.terrain = flat_ground();
    Sim sim;
    sim_create(&sim, &track);
    Rider *riders[2] = {sim_put_rider(&sim, 0, "kx125"), sim_put_rider(&sim, 1, "kx125", "2")};
    rider_place_at(riders[0], 100, 0, 100, 0);
    rider_place_at(riders[1], 140, 0, 100, 0);
    loop.view = RIDER_VIEW;
    split_follow(&loop.split, window, config, sim.race);
    ASSERT_EQ(loop.split.count, 2);
    EXPECT_EQ(loop.split.others[0].device, SPLIT_WAITING);

    // A press on player 1's pad is player 1's; on the other pad it joins.
    auto press = [&](int pad, int button) {
        SDL_JoystickSetVirtualButton(joystick(pad), button, 1);
        events();
        SDL_JoystickSetVirtualButton(joystick(pad), button, 0);
        events();
    };
    press(first, SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(loop.split.others[0].device, SPLIT_WAITING);
    press(second, SDL_CONTROLLER_BUTTON_A);
    ASSERT_GT(loop.split.others[0].device, 0) << "the other pad joined";

    auto ride = [&](float seconds) {
        for (int tick = 0; tick < seconds * 128; ++tick) {
            events();
            split_follow(&loop.split, window, config, sim.race);
            sim_set_input(&sim, 0, controls_input(&loop.controls, config, *riders[0]));
            split_step(&loop.split, config, &sim);
            sim_tick(&sim);
            split_rumble(&loop.split, window, sim.race, 100);
        }
    };
    set_axis(joystick(second), SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    ride(2);
    EXPECT_GT(frame_speed(riders[1]), 10) << "the second pad's trigger rode the second bike";
    EXPECT_LT(frame_speed(riders[0]), 1) << "and not the first";
    set_axis(joystick(second), SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
    set_axis(joystick(first), SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    ride(2);
    EXPECT_GT(frame_speed(riders[0]), 10) << "the first pad rides the first bike";
    set_axis(joystick(first), SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);

    // The second rider dropped from 12 ft: only the second pad shakes.
    first_shakes = second_shakes = 0;
    rider_place_at(riders[1], 200, 12, 100, 0);
    ride(2);
    EXPECT_GE(second_shakes, 1);
    EXPECT_EQ(first_shakes, 0);

    // Pulled out with its trigger held, the second pad lets go of its bike.
    set_axis(joystick(second), SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    ride(0.1f);
    EXPECT_GT(loop.split.others[0].controls.values[CONTROL_THROTTLE], 0.99f);
    detach(second);
    ride(0.1f);
    EXPECT_EQ(loop.split.others[0].controls.values[CONTROL_THROTTLE], 0);
    split_close(&loop.split);
    sim_destroy(&sim);
}

// A pad belongs to the player who pressed on it: player 1's pad pulled out
// mid-race never hands player 1's controls (or rumble) to the friend's
// pad; and with player 1 on the keyboard, a friend's pad joins though it
// is the only pad there.
TEST_F(Pads, APadStaysWithThePlayerWhoPressedOnIt)
{
    int first =
        attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0, "Virtual Pad");
    int second =
        attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0, "Other Pad");
    Track track;
    track.terrain = flat_ground();
    Sim sim;
    sim_create(&sim, &track);
    sim_put_rider(&sim, 0, "kx125");
    sim_put_rider(&sim, 1, "kx125", "2");
    loop.view = RIDER_VIEW;
    const RaceState *race = &sim.race;
    split_follow(&loop.split, window, config, *race);
    auto press = [&](int pad) {
        SDL_JoystickSetVirtualButton(joystick(pad), SDL_CONTROLLER_BUTTON_A, 1);
        events();
        SDL_JoystickSetVirtualButton(joystick(pad), SDL_CONTROLLER_BUTTON_A, 0);
        events();
        split_follow(&loop.split, window, config, *race);
    };
    press(first);
    press(second);
    ASSERT_GT(loop.split.others[0].device, 0);
    int friends = loop.split.others[0].device;
    detach(first);
    split_follow(&loop.split, window, config, sim.race);
    set_axis(joystick(second), SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    events();
    split_follow(&loop.split, window, config, sim.race);
    EXPECT_EQ(control(CONTROL_THROTTLE), 0) << "the friend's trigger rode player 1's bike";
    std::vector<int> own = player_pads(config);
    EXPECT_EQ(std::find(own.begin(), own.end(), friends), own.end()) << "player 1's rumble goes to the friend's pad";
    set_axis(joystick(second), SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
    events();
    split_close(&loop.split);
    sim_destroy(&sim);
    detach(second);

    // Player 1 on the keyboard, one pad in the room: it is the friend's.
    int only =
        attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0, "Virtual Pad");
    Sim again;
    sim_create(&again, &track);
    sim_put_rider(&again, 0, "kx125");
    sim_put_rider(&again, 1, "kx125", "2");
    loop.split = SplitScreen();
    race = &again.race;
    split_follow(&loop.split, window, config, *race);
    InputEvent key = {KEY_BASE + 0x2d, 1, 0, 0}; // player 1's throttle, X
    route_event(&loop, config, key);
    key.pressed = 0;
    route_event(&loop, config, key);
    press(only);
    EXPECT_GT(loop.split.others[0].device, 0) << "the friend's pad could not join";
    split_close(&loop.split);
    sim_destroy(&again);
}

// Every key of the keyboard's second key set names a key of the keyboard,
// none of them one of player 1's default keys.
TEST_F(Pads, TheSecondKeySetNamesRealKeysApartFromPlayerOnes)
{
    std::vector<const char *> keys = {second_keys_view};
    for (const MenuItem &item : config.second_bindings)
        if (item.binding.key_name)
            keys.push_back(item.binding.key_name);
    ASSERT_EQ(keys.size(), RIDING_BINDINGS + 1u) << "every riding control has a key";
    for (const char *key : keys) {
        if (!*key)
            continue;
        int code = button_code(window, key);
        EXPECT_NE(code, 0) << key;
        for (const MenuItem &item : config.bindings)
            EXPECT_NE(item.binding.key_code, code) << key << " is player 1's " << item.label;
    }
}

// The second key set as Customize Controls leaves it: a friend rebinds the
// throttle, joins with that key and rides the second bike with it alone.
TEST_F(Pads, ACustomizedSecondKeySetJoinsAndRidesTheSecondBike)
{
    ControlBinding &throttle = config.second_bindings[BIND_THROTTLE].binding;
    throttle = ControlBinding();
    throttle.key_name = name_intern("f");
    throttle.hi = 1;
    bindings_open(window, &config);
    Track track;
    track.terrain = flat_ground();
    Sim sim;
    sim_create(&sim, &track);
    Rider *riders[2] = {sim_put_rider(&sim, 0, "kx125"), sim_put_rider(&sim, 1, "kx125", "2")};
    rider_place_at(riders[0], 100, 0, 100, 0);
    rider_place_at(riders[1], 140, 0, 100, 0);
    loop.view = RIDER_VIEW;
    menu_set_page(&loop.menus, PAGE_CLOSED);
    split_follow(&loop.split, window, config, sim.race);
    ASSERT_EQ(loop.split.count, 2);
    auto key = [&](SDL_Scancode scancode, bool down) {
        SDL_Event e = {};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
        e.key.keysym.scancode = scancode;
        e.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        SDL_PushEvent(&e);
        events();
    };
    key(SDL_SCANCODE_F, true);
    key(SDL_SCANCODE_F, false);
    ASSERT_EQ(loop.split.others[0].device, SPLIT_SECOND_KEYS) << "the rebound key joined";
    key(SDL_SCANCODE_I, true); // the old default throttle: nothing now
    key(SDL_SCANCODE_F, true);
    for (int tick = 0; tick < 2 * 128; ++tick) {
        events();
        sim_set_input(&sim, 0, controls_input(&loop.controls, config, *riders[0]));
        split_step(&loop.split, config, &sim);
        sim_tick(&sim);
    }
    EXPECT_GT(frame_speed(riders[1]), 10) << "the second key set's throttle rode the second bike";
    EXPECT_LT(frame_speed(riders[0]), 1) << "and not the first";
    key(SDL_SCANCODE_F, false);
    key(SDL_SCANCODE_I, false);
    split_close(&loop.split);
    sim_destroy(&sim);
}

TEST(SplitScreen, ViewsShareTheWindow)
{
    struct Case {
        int n, count;
        bool stacked;
        int area[4];
    } cases[] = {
        {0, 1, false, {0, 0, 1280, 720}},  {0, 2, false, {0, 0, 640, 720}},   {1, 2, false, {640, 0, 640, 720}},
        {0, 2, true, {0, 360, 1280, 360}}, {1, 2, true, {0, 0, 1280, 360}},   {0, 3, false, {0, 360, 640, 360}},
        {2, 3, false, {0, 0, 640, 360}},   {3, 4, false, {640, 0, 640, 360}},
    };
    for (const Case &c : cases) {
        int area[4];
        split_viewport(c.n, c.count, c.stacked, 1280, 720, area);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(area[k], c.area[k]) << c.n << " of " << c.count << (c.stacked ? " stacked" : "");
    }
}

// The player's rider is watched for rumble while the view is on another
// bike: coming back to it after it landed unseen is no landing.
TEST(Rumble, ComingBackToTheOwnBikeIsNoLanding)
{
    Track track;
    track.terrain = flat_ground();
    Sim sim;
    sim_create(&sim, &track);
    Rider *own = sim_put_rider(&sim, 0, "kx125");
    sim.race.slots[0].kind = KIND_LOCAL;
    Rider *other = sim_put_rider(&sim, 1, "kx125");
    sim.race.slots[1].kind = KIND_ROBOT;
    rider_place_at(own, 100, 12, 100, 0);
    rider_place_at(other, 200, 0, 100, 0);
    OwnRumble rumble;
    int shakes = 0;
    auto run = [&](int watched, int ticks) {
        sim.race.watched_slot = watched;
        for (int t = 0; t < ticks; ++t) {
            sim_tick(&sim);
            shakes += own_rider_rumble(&rumble, sim.race, 100).milliseconds > 0;
        }
    };
    run(0, 40);      // in the air, watched
    run(1, 3 * 128); // lands while another bike is watched
    EXPECT_EQ(shakes, 0) << "felt while watching another bike";
    run(0, 128);
    EXPECT_EQ(shakes, 0) << "a false landing on coming back";
    // Watched, a landing is felt.
    rider_place_at(own, 100, 12, 100, 0);
    run(0, 3 * 128);
    EXPECT_GE(shakes, 1);
    sim_destroy(&sim);
}

} // namespace
