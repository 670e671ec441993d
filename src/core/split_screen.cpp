// The second to fourth players of a split screen: joining, their controls
// and their share of the window.
#include "core/split_screen.h"

#include "platform/input.h"
#include "platform/keys.h"
#include "platform/log.h"
#include "race/race.h"

#include <algorithm>
#include <cstring>

const char *const second_keys_view = "0";

namespace
{

// The pad button that switches a pad player's view: the right stick's
// press.
const int pad_view_button = 8;

// Where a control name's device part ends: "Device axis 2", "Device button
// 3", "Device.axis[2]", "Device.key[3]". npos for a key's name.
size_t device_end(const std::string &name)
{
    for (const char *part : {" axis ", " button ", ".axis[", ".key["}) {
        size_t at = name.rfind(part);
        if (at != std::string::npos && at > 0)
            return at;
    }
    return std::string::npos;
}

void close_bindings(SplitPlayer *p)
{
    for (ControlBinding &b : p->pad_bindings) {
        axis_close(b.axis_handle);
        b = ControlBinding();
    }
    for (ControlBinding &b : p->keys) {
        axis_close(b.axis_handle);
        b = ControlBinding();
    }
    for (auto &set : p->names)
        for (std::string &n : set)
            n.clear();
    p->view_code = 0;
}

// Opens a player's bindings on their device: the second key set, or the
// configuration's pad layout moved onto their pad.
void open_bindings(SplitPlayer *p, Window *window, const Config &config)
{
    close_bindings(p);
    if (p->device == SPLIT_SECOND_KEYS) {
        // The Customize Controls' second key set (an axis bound there is
        // opened for this player alone).
        for (int i = 0; i < BINDINGS; ++i) {
            const ControlBinding &layout = config.second_bindings[i].binding;
            ControlBinding &b = p->keys[i];
            b.lo = layout.lo, b.hi = layout.hi;
            if (layout.key_name && *layout.key_name) {
                p->names[0][i] = layout.key_name;
                b.key_name = p->names[0][i].c_str();
                b.key_code = button_code(window, b.key_name);
            } else if (layout.axis_name) {
                p->names[0][i] = layout.axis_name;
                b.axis_name = p->names[0][i].c_str();
                b.axis_handle = axis_open(window, b.axis_name);
            }
        }
        p->view_code = button_code(window, second_keys_view);
        return;
    }
    for (int i = 0; i < BINDINGS; ++i) {
        const ControlBinding &layout = config.pad_bindings[i].binding;
        const char *name = layout.key_name ? layout.key_name : layout.axis_name;
        if (!name)
            continue;
        std::string moved = name;
        size_t end = device_end(moved);
        if (end == std::string::npos)
            continue; // a key of the keyboard: not the pad's
        p->names[1][i] = p->pad + moved.substr(end);
        ControlBinding &b = p->pad_bindings[i];
        b.lo = layout.lo, b.hi = layout.hi;
        if (layout.key_name) {
            b.key_name = p->names[1][i].c_str();
            b.key_code = button_code(window, b.key_name);
        } else {
            b.axis_name = p->names[1][i].c_str();
            b.axis_handle = axis_open(window, b.axis_name);
        }
    }
    p->view_code = button_code(window, (p->pad + " button " + std::to_string(pad_view_button)).c_str());
}

bool taken(const SplitScreen &split, int device)
{
    for (const SplitPlayer &p : split.others)
        if (p.device == device)
            return true;
    return false;
}

// The player a joining device takes: the first one waiting.
SplitPlayer *waiting_player(SplitScreen *split)
{
    for (int n = 0; n + 1 < split->count; ++n)
        if (split->others[n].device == SPLIT_WAITING)
            return &split->others[n];
    return nullptr;
}

bool is_second_key(Window *window, const Config &config, int code)
{
    for (const MenuItem &item : config.second_bindings) {
        const char *key = item.binding.key_name;
        if (key && *key && button_code(window, key) == code)
            return true;
    }
    return false;
}

} // namespace

void split_follow(SplitScreen *split, Window *window, const Config &config, const RaceState &race)
{
    int slots[MAX_LOCAL_PLAYERS];
    int count = std::max(1, local_player_slots(race, slots));
    bool same = count == split->count && std::equal(slots, slots + count, split->slots);
    if (!same) {
        // A new race's players join again; their pads are nobody's till then.
        for (SplitPlayer &p : split->others) {
            if (window && p.device > 0)
                input_pad_claim(window, p.device, -1);
            close_bindings(&p);
            p = SplitPlayer();
        }
        if (count != split->count)
            zeph_log("Players on this machine: %d\n", count);
        split->count = count;
        std::copy(slots, slots + count, split->slots);
    }
    if (window && input_generation(window) != split->generation) {
        // A player's pad plugged in again is theirs again, and rides on.
        for (int n = 0; n + 1 < split->count; ++n) {
            int pad = split->others[n].device;
            if (pad > 0 && input_pad_owner(window, pad) == -1)
                input_pad_claim(window, pad, n + 1);
        }
        split->generation = input_generation(window);
        for (SplitPlayer &p : split->others)
            if (p.device != SPLIT_WAITING) {
                open_bindings(&p, window, config);
                // Buttons held as the device went are let go.
                for (ControlMapEntry &e : p.controls.entries)
                    e.set[0] = e.set[1] = 0;
            }
    }
}

bool split_event(SplitScreen *split, Window *window, const Config &config, const InputEvent &e)
{
    if (split->count < 2)
        return false;
    for (int n = 0; n + 1 < split->count; ++n) {
        SplitPlayer &p = split->others[n];
        if (p.device == SPLIT_WAITING)
            continue;
        if (e.pressed && p.view_code && e.code == p.view_code) {
            p.view = p.view == RIDER_VIEW ? CHASE_VIEW : RIDER_VIEW;
            return true;
        }
        if (control_map_event(&p.controls, p.keys, p.pad_bindings, e))
            return true;
    }
    SplitPlayer *joining = e.pressed && window ? waiting_player(split) : nullptr;
    if (!joining)
        return false;
    int pad = control_pad(e.code);
    if (pad) {
        // Player 1's pad rides player 1's bike.
        if (taken(*split, pad) || input_pad_owner(window, pad) == 0)
            return false;
        const char *name = button_name(window, e.code);
        std::string device = name ? name : "";
        size_t end = device_end(device);
        if (end == std::string::npos)
            return false;
        joining->device = pad;
        joining->pad = device.substr(0, end);
        input_pad_claim(window, pad, (int)(joining - split->others) + 1);
    } else if (is_second_key(window, config, e.code) && !taken(*split, SPLIT_SECOND_KEYS)) {
        joining->device = SPLIT_SECOND_KEYS;
    } else {
        return false;
    }
    control_map_init(&joining->controls);
    open_bindings(joining, window, config);
    return true; // the joining press does nothing else
}

void split_claim(SplitScreen *split, Window *window, const Config &config, const InputEvent &e)
{
    if (!window || !e.pressed)
        return;
    int pad = control_pad(e.code);
    if (!pad) {
        // A key of the keyboard, not of the second key set: player 1 rides
        // with the keyboard.
        if (e.code >= KEY_BASE && e.code < KEY_BASE + KEY_SCAN_CODES && !is_second_key(window, config, e.code))
            split->keyboard_taken = true;
        return;
    }
    if (input_pad_owner(window, pad) != -1 || input_owned_pad(window, 0))
        return;
    // Player 1 is whoever has the keyboard or pressed on a pad first: a pad
    // nobody has is player 1's, unless player 1 rides with the keyboard
    // while another player waits to join with it.
    if (split->keyboard_taken && waiting_player(split))
        return;
    input_pad_claim(window, pad, 0);
}

void split_step(SplitScreen *split, const Config &config, Sim *sim)
{
    for (int n = 0; n + 1 < split->count; ++n) {
        SplitPlayer &p = split->others[n];
        Rider *rider = sim->race.slots[split->slots[n + 1]].rider;
        if (!rider || !is_own_slot(sim->race.slots[split->slots[n + 1]]))
            continue;
        // A rider waiting for its player stands with every control let go.
        if (p.device == SPLIT_WAITING)
            control_map_init(&p.controls);
        else
            build_controls(&p.controls, p.keys, p.pad_bindings);
        sim_set_input(sim, split->slots[n + 1], controls_input(&p.controls, config, *rider));
    }
}

void split_release(SplitScreen *split, Sim *sim)
{
    for (int n = 0; n + 1 < split->count; ++n)
        if (is_own_slot(sim->race.slots[split->slots[n + 1]]))
            sim_set_input(sim, split->slots[n + 1], RiderInput());
}

void split_rumble(SplitScreen *split, Window *window, const RaceState &race, float strength)
{
    for (int n = 0; n + 1 < split->count; ++n) {
        SplitPlayer &p = split->others[n];
        const Rider *rider = race.slots[split->slots[n + 1]].rider;
        if (!rider || p.device <= 0)
            continue;
        if (rider != p.rumble.rider) {
            p.rumble.watch = RideWatch();
            p.rumble.rider = rider;
        }
        Rumble shake = rumble_for_tick(&p.rumble.watch, *rider, strength);
        if (shake.milliseconds > 0)
            input_rumble(window, {p.device}, shake.low, shake.high, shake.milliseconds);
    }
}

void split_viewport(int n, int count, bool stacked, int width, int height, int out[4])
{
    if (count <= 1) {
        out[0] = out[1] = 0, out[2] = width, out[3] = height;
        return;
    }
    if (count == 2) {
        if (stacked) {
            out[2] = width, out[3] = height / 2;
            out[0] = 0, out[1] = n == 0 ? height - out[3] : 0;
        } else {
            out[2] = width / 2, out[3] = height;
            out[0] = n * (width - out[2]), out[1] = 0;
        }
        return;
    }
    // Quarters: players 1 and 2 above, 3 and 4 below.
    out[2] = width / 2, out[3] = height / 2;
    out[0] = (n % 2) * (width - out[2]);
    out[1] = n < 2 ? height - out[3] : 0;
}

void split_close(SplitScreen *split)
{
    for (SplitPlayer &p : split->others)
        close_bindings(&p);
}
