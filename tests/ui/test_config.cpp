// The configuration file: reading, writing and the special keys.
#include "test_folders.h"

#include "files/game_file.h"
#include "platform/names.h"
#include "platform/utf8.h"
#include "race/race.h"
#include "ui/chat.h"
#include "ui/config.h"
#include "ui/menu.h"
#include "ui/race_setup.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <fstream>

#include <functional>
#include <set>
#include <vector>

namespace
{

// Gives a test a Config holding the defaults and one path for its file. The helpers go through the
// real file on disk, so a test sees the bytes that config_write leaves and config_read takes. The
// base class sets up first, because config_path() builds on its home_root.
class ConfigFile : public GameFolderTest
{
  protected:
    Config config;
    void SetUp() override
    {
        GameFolderTest::SetUp();
        config_defaults(&config);
    }
    std::string config_path() const { return home_root.path + "/rutvale/config"; }
    // Replaces the whole file, then reads it into the shared config. Nothing is reset here, so a
    // loop over cases calls config_defaults first, or one case could pass on a value left by the
    // one before.
    void read(const std::string &text)
    {
        write_file(config_path(), text);
        config_read(&config);
    }
    // Uses EXPECT because gtest's ASSERT macros return without a value and do not compile in a
    // function that returns a string. After a failed write the test goes on with whatever is at
    // the path.
    std::string written()
    {
        EXPECT_TRUE(config_write(&config));
        return read_file(config_path());
    }
};

// A name typed in three alphabets, one text event a character as the
// window sends them, is saved and read back byte for byte; so is the
// language chosen, in its own name.
TEST_F(ConfigFile, ANameTypedInAnyAlphabetIsSavedWhole)
{
    // Twenty characters but 33 bytes in UTF-8: the umlaut and each Greek or Cyrillic letter take
    // two. Code that counted bytes as characters would show up here.
    const std::string name = "J\u00fcrgen \u03a9\u03bc\u03ad\u03b3\u03b1 \u0414\u043c\u0438\u0442\u0440\u0438\u0439";
    MenuKeys keys;
    config.name.text.clear();
    // The cursor goes back with the text, so it cannot point past the end of the emptied field.
    config.name.cursor = 0;
    const char *at = name.c_str();
    // utf8_next moves the pointer on by one character and gives 0 at the terminator, which ends
    // the loop.
    while (uint32_t c = utf8_next(&at))
        text_field_key(&config.name, keys, utf8_typed_code(c));
    ASSERT_EQ(config.name.text, name);
    choice_select(&config.language, "\u0420\u0443\u0441\u0441\u043a\u0438\u0439");
    EXPECT_EQ(config_language_code(config), "ru");
    std::string text = written();
    // The newlines on both sides pin a whole line. Without the first one, a key such as
    // player2_name could match too.
    EXPECT_NE(text.find("\nname=" + name + "\n"), std::string::npos);
    // A second Config starts from the defaults, so what it holds afterwards can only have come
    // from the file.
    Config again;
    config_defaults(&again);
    config_read(&again);
    EXPECT_EQ(again.name.text, name);
    EXPECT_EQ(config_language_code(again), "ru");
}

TEST_F(ConfigFile, DefaultsAreWrittenInFileOrder)
{
    std::string text = written();
    // rfind with position 0 tests that the text starts with this, without searching further.
    EXPECT_EQ(text.rfind("xres=640\nyres=480\ndraw_fps=0\ndraw_time=0\ndraw_ping=1\nspy=0\nrecord=", 0), 0u);
    // Each piece fixes the order of the lines inside it, but not the order of the pieces, since
    // every search starts at the top of the text. A piece that stops after an equals sign leaves
    // the value open. An unbound control, such as pause_pad, is written with an empty value.
    for (const char *line :
         {"\nrecord=No\nskill=Novice\nminutes=0.000000\nlaps=5.000000\nslot00=Empty\n",
          "\nslot17=Robot\nslot18=Robot\nslot19=Human\nslot20=Robot\n",
          "\nbike=crf250(2009)\nname=Joe Motocross\nnumber=999\nrider_texture=default\n",
          "\nrider_mass_distribution=0.330000\nvideo_mode=Borderless Fullscreen\nserver_name=",
          "\nserver_name_hist15=\nground_detail=50.000000\n", "\nbillboard_optimize_lookahead=8\nthrottle_key=(k)x\n",
          "\ndab_key=(k)right ctrl\n", "\nrewind_key=(k)\\\n",
          // The pad's bindings after the keys: the pad layout.
          "\nscreenshot_key=(k)s\nthrottle_pad=(0.062500,0.937500)Pad axis 5\n",
          "\nleft_pad=(-0.062500,-0.937500)Pad axis 0\n", "\nrear_brake_pad=(k)Pad button 0\n", "\npause_pad=\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    // One unbroken run of lines, so a key added, dropped or moved anywhere between screenshot_pad
    // and the second player's textures fails the test. New settings in that stretch have to be put
    // in here as well.
    const std::string tail = "\nscreenshot_pad=(k)Pad button 4\nrumble=50.000000\nengine_volume=10.000000\n"
                             "effects_volume=10.000000\nambience_volume=8.000000\nmenu_volume=6.000000\n"
                             "sound_device=System Default\nhud_map=Yes\nhud_pitboard=Yes\nhud_tachometer=Yes\n"
                             "hud_messages=Yes\nhud_frame_rate=No\nvsync=Off\nframe_cap=Off\n"
                             "display=1: Display\nhud_scale=100%\nplayers=1\nsplit_layout=Side by Side\n"
                             // The keyboard's second key set, then the friends' riders.
                             "throttle_key2=(k)i\nfront_brake_key2=(k)k\nrear_brake_key2=(k)o\nleft_key2=(k)j\n"
                             "right_key2=(k)l\nclutch_key2=(k)u\nupshift_key2=(k)p\ndownshift_key2=(k);\n"
                             "dab_key2=(k)space\nback_up_key2=(k)h\nlean_forward_key2=(k)y\n"
                             "lean_backward_key2=(k)g\nplayer2_bike=kx250f(2009)\nplayer2_name=Player 2\n"
                             "player2_number=2\nplayer2_rider_texture=default\nplayer2_head_texture=default\n"
                             "player2_bike_texture=default\nplayer2_wheel_texture=default\n";
    // If the key is missing, find gives npos and substr throws out_of_range, which also fails the
    // test.
    EXPECT_EQ(text.substr(text.find("\nscreenshot_pad="), tail.size()), tail);
    // Then the language, the colours and the render scale.
    const std::string last =
        "\nplayer4_wheel_texture=default\nlanguage=System Default\ncolours=Standard\nrender_scale=100%\n";
    // Compares the very end of the file, so a setting written after render_scale has to be added
    // to this text.
    EXPECT_EQ(text.substr(text.size() - last.size()), last);
    EXPECT_EQ(text.find("ground_texture_distance"), std::string::npos);
}

TEST_F(ConfigFile, WrittenFileReadsBackToTheSameSettings)
{
    slider_set(&config.stability, 37);
    // Moving the slider and blending the aids are separate steps. The aids are settings of their
    // own in the file, so both are done here to keep them in agreement.
    apply_stability(&config, 37);
    slider_set(&config.volume, 3);
    config.xres = 1280;
    choice_select(&config.bike, "kx125");
    config.name.text = "Dusty";
    config.server_name_hist[3].text = "race.example.org";
    // The first and third members are the key and axis names, the last two the ends of the range,
    // lo and hi. Names go through name_intern because bindings are also compared by pointer.
    config.bindings[BIND_THROTTLE].binding = {nullptr, 0, name_intern("Joystick1.axis[1]"), nullptr, 0.1f, 0.9f};
    // With neither a key nor an axis the control is unbound. It must come back that way and not
    // fall back to its default key.
    config.bindings[BIND_CHAT].binding = ControlBinding{nullptr, 0, nullptr, nullptr, 0, 1};
    choice_select(&config.slots[5], "Robot (2 stroke)");
    config.pad_bindings[BIND_CLUTCH].binding = {
        name_intern("XboxController-0a1b2c3d button 3"), 0, nullptr, nullptr, 0, 1};
    // The pad is named here for the first time, and reading the file has to make its entry again:
    // the second Config ends up with exactly one pad.
    pad_setting(&config, "XboxController-0a1b2c3d")->dead_zone.value = 12;
    config.rumble.value = 30;
    slider_set(&config.effects_volume, 0);
    choice_select(&config.hud_map, "No");
    choice_select(&config.hud_frame_rate, "Yes");
    choice_select(&config.vsync, "Adaptive");
    choice_select(&config.frame_cap, "Display Rate");
    // The list is set before the choice, since choice_select looks the name up in it. Names carry
    // a number counted from 1, so "2: Big Screen" is index 1.
    config_set_displays(&config, {"Laptop", "Big Screen"});
    choice_select(&config.display, "2: Big Screen");
    choice_select(&config.hud_scale, "150%");
    config_set_sound_devices(&config, {"USB Headset", "HDMI"});
    choice_select(&config.sound_device, "USB Headset");
    std::string first = written();

    Config again;
    // Displays are listed for this Config, but sound devices are not. The saved headset is
    // therefore unknown when its line is read, and its name has to be kept all the same.
    config_defaults(&again);
    config_set_displays(&again, {"Laptop", "Big Screen"}); // as the game lists them before reading
    config_read(&again);
    ASSERT_TRUE(config_write(&again));
    // Comparing whole files covers every setting written, including those not checked one by one
    // below.
    EXPECT_EQ(read_file(config_path()), first);
    EXPECT_EQ(again.xres, 1280);
    EXPECT_EQ(again.stability.value, 37);
    EXPECT_EQ(std::string(choice_name(again.bike)), "kx125");
    EXPECT_EQ(again.bindings[BIND_CHAT].binding.key_name, nullptr); // unbound stays unbound
    EXPECT_STREQ(again.bindings[BIND_THROTTLE].binding.axis_name, "Joystick1.axis[1]");
    EXPECT_STREQ(again.pad_bindings[BIND_CLUTCH].binding.key_name, "XboxController-0a1b2c3d button 3");
    EXPECT_STREQ(again.pad_bindings[BIND_THROTTLE].binding.axis_name, "Pad axis 5") << "the pad layout";
    ASSERT_EQ(again.pads.size(), 1u);
    EXPECT_EQ(again.pads[0].dead_zone.value, 12);
    EXPECT_EQ(again.rumble.value, 30);
    EXPECT_EQ(again.effects_volume.value, 0);
    EXPECT_EQ(again.hud_map.index, 0);
    EXPECT_EQ(again.hud_frame_rate.index, 1);
    EXPECT_EQ(again.hud_pitboard.index, 1);
    // Adaptive sync is asked for with a swap interval of -1, the usual convention in OpenGL swap
    // control.
    EXPECT_EQ(config_swap_interval(again), -1);
    EXPECT_EQ(again.display.index, 1) << "the second display";
    EXPECT_FLOAT_EQ(config_hud_scale(again), 1.5f);
    EXPECT_EQ(config_frame_cap(again, 75), 75) << "the display's own rate";
    // The display's rate counts only for "Display Rate". Off gives 0, meaning no cap, and a number
    // is taken as it stands: 144 stays 144 on a display of 75.
    for (auto [name, cap] : {std::pair<const char *, int>{"Off", 0}, {"30", 30}, {"144", 144}}) {
        choice_select(&again.frame_cap, name);
        EXPECT_EQ(config_frame_cap(again, 75), cap) << name;
    }
    EXPECT_EQ(config_sound_device(again), "USB Headset") << "a device away now stays chosen";
    config_set_sound_devices(&again, {"HDMI", "USB Headset"}); // back, listed again
    EXPECT_EQ(config_sound_device(again), "USB Headset");
    // System Default, HDMI and USB Headset: the kept name and the device listed again are one
    // entry, not two.
    EXPECT_EQ(again.sound_device.names.size(), 3u);

    // The list follows the devices while the game runs: a headset plugged
    // in appears, the chosen device stays chosen, nothing changes twice.
    EXPECT_FALSE(config_follow_sound_devices(&again, {"HDMI", "USB Headset"}));
    // The result tells whether the list changed, so the same call repeated below must give false.
    EXPECT_TRUE(config_follow_sound_devices(&again, {"HDMI", "USB Headset", "Bluetooth Headset"}));
    EXPECT_EQ(again.sound_device.names.back(), "Bluetooth Headset");
    EXPECT_EQ(config_sound_device(again), "USB Headset");
    EXPECT_FALSE(config_follow_sound_devices(&again, {"HDMI", "USB Headset", "Bluetooth Headset"}));
    EXPECT_TRUE(config_follow_sound_devices(&again, {"HDMI"})) << "the headsets pulled out";
    EXPECT_EQ(config_sound_device(again), "USB Headset") << "the chosen one stays, away";
    // System Default, HDMI and the absent USB Headset, kept because it is chosen. The Bluetooth
    // one was not chosen, so it is dropped.
    EXPECT_EQ(again.sound_device.names.size(), 3u);
}

// Text for the configuration file, and a test of the Config that results from reading it over the
// defaults.
struct LineCase {
    const char *line;
    std::function<bool(const Config &)> holds;
};

TEST_F(ConfigFile, LineByLineRules)
{
    std::string seventy(70, 'n');
    // The default volume is 10, also the slider's maximum, so 25 is clamped to it and "loud"
    // leaves it alone. Keys and choices match by exact case, and a space before the equals sign
    // makes another key. The value starts after the first equals sign, so later ones belong to it.
    // A whole number is read up to the first character that does not fit: "1024x" gives 1024. A
    // bike may be named without its year, and a render scale not on offer counts as not set.
    const LineCase cases[] = {
        {"volume=25\n", [](const Config &c) { return c.volume.value == 10; }},
        {"volume=loud\n", [](const Config &c) { return c.volume.value == 10; }},
        {"volume=-3\n", [](const Config &c) { return c.volume.value == 0; }},
        {"volume=4\r\n", [](const Config &c) { return c.volume.value == 4; }},
        {"volume =4\n", [](const Config &c) { return c.volume.value == 10; }},
        {"xres=1024x\n", [](const Config &c) { return c.xres == 1024; }},
        {"xres=wide\n", [](const Config &c) { return c.xres == 640; }},
        {"no equals sign\n", [](const Config &c) { return c.xres == 640; }},
        {"Volume=4\n", [](const Config &c) { return c.volume.value == 10; }},
        {"skill=Expert\r\n", [](const Config &c) { return c.skill.index == 2; }},
        {"skill=expert\n", [](const Config &c) { return c.skill.index == 0; }},
        {"render_scale=75%\n",
         [](const Config &c) { return c.render_scale_set && std::string(choice_name(c.render_scale)) == "75%"; }},
        {"render_scale=40%\n", [](const Config &c) { return !c.render_scale_set && config_render_scale(c) == 1; }},
        {"bike=yz250f\n", [](const Config &c) { return std::string(choice_name(c.bike)) == "yz250f(2008)"; }},
        {"bike=YZ250F\n", [](const Config &c) { return c.bike.index == 0; }},
        {"name=Valid = Name\n", [](const Config &c) { return c.name.text == "Valid = Name"; }},
        {"number=12345\n", [](const Config &c) { return c.number.text == "123"; }},
        {"ground_texture_distance=5\n", [](const Config &c) { return c.xres == 640; }},
        {"throttle_key=(k)a\n",
         [](const Config &c) { return c.bindings[BIND_THROTTLE].binding.key_name == name_intern("a"); }},
        {"throttle_key=  a\n",
         [](const Config &c) { return c.bindings[BIND_THROTTLE].binding.key_name == name_intern("a"); }},
        {"throttle_key=(0.1,0.9)Joystick1.axis[1]\n",
         [](const Config &c) {
             const ControlBinding &b = c.bindings[BIND_THROTTLE].binding;
             // Exact comparison is meant: 0.1 and 0.9 read from text must round to the same floats
             // as the literals.
             return !b.key_name && b.axis_name == name_intern("Joystick1.axis[1]") && b.lo == 0.1f && b.hi == 0.9f;
         }},
        {"throttle_key=\n",
         [](const Config &c) {
             // The default here is the x key, so an empty value has to clear a binding and not
             // just be skipped.
             const ControlBinding &b = c.bindings[BIND_THROTTLE].binding;
             return !b.key_name && !b.axis_name;
         }},
        {"stability=0\n",
         [](const Config &c) {
             // The file names only stability, yet the aids follow: reading that line applies the
             // blend too.
             return c.roll_damping.value == 40 && c.roll_limit_angle.value == 90 && c.roll_limit_factor.value == 0 &&
                    c.land_damping_factor.value == 1;
         }},
        {"stability=50\n",
         [](const Config &c) {
             // Half way between the third and fourth preset points.
             return c.roll_damping.value == 65 && c.roll_limit_angle.value == 42.5 &&
                    c.slow_damping_factor.value == 1.75;
         }},
    };
    for (const LineCase &c : cases) {
        // Starts over for each case, because many of them expect an untouched default.
        config_defaults(&config);
        read(c.line);
        EXPECT_TRUE(c.holds(config)) << c.line;
    }

    config_defaults(&config);
    read("name=" + seventy + "\n");
    // A name that is too long is cut, here from 70 characters to 63.
    EXPECT_EQ(config.name.text, seventy.substr(0, 63));
    read("server_name_hist02=" + std::string(128, 'h') + "\nserver_name_hist03=" + std::string(127, 'h') + "\n");
    // Server history follows another rule: 128 characters are too many and the line is dropped
    // whole, while 127 are kept whole.
    EXPECT_EQ(config.server_name_hist[2].text, "");
    EXPECT_EQ(config.server_name_hist[3].text, std::string(127, 'h'));
}

// Values no configuration holds never reach a conversion: a slider keeps
// its value for a number that is not one and clamps infinities, whole
// numbers clamp to the range of int, an axis range must be finite.
TEST_F(ConfigFile, HostileNumbersKeepEverySettingUsable)
{
    // -1e400 is beyond double and reads as minus infinity, so it clamps to the minimum. 1e39 fits
    // a double but not a float, whose limit is about 3.4e38, so as a range end it is not finite.
    // The first xres overflows even 64 bits, the second only int. The default throttle has no
    // axis, so a refused range shows as a null axis name.
    const LineCase cases[] = {
        {"volume=nan\n", [](const Config &c) { return c.volume.value == 10; }},
        {"volume=-nan\n", [](const Config &c) { return c.volume.value == 10; }},
        {"volume=inf\n", [](const Config &c) { return c.volume.value == c.volume.maximum; }},
        {"volume=-1e400\n", [](const Config &c) { return c.volume.value == c.volume.minimum; }},
        {"stability=nan\n", [](const Config &c) { return std::isfinite(c.roll_damping.value); }},
        {"stability=1e300\n", [](const Config &c) { return std::isfinite(c.roll_damping.value); }},
        {"xres=99999999999999999999\n", [](const Config &c) { return c.xres == INT_MAX; }},
        {"xres=-99999999999\n", [](const Config &c) { return c.xres == INT_MIN; }},
        {"throttle_key=(nan,0.9)Joystick1.axis[1]\n",
         [](const Config &c) { return !c.bindings[BIND_THROTTLE].binding.axis_name; }},
        {"throttle_key=(0,1e39)Joystick1.axis[1]\n",
         [](const Config &c) { return !c.bindings[BIND_THROTTLE].binding.axis_name; }},
    };
    for (const LineCase &c : cases) {
        config_defaults(&config);
        read(c.line);
        EXPECT_TRUE(c.holds(config)) << c.line;
    }
}

TEST_F(ConfigFile, BikeChoiceRebuildsTheBikeSkinsBeforeTheirKey)
{
    // One skin for each of two bikes, a "_norm" picture that must not be offered as a skin, and a
    // rider skin.
    write_file(data / "zzzz.saf", archive_bytes({{"bikes/kx125-green.png", "p"},
                                                 {"bikes/crf250-red.png", "p"},
                                                 {"bikes/kx125-green_norm.png", "p"},
                                                 {"rider_body-blue.png", "p"}}));
    config_build_skin_lists(&config);
    // The default bike is a crf250, so only its red skin is listed beside "default".
    EXPECT_EQ(config.bike_texture.names, (std::vector<std::string>{"default", "red"}));
    // Green is not in the list when reading starts. It can be chosen only if the bike line
    // rebuilds the list before the bike_texture line is looked up.
    read("bike=kx125\nbike_texture=green\nrider_texture=blue\n");
    EXPECT_EQ(config.bike_texture.names, (std::vector<std::string>{"default", "green"}));
    EXPECT_EQ(std::string(choice_name(config.bike_texture)), "green");
    // values runs parallel to names: index 0 is "default" and index 1 the first skin found.
    EXPECT_EQ(config.bike_texture.values[1], "@bikes/kx125-green.png");
    EXPECT_EQ(std::string(choice_name(config.rider_texture)), "blue");
}

// A configuration in the home folder, where it was kept before, is read,
// written whole to the configuration folder, and only then removed.
TEST_F(ConfigFile, AnOldPlaceConfigurationIsMovedWithEverySetting)
{
    slider_set(&config.volume, 3);
    config.name.text = "Dusty";
    config.bindings[BIND_THROTTLE].binding = {nullptr, 0, name_intern("Joystick1.axis[1]"), nullptr, 0.1f, 0.9f};
    std::string before = written();
    write_file(home() + "/config", before);
    // Takes the new file away, so that only the old place holds a configuration.
    remove(config_path().c_str());

    Config moved;
    config_defaults(&moved);
    config_read(&moved);
    EXPECT_EQ(read_file(config_path()), before) << "written whole in the new place";
    EXPECT_FALSE(std::ifstream(home() + "/config").good()) << "the old file is gone";
    EXPECT_EQ(moved.volume.value, 3);
    EXPECT_EQ(moved.name.text, "Dusty");

    // When the new place cannot be written, the old file stays.
    write_file(home() + "/config", before);
    // The read above wrote the new file, so it has to go again before the old place is tried a
    // second time.
    remove(config_path().c_str());
    Config kept;
    config_defaults(&kept);
    {
        // The block keeps the limit to this one read, whose write to the new place must fail.
        FileSizeLimit full(0);
        config_read(&kept);
    }
    // The settings are still taken from the old file, even though the move failed.
    EXPECT_EQ(kept.volume.value, 3);
    EXPECT_EQ(read_file(home() + "/config"), before);
}

TEST_F(ConfigFile, MissingFileKeepsDefaultsAndWriteKeepsTheOldFileOnFailure)
{
    // No file has been written yet, so this reads a missing one.
    config_read(&config);
    EXPECT_EQ(config.volume.value, 10);

    write_file(config_path(), "volume=3\n");
    // A write that fails (as on a full disk) leaves the old file whole.
    {
        // A limit of 0 bytes makes the write fail. The file from before must survive it, and no
        // scratch file may stay beside it.
        FileSizeLimit full(0);
        EXPECT_FALSE(config_write(&config));
    }
    EXPECT_EQ(read_file(config_path()), "volume=3\n");
    EXPECT_FALSE(scratch_left(config_path()));
}

// The aids' defaults are BikeSetup's alone: a new player's stored setup
// is it, the Stability slider at its default leaves it as it is, and the
// rider setup a race takes from a new configuration is BikeSetup().
TEST_F(ConfigFile, TheAidsHaveOneSetOfDefaults)
{
    const BikeSetup defaults;
    // The settings of the fixture's config serve only as a table of member pointers; the values
    // compared come from c. In "stored.*s.setup" the dot binds first, so it reads the member of
    // stored that s.setup points to.
    auto expect_defaults = [&](const Config &c, const char *when) {
        BikeSetup stored = bike_setup(c);
        int values = 0;
        for (const Setting &s : config_settings(&config))
            if (s.setup) {
                EXPECT_EQ(stored.*s.setup, defaults.*s.setup) << s.key << " " << when;
                ++values;
            }
        // Settings without a member pointer are passed over silently, so the count is what catches
        // a setup number that has lost its setting. It changes when a number is added to the
        // setup. The members below are outside the count and are compared by name.
        EXPECT_EQ(values, 32) << "every number of the setup has a setting";
        EXPECT_EQ(stored.arcade, defaults.arcade) << when;
        EXPECT_EQ(stored.front_antilock, defaults.front_antilock) << when;
        EXPECT_EQ(stored.rear_antilock, defaults.rear_antilock) << when;
        EXPECT_EQ(stored.stop_wheelies, defaults.stop_wheelies) << when;
        EXPECT_EQ(stored.auto_shift, defaults.auto_shift) << when;
        EXPECT_EQ(stored.auto_dab, defaults.auto_dab) << when;
    };
    expect_defaults(config, "new");
    EXPECT_EQ(config.stability.value, 100);
    // Applying the default of 100 has to give back the very numbers already stored, or starting
    // the game would alter a new player's setup.
    apply_stability(&config, (int)config.stability.value); // as the game starts
    expect_defaults(config, "at start");

    // Between the presets the values blend; 90 is halfway to direct steering.
    BikeSetup b;
    stability_preset(&b, 90);
    EXPECT_FLOAT_EQ(b.direct_steering, 0.5f);
    EXPECT_FLOAT_EQ(b.roll_damping, 77.5f);
    // The end of the scale is the preset itself, with no blending: 90 degrees, as the
    // "stability=0" line gives above.
    stability_preset(&b, 0);
    EXPECT_FLOAT_EQ(b.roll_limit_angle, 90);
    // The aids a rider starts with, which robots keep: direct steering and
    // no slow-speed damping.
    BikeSetup bare = bare_bike_setup();
    EXPECT_EQ(bare.direct_steering, 1);
    EXPECT_EQ(bare.slow_damping_factor, 1);
}

// Each setting is declared once: keys are unique, a new Config holds every
// declared default, and any value of any setting is written and read back.
TEST_F(ConfigFile, EverySettingIsDeclaredOnceAndReadsBack)
{
    // The pad is added before the list is made, so that its settings are in the list and the
    // pointers into config are taken after the change.
    pad_setting(&config, "Pad-1234");
    std::vector<Setting> settings = config_settings(&config);
    std::set<std::string> keys;
    for (const Setting &s : settings) {
        // insert reports false in second when the key is already in the set.
        EXPECT_TRUE(keys.insert(s.key).second) << s.key << " declared twice";
        // Whole numbers such as xres have no menu item to change, so they are finished here.
        // Adding 7 makes the value differ from the default.
        if (s.integer) {
            EXPECT_EQ(*s.integer, (int)s.row.value) << s.key;
            *s.integer = (int)s.row.value + 7;
            continue;
        }
        // A reference into config: what the cases below change is what written() saves.
        MenuItem &item = *s.item;
        EXPECT_STREQ(item.label, s.row.label) << s.key;
        EXPECT_EQ(item.kind, s.row.kind) << s.key;
        switch (item.kind) {
        case ITEM_SLIDER:
            EXPECT_EQ(item.value, s.row.value) << s.key;
            // Takes the end of the range where the slider is not, so the value differs from the
            // default even when that is the maximum.
            slider_set(&item, item.value == item.maximum ? item.minimum : item.maximum);
            break;
        case ITEM_CHOICE:
            EXPECT_EQ(item.index, s.row.index) << s.key;
            if (item.names.size() < 2)
                break; // skins, devices and displays: offered by the machine, tested above
            // Picks the last name, or the first if the last is already chosen.
            item.index = item.index == (int)item.names.size() - 1 ? 0 : (int)item.names.size() - 1;
            break;
        case ITEM_TEXT:
            EXPECT_EQ(item.text, s.row.text) << s.key;
            // Works the key into the text, so that values swapped between settings show where the
            // limit leaves room. For a limit of 3, max keeps the length at 0 instead of a negative
            // number that would turn into a huge size; "Set " is then cut to "Set" on the next
            // line.
            item.text = "Set " + s.key.substr(0, std::max(item.max_length - 4, 0));
            item.text.resize(std::min<size_t>(item.text.size(), (size_t)item.max_length));
            break;
        case ITEM_BINDING:
            EXPECT_EQ(item.binding.key_name, s.row.binding.key_name) << s.key;
            EXPECT_EQ(item.binding.axis_name, s.row.binding.axis_name) << s.key;
            // Each control gets a name of its own. The joined string is gone after this statement,
            // so the binding must hold the interned name and not the c_str() pointer.
            item.binding = {name_intern(("key " + s.key).c_str()), 0, nullptr, nullptr, 0, 1};
            break;
        }
    }
    std::string first = written();

    Config again;
    config_defaults(&again);
    config_read(&again);
    ASSERT_TRUE(config_write(&again));
    // A setting that failed to read back would be written with its default the second time, and
    // the files would differ.
    EXPECT_EQ(read_file(config_path()), first);
}

} // namespace

// The Players row makes the line-up's Human slots as many as the players:
// extra ones are left empty, missing ones stand beside the first human.
TEST(Lineup, PlayersTakeAsManyHumanSlots)
{
    struct Case {
        // Gates count from 0, so 39 is the last one.
        std::vector<int> humans; // gates marked Human
        int players;
        std::vector<int> expected; // Human slots after
    } cases[] = {
        {{19}, 1, {19}},     {{19}, 2, {19, 20}},       {{19, 25}, 1, {19}},
        {{3, 9}, 2, {3, 9}}, {{3, 9}, 4, {3, 4, 5, 9}}, {{}, 1, {}}, // one player may watch a race of robots
        {{}, 3, {0, 1, 2}},  {{39}, 2, {0, 39}},                     // past the last gate, round to the first
    };
    // Take gates 3 and 9 with four players: both stay, and the two missing players get 4 and 5,
    // the gates after the first human.
    for (const Case &c : cases) {
        // Starts with robots everywhere, so a slot that is Human or Empty afterwards was set by
        // the case or by lineup_players.
        int lineup[SLOTS];
        std::fill(lineup, lineup + SLOTS, (int)LINEUP_ROBOT);
        for (int k : c.humans)
            lineup[k] = LINEUP_HUMAN;
        lineup_players(lineup, c.players);
        std::vector<int> humans;
        // Collects in gate order, so the expected lists are ascending: gate 39 with two players
        // gives 0, 39.
        for (int k = 0; k < SLOTS; ++k)
            if (lineup[k] == LINEUP_HUMAN)
                humans.push_back(k);
        EXPECT_EQ(humans, c.expected) << c.players << " players";
        // With one player the first human stays, so the second marked gate must be the one given
        // up. It becomes Empty and does not turn into a robot.
        if (c.humans.size() > (size_t)c.players && c.players == 1) {
            EXPECT_EQ(lineup[c.humans[1]], LINEUP_EMPTY);
        }
    }
}
