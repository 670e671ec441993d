// Settings defaults and the "@config" file.
#include "ui/config.h"

#include "files/file_numbers.h"
#include "files/game_file.h"
#include "files/paths.h"
#include "platform/language.h"
#include "platform/log.h"
#include "platform/names.h"
#include "platform/utf8.h"
#include "ui/bike_names.h"
#include "ui/lists.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

const char default_server_name[] = "localhost";

void config_read_binding(ControlBinding *b, const char *value)
{
    // The old binding is cleared before the text is parsed, so a value that names nothing leaves
    // the control unbound instead of keeping what it had.
    while (*value == ' ' || *value == '\t')
        ++value;
    *b = ControlBinding();
    b->hi = 1.0f;
    float lo, hi;
    // The first ")" ends the range, and what follows it is the axis name: "(0,-1)x" gives lo 0, hi
    // -1 and axis "x".
    const char *close = strchr(value, ')');
    // An axis range must be two finite numbers; anything else is no binding.
    if (value[0] == '(' && close && sscanf(value, "(%f,%f)", &lo, &hi) == 2) {
        if (!file_number_in(lo, -1e6, 1e6) || !file_number_in(hi, -1e6, 1e6))
            return;
        b->lo = lo;
        b->hi = hi;
        // A range with no name after it stays unbound.
        if (close[1])
            b->axis_name = name_intern(close + 1);
        return;
    }
    // The "(k)" mark is optional, so a bare key name is read as a key too.
    if (strncmp(value, "(k)", 3) == 0)
        value += 3;
    if (*value)
        b->key_name = name_intern(value);
}

namespace
{

// Offers a choice new names; the one chosen stays chosen when it is among them.
void offer(MenuItem *item, std::vector<std::string> names)
{
    // A copy, because the list that holds the name is replaced next.
    std::string current = choice_name(*item);
    item->names = std::move(names);
    // The first name is the fallback when the old choice is gone.
    item->index = 0;
    if (!current.empty())
        choice_select(item, current.c_str());
}

// The friend whose Bike choice this is; null for any other item.
FriendRider *friend_of_bike(Config *c, const MenuItem *item)
{
    // Found by address, so the item must be the one inside this Config, not a copy.
    for (FriendRider &f : c->friends)
        if (item == &f.bike)
            return &f;
    return nullptr;
}

void read_item(Config *c, const Setting &k, const char *value)
{
    if (k.integer) {
        text_int(value, k.integer);
        return;
    }
    MenuItem *item = k.item;
    switch (item->kind) {
    case ITEM_SLIDER: {
        double v;
        if (sscanf(value, "%lf", &v) == 1)
            slider_set(item, v);
        // Fills the settings that depend on the master value at once. Lines for those settings
        // that come later in the file then override it one by one.
        if (item == &c->stability)
            apply_stability(c, (int)c->stability.value);
        break;
    }
    case ITEM_CHOICE:
        if (item == &c->bike) {
            // Names without a year mean the 2008 models.
            static const char *const legacy[][2] = {
                {"crf250", "crf250(2008)"},
                {"kx250f", "kx250f(2008)"},
                {"rmz250", "rmz250(2008)"},
                {"yz250f", "yz250f(2008)"},
            };
            for (const auto &l : legacy)
                if (strcmp(value, l[0]) == 0)
                    value = l[1];
            choice_select(item, value);
            // Must follow the selection, since the skins offered depend on the bike. It also puts
            // the skin back on "default", so a skin line takes effect just when it comes after its
            // bike's line.
            config_rebuild_bike_skins(c);
        } else if (FriendRider *f = friend_of_bike(c, item)) {
            choice_select(item, value);
            config_rebuild_bike_skins(f);
        } else if (item == &c->video_mode && strcmp(value, "Default Fullscreen") == 0) {
            // Full-screen at the desktop's own mode, as it was called before.
            item->index = 0;
        } else if (item == &c->sound_device && !choice_select(item, value) && *value) {
            // A device that is away now stays chosen for when it is back.
            item->names.push_back(value);
            // The condition has already tried to select the device, so this runs when that failed.
            // A device that was found goes on to the last branch, which selects it again.
            item->index = (int)item->names.size() - 1;
        } else if (item == &c->render_scale) {
            // A scale not offered leaves the renderer's own default.
            c->render_scale_set = choice_select(item, value);
        } else {
            choice_select(item, value);
        }
        break;
    case ITEM_TEXT:
        // History entries too long for their 128-byte slots are dropped whole.
        if (item >= c->server_name_hist && item < c->server_name_hist + SERVER_HISTORY && strlen(value) >= 128)
            break;
        // UTF-8, a broken sequence replaced, cut at a whole character.
        item->text = utf8_cut(utf8_repair(value), (size_t)std::max(item->max_length, 0));
        break;
    case ITEM_BINDING:
        config_read_binding(&item->binding, value);
        break;
    }
}

void write_item(GameFile *f, const Setting &k)
{
    // Each form written here must stay one that read_item can parse for the same kind of item.
    const char *key = k.key.c_str();
    if (k.integer) {
        gf_printf(f, "%s=%d\n", key, *k.integer);
        return;
    }
    const MenuItem &item = *k.item;
    switch (item.kind) {
    case ITEM_SLIDER:
        gf_printf(f, "%s=%f\n", key, item.value);
        break;
    case ITEM_CHOICE:
        // An index outside the names is written as an empty value.
        gf_printf(f, "%s=%s\n", key, choice_name(item));
        break;
    case ITEM_TEXT:
        gf_printf(f, "%s=%s\n", key, item.text.c_str());
        break;
    case ITEM_BINDING:
        // A key comes before an axis, the same order in which bindings_open looks.
        if (item.binding.key_name)
            gf_printf(f, "%s=(k)%s\n", key, item.binding.key_name);
        else if (item.binding.axis_name)
            gf_printf(f, "%s=(%f,%f)%s\n", key, item.binding.lo, item.binding.hi, item.binding.axis_name);
        else
            gf_printf(f, "%s=\n", key); // reads back as unbound, not as the default
        break;
    }
}

} // namespace

void slider_set(MenuItem *item, double value)
{
    // Not a number: the slider keeps its value.
    if (std::isnan(value))
        return;
    // Infinite values end at the limits as well: with a range of 0 to 100, 150 and infinity both
    // give 100.
    if (value < item->minimum)
        value = item->minimum;
    if (value > item->maximum)
        value = item->maximum;
    item->value = value;
}

const char *choice_name(const MenuItem &item)
{
    // The result otherwise points into the item's own names, so it must not be kept across a
    // change of that list.
    if (item.index < 0 || item.index >= (int)item.names.size())
        return "";
    return item.names[item.index].c_str();
}

bool choice_select(MenuItem *item, const char *name)
{
    // With duplicate names the first one is chosen.
    for (size_t i = 0; i < item->names.size(); ++i) {
        if (item->names[i] == name) {
            item->index = (int)i;
            return true;
        }
    }
    return false;
}

void config_set_video_modes(Config *c, const std::vector<std::string> &display_modes)
{
    // These two must stay first and in this order, as VideoModeChoice counts on their indices. A
    // chosen mode that the display no longer has falls back to the first.
    std::vector<std::string> names = {N_("Borderless Fullscreen"), N_("Windowed")};
    names.insert(names.end(), display_modes.begin(), display_modes.end());
    offer(&c->video_mode, std::move(names));
}

void config_set_sound_devices(Config *c, const std::vector<std::string> &devices)
{
    std::string current = config_sound_device(*c);
    std::vector<std::string> names = {N_("System Default")};
    names.insert(names.end(), devices.begin(), devices.end());
    // Adds the absent device so that offer can find it again. With A and B present and C chosen,
    // the list is "System Default", A, B, C.
    if (!current.empty() && std::find(names.begin(), names.end(), current) == names.end())
        names.push_back(current);
    offer(&c->sound_device, std::move(names));
}

bool config_follow_sound_devices(Config *c, const std::vector<std::string> &devices)
{
    std::string current = config_sound_device(*c);
    // Builds the list just as config_set_sound_devices does, and the two must stay in step. If
    // they differed, the comparison could report a change on each call with nothing plugged in or
    // out.
    std::vector<std::string> names = {N_("System Default")};
    names.insert(names.end(), devices.begin(), devices.end());
    if (!current.empty() && std::find(names.begin(), names.end(), current) == names.end())
        names.push_back(current);
    // The order counts too: the same devices listed differently are a change.
    if (names == c->sound_device.names)
        return false;
    config_set_sound_devices(c, devices);
    return true;
}

void config_set_displays(Config *c, const std::vector<std::string> &displays)
{
    std::vector<std::string> names;
    // The number is part of the name, so a display that moves from first to second no longer
    // matches and the choice falls back to the first entry.
    for (size_t i = 0; i < displays.size(); ++i)
        names.push_back(std::to_string(i + 1) + ": " + displays[i]);
    if (names.empty())
        names.push_back(std::string("1: ") + N_("Display"));
    offer(&c->display, std::move(names));
}

float config_hud_scale(const Config &c)
{
    // atoi reads the leading digits, so a name starting with 150 gives 1.5. An empty name reads as
    // 0 and is raised to 25, giving 0.25 rather than a HUD of no size.
    return (float)std::max(atoi(choice_name(c.hud_scale)), 25) / 100;
}

int config_swap_interval(const Config &c)
{
    return c.vsync.index == 2 ? -1 : c.vsync.index == 1 ? 1 : 0;
}

float config_render_scale(const Config &c)
{
    int percent = c.render_scale.index > 0 ? atoi(choice_name(c.render_scale)) : 0;
    // A percentage outside 50 to 100 counts as Auto.
    return percent >= 50 && percent <= 100 ? (float)percent / 100 : 0;
}

void config_default_render_scale(Config *c, bool software_renderer)
{
    // Call it after the configuration is read, or render_scale_set cannot yet tell whether the
    // file chose a scale. Index 0 is Auto, and the last name is taken as full scale.
    if (!c->render_scale_set)
        c->render_scale.index = software_renderer ? 0 : (int)c->render_scale.names.size() - 1;
}

int config_frame_cap(const Config &c, int refresh_rate)
{
    static const int caps[] = {0, 30, 60, 120, 144};
    int i = c.frame_cap.index;
    // Index 3 gives 120; index 5 is the display's rate, so 75 on a 75 Hz display. The rate is
    // raised to at least 1 because 0 would mean no cap.
    return i >= 0 && i < 5 ? caps[i] : std::max(refresh_rate, 1);
}

std::string config_sound_device(const Config &c)
{
    return c.sound_device.index <= 0 ? "" : choice_name(c.sound_device);
}

static void set_skin_choice(MenuItem *item, const char *prefix)
{
    SkinList list = skin_list_build(prefix);
    // Names and files are parallel lists, so one index serves both and they are replaced together.
    item->names = std::move(list.names);
    item->values = std::move(list.files);
    item->index = 0;
}

void config_build_skin_lists(Config *c)
{
    // The rider, head and wheel lists must be built before the friends' loop, which copies them
    // instead of building them again.
    set_skin_choice(&c->rider_texture, "rider_body-");
    set_skin_choice(&c->head_texture, "rider_head-");
    config_rebuild_bike_skins(c);
    set_skin_choice(&c->wheel_texture, "wheels-");
    // Friends choose from the same gear, each back on "default".
    for (FriendRider &f : c->friends) {
        for (auto [to, from] : {std::pair{&f.rider_texture, &c->rider_texture},
                                {&f.head_texture, &c->head_texture},
                                {&f.wheel_texture, &c->wheel_texture}}) {
            to->names = from->names;
            to->values = from->values;
            to->index = 0;
        }
        // Bike skins are not copied, because each friend may ride a different bike.
        config_rebuild_bike_skins(&f);
    }
}

static void rebuild_bike_skins(const MenuItem &bike, MenuItem *bike_texture)
{
    // The index is shared with the offered bike tables, so the Bike choice must list its names in
    // that order: 13 is "cr125" and gives "cr125-". An index out of range uses the first bike.
    int index = bike.index >= 0 && bike.index < OFFERED_BIKES ? bike.index : 0;
    set_skin_choice(bike_texture, offered_bike_skin_prefixes[index]);
}

void config_rebuild_bike_skins(Config *c)
{
    rebuild_bike_skins(c->bike, &c->bike_texture);
}

void config_rebuild_bike_skins(FriendRider *f)
{
    rebuild_bike_skins(f->bike, &f->bike_texture);
}

void config_read_stream(Config *c, GameFile *f)
{
    // The entries point into the Config, so reading through them changes it directly.
    std::vector<Setting> keys = config_settings(c);
    char line[1024];
    while (gf_gets(f, line, sizeof line)) {
        // Splits at the first "=", so a value may hold more of them. Lines without one are
        // skipped.
        char *equals = strchr(line, '=');
        if (!equals)
            continue;
        *equals = '\0';
        char *value = equals + 1;
        size_t len = strlen(value);
        while (len > 0 && (value[len - 1] == '\r' || value[len - 1] == '\n'))
            value[--len] = '\0';
        bool known = false;
        // Keys must match exactly. When a key is repeated, the later line is applied over the
        // earlier one.
        for (const Setting &k : keys) {
            if (k.key == line) {
                read_item(c, k, value);
                known = true;
                break;
            }
        }
        // A device's settings: the devices are not known before the file.
        size_t prefix = strlen(pad_setting_prefix);
        if (!known && strncmp(line, pad_setting_prefix, prefix) == 0 && line[prefix] && pad_setting(c, line + prefix)) {
            // Adding a device can move the elements of `pads` and leave the old pointers dangling,
            // so the table is built again. The new device's setting is expected to be its last
            // entry.
            keys = config_settings(c);
            read_item(c, keys.back(), value);
        }
    }
}

bool config_read(Config *c)
{
    std::string path = config_file_path();
    if (GameFile *f = path.empty() ? nullptr : gf_open(path.c_str(), "rb")) {
        config_read_stream(c, f);
        gf_close(f);
        return true;
    }
    // A configuration from before it moved to the configuration folder is
    // read from the home folder and written to its new place; the old file
    // goes only once the new one is written whole.
    GameFile *f = gf_open("@config", "rb");
    if (!f)
        return false;
    config_read_stream(c, f);
    gf_close(f);
    const char *home = game_dir(0);
    // With no new place to write to, the settings just read are used and the old file stays.
    if (path.empty() || !home)
        return true;
    std::string old_path = std::string(home) + "config";
    // The removal is tried just after a successful write. If either fails, the old file remains
    // and the settings read still count, so the result is true.
    if (config_write(c) && remove(old_path.c_str()) == 0)
        zeph_log("Configuration moved from %s to %s\n", old_path.c_str(), path.c_str());
    return true;
}

void config_write_stream(const Config *c, GameFile *f)
{
    // The key table only reads through its pointers here.
    for (const Setting &k : config_settings(const_cast<Config *>(c)))
        write_item(f, k);
}

bool config_write(const Config *c)
{
    // Written beside the old file and renamed over it, so a failed write
    // (a full disk, say) never leaves a half-written configuration.
    std::string path = config_file_path();
    // With no configuration folder, the home folder's file is written instead.
    if (path.empty())
        path = "@config";
    else
        make_parent_dirs(path);
    GameFile *f = gf_open_new(path.c_str());
    if (!f) {
        zeph_log("Can't write configuration\n");
        return false;
    }
    config_write_stream(c, f);
    // Until this succeeds the old file is still in place, so a failure here loses nothing but the
    // new settings on disk.
    if (!gf_replace(f, path.c_str())) {
        zeph_log("Can't write configuration\n");
        return false;
    }
    return true;
}

std::string config_language_code(const Config &c)
{
    int i = c.language.index;
    // Index 0 is "System Default" and gives an empty code, as does an index past the table; the
    // rest use the same index as `languages`.
    return i > 0 && i < language_count ? languages[i].code : "";
}

bool config_colour_safe(const Config &c)
{
    return c.colours.index == 1;
}
