// The control map and the local rider's input.
#include "core/controls.h"

#include "physics/aids.h"
#include "physics/rider.h"
#include "platform/input.h"
#include "platform/pads.h"
#include "platform/tick_math.h"
#include "ui/config.h"

#include <algorithm>

namespace
{

// Set 0 is the keyboard's bindings, any other set the pad's. Code 0 marks an unbound entry, so it
// is refused before the comparison; otherwise an event carrying code 0 would match every unbound
// binding.
bool set_key(const Config &c, int set, int binding, const InputEvent &e)
{
    const MenuItem *items = set == 0 ? c.bindings : c.pad_bindings;
    int code = items[binding].binding.key_code;
    return code != 0 && code == e.code;
}

// The two sets of a control map's bindings: `get(set, binding)`.
template <class Get> bool map_event(ControlMap *m, Get get, const InputEvent &e)
{
    bool used = false;
    // The loop goes on after a match because one key may be bound to several entries, and each
    // must see both the press and the release. The stored level stays until the next event, so a
    // held key counts in every step without repeating.
    for (ControlMapEntry &entry : m->entries)
        for (int set = 0; set < 2; ++set) {
            int code = get(set, entry.binding).key_code;
            if (code != 0 && code == e.code) {
                entry.set[set] = e.pressed ? 1.0f : 0.0f;
                used = true;
            }
        }
    return used;
}

// Key levels come from the last map_event, while axes are sampled afresh here. The larger of an
// entry's two sets counts, so key and pad together can't exceed 1; entries sharing a control then
// add up, so left and right both held give 1 - 1 = 0 steering.
template <class Get> void map_build(ControlMap *m, Get get)
{
    std::fill(m->values, m->values + RIDER_CONTROLS, 0.0f);
    for (ControlMapEntry &entry : m->entries) {
        for (int set = 0; set < 2; ++set) {
            const ControlBinding &b = get(set, entry.binding);
            // Entries bound to a key are passed over so that the level stored by map_event
            // survives the rebuild.
            if (!b.axis_name || b.key_name)
                continue;
            // An axis of a device that is gone (or never came) lets go.
            float v = 0;
            // Maps the axis's lo..hi range onto 0..1, in either direction: with lo 0 and hi -1, a
            // reading of -16384 is -0.5 and gives 0.5. Equal ends would divide by zero, so they
            // read as let go.
            if (b.axis_handle && axis_live(b.axis_handle) && b.hi != b.lo)
                v = std::clamp((axis_read(b.axis_handle) / 32768.0f - b.lo) / (b.hi - b.lo), 0.0f, 1.0f);
            entry.set[set] = v;
        }
        entry.value = std::max(entry.set[0], entry.set[1]);
        m->values[entry.control] += entry.scale * entry.value;
    }
}

} // namespace

bool is_bound_key(const Config &c, int binding, const InputEvent &e)
{
    return set_key(c, 0, binding, e) || set_key(c, 1, binding, e);
}

// The scale's sign sets the direction for controls that two bindings share. Only the entries are
// written; the control values and the sticky dab state stay as they are.
void control_map_init(ControlMap *m)
{
    const ControlMapEntry table[CONTROL_MAP_SIZE] = {
        {BIND_LEFT, CONTROL_STEER, 1, 0, {0, 0}},
        {BIND_RIGHT, CONTROL_STEER, -1, 0, {0, 0}},
        {BIND_THROTTLE, CONTROL_THROTTLE, 1, 0, {0, 0}},
        {BIND_FRONT_BRAKE, CONTROL_FRONT_BRAKE, 1, 0, {0, 0}},
        {BIND_REAR_BRAKE, CONTROL_REAR_BRAKE, 1, 0, {0, 0}},
        {BIND_UPSHIFT, CONTROL_SHIFT, 1, 0, {0, 0}},
        {BIND_DOWNSHIFT, CONTROL_SHIFT, -1, 0, {0, 0}},
        {BIND_CLUTCH, CONTROL_CLUTCH, 1, 0, {0, 0}},
        {BIND_DAB, CONTROL_DAB, 1, 0, {0, 0}},
        {BIND_BACK_UP, CONTROL_BACK_UP, 1, 0, {0, 0}},
        {BIND_LEAN_FORWARD, CONTROL_LEAN, -1, 0, {0, 0}},
        {BIND_LEAN_BACKWARD, CONTROL_LEAN, 1, 0, {0, 0}},
    };
    std::copy(table, table + CONTROL_MAP_SIZE, m->entries);
}

bool control_map_event(ControlMap *m, const Config &c, const InputEvent &e)
{
    return map_event(
        m,
        [&c](int set, int i) -> const ControlBinding & { return (set == 0 ? c.bindings : c.pad_bindings)[i].binding; },
        e);
}

void build_controls(ControlMap *m, const Config &c)
{
    map_build(m, [&c](int set, int i) -> const ControlBinding & {
        return (set == 0 ? c.bindings : c.pad_bindings)[i].binding;
    });
}

bool control_map_event(ControlMap *m, const ControlBinding *keys, const ControlBinding *pad, const InputEvent &e)
{
    return map_event(
        m, [keys, pad](int set, int i) -> const ControlBinding & { return (set == 0 ? keys : pad)[i]; }, e);
}

void build_controls(ControlMap *m, const ControlBinding *keys, const ControlBinding *pad)
{
    map_build(m, [keys, pad](int set, int i) -> const ControlBinding & { return (set == 0 ? keys : pad)[i]; });
}

// Starts from the rider's current input, so fields not set below keep what that holds. Needs
// build_controls first, and belongs once in a step, since the clutch moves on from the rider's
// present value.
RiderInput controls_input(ControlMap *m, const Config &c, const Rider &r)
{
    const float *k = m->values;
    RiderInput in = rider_current_input(r);
    float steer = k[CONTROL_STEER];
    if (config_yes(c.reverse_steering))
        steer = -steer;
    in.steer = steer;
    in.front_brake = k[CONTROL_FRONT_BRAKE];
    in.rear_brake = k[CONTROL_REAR_BRAKE];
    in.throttle = k[CONTROL_THROTTLE];
    float dab = k[CONTROL_DAB];
    if (config_yes(c.sticky_dab)) {
        // Only the crossing from below 0.5 to 0.5 or more flips the state, so holding the key
        // doesn't toggle it again; the level must first drop below 0.5.
        if (m->last_dab < 0.5f && dab >= 0.5f)
            m->sticky_dab_on = !m->sticky_dab_on;
        m->last_dab = dab;
        dab = m->sticky_dab_on ? 1.0f : 0.0f;
    }
    in.sit_dab = dab;
    in.back_up = k[CONTROL_BACK_UP];
    in.lean = k[CONTROL_LEAN];
    // The clutch engages at most 4 per second; the lever pulls it at once.
    float target = std::clamp(1 - k[CONTROL_CLUTCH] * 8 / 7, 0.0f, 1.0f);
    // The factor 8/7 has the clutch fully out at 7/8 of the lever's travel: 0.4375 gives a target
    // of 0.5, and 0.875 or more gives 0.
    in.clutch = target > r.clutch ? r.clutch + 4.0f * TICK_SECONDS_F : target;
    // Both shift bindings held cancel to 0, which asks for no shift.
    in.shift = k[CONTROL_SHIFT] > 0.5f ? 1 : k[CONTROL_SHIFT] < -0.5f ? -1 : 0;
    return in;
}

// Reads the map's values directly, so reversed steering and the sticky dab, applied in
// controls_input, don't affect the camera.
CameraControls camera_controls(const ControlMap &m)
{
    CameraControls k;
    k.turn = m.values[CONTROL_STEER];
    k.climb = m.values[CONTROL_SHIFT];
    k.forward = m.values[CONTROL_THROTTLE];
    k.back = m.values[CONTROL_FRONT_BRAKE];
    k.follow = m.values[CONTROL_DAB];
    return k;
}
