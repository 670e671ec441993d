// Game controllers and raw joysticks: the roll call at start-up, devices
// plugged in and pulled out while the game runs, their buttons, hats and
// axes, dead zones, rumble and the names the player sees.
#include "platform/pads.h"

#include "platform/log.h"
#include "platform/names.h"
#include "platform/utf8.h"
#include "platform/window_local.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{

// Upper limits on what a raw joystick may report; open_sdl trims its axis and button counts to
// them.
enum { MAX_AXES = 100, MAX_BUTTONS = 500 };

// An axis value with the device's dead zone taken off at its resting end:
// within the dead zone it reads its rest, beyond it the travel is stretched
// so the far end still reads full.
int dead_zone_applied(int v, int rest, float dead_zone)
{
    // SDL axes run from -32768 to 32767; cutting off the extra step makes both directions equally
    // long.
    v = std::max(v, -32767);
    if (dead_zone <= 0)
        return v;
    // A centred axis loses the dead zone on both sides. With 0.2 and v = 16384, a is about 0.5,
    // then 0.3 / 0.8 = 0.375, which gives 12288.
    if (rest == 0) {
        float a = std::fabs((float)v) / 32767;
        a = std::max(0.0f, (a - dead_zone) / (1 - dead_zone));
        return (int)std::lround((v < 0 ? -a : a) * 32767);
    }
    // An axis resting at an end is measured as a fraction of its whole travel from there. With
    // rest -32767, dead zone 0.1 and v = 0, travel is 0.5, then 0.4 / 0.9 = 0.444, which gives
    // -3641.
    float travel = (float)(v - rest) / (float)(-2 * rest);
    travel = std::max(0.0f, (travel - dead_zone) / (1 - dead_zone));
    return (int)std::lround((float)rest + travel * (float)(-2 * rest));
}

// Where a raw joystick's axis rests: an end for triggers and pedals. SDL
// knows once the device has reported the axis.
void learn_rest(InputDevice *d, int axis)
{
    Sint16 state = 0;
    if (d->controller || d->rest_known[(size_t)axis] || !SDL_JoystickGetAxisInitialState(d->joystick, axis, &state))
        return;
    // Marked even when the state is near the centre: the rest then stays 0 and SDL isn't asked
    // again.
    d->rest_known[(size_t)axis] = 1;
    // Only a first state beyond half way counts as an end, so a slightly off-centre stick still
    // rests at 0.
    if (std::abs(state) > 16384)
        d->axis_rest[(size_t)axis] = state < 0 ? -32767 : 32767;
}

int pad_read_axis(Window *, InputDevice *d, int axis)
{
    // axis_rest has one entry per axis, so its size is the bound for every index used below.
    if (axis < 0 || axis >= (int)d->axis_rest.size())
        return 0;
    if (!d->connected)
        return d->axis_rest[(size_t)axis];
    // Asked again on each read until SDL has an answer, because a device may not have reported the
    // axis yet when it was opened.
    learn_rest(d, axis);
    int rest = d->axis_rest[(size_t)axis];
    int v = d->controller ? SDL_GameControllerGetAxis(d->controller, (SDL_GameControllerAxis)axis)
                          : SDL_JoystickGetAxis(d->joystick, axis);
    return dead_zone_applied(v, rest, d->dead_zone);
}

void pad_close_sdl(InputDevice *d)
{
    // A controller's joystick handle belongs to the controller, so exactly one of the two is
    // closed. Clearing both afterwards makes a second call do nothing.
    if (d->controller)
        SDL_GameControllerClose(d->controller); // closes its joystick too
    else if (d->joystick)
        SDL_JoystickClose(d->joystick);
    d->controller = nullptr;
    d->joystick = nullptr;
    d->instance = -1;
}

// The address of this table also marks a device as a pad: is_pad compares against it, so every pad
// must carry this table and no other device may.
const DeviceOps pad_ops = {nullptr, nullptr, pad_read_axis, pad_close_sdl};

// FNV-1a of the GUID text: eight hex digits that tell devices apart.
std::string guid_tag(const std::string &guid)
{
    // The 32-bit wrap-around is part of the hash. Any change here gives every pad a new name, and
    // bindings stored under the old one no longer find it.
    uint32_t h = 2166136261u;
    for (char c : guid)
        h = (h ^ (unsigned char)c) * 16777619u;
    char text[9];
    snprintf(text, sizeof text, "%08x", h);
    return text;
}

// "Xbox 360 Controller" becomes "Xbox360Controller-" and the eight digits of the tag. The product
// part is cut at 40 characters, so a result has at most 49.
std::string identity_name(const std::string &product, const std::string &guid)
{
    std::string base;
    for (char c : product)
        if (std::isalnum((unsigned char)c) || c == '-' || c == '_')
            base += c;
    // Covers both a device without a product name and one whose name has no usable character.
    if (base.empty())
        base = "Joystick";
    base.resize(std::min(base.size(), (size_t)40));
    return base + "-" + guid_tag(guid);
}

// The device list holds other kinds of device too, so loops over it test this before they touch
// pad fields.
bool is_pad(const InputDevice &d)
{
    return d.ops == &pad_ops;
}

void log_device(const char *what, const InputDevice &d)
{
    zeph_log("Controllers: %s %s \"%s\", GUID %s, %s\n", what, d.name.c_str(), d.product.c_str(), d.guid.c_str(),
             d.controller ? "game controller" : "joystick");
}

// Opens SDL's side of a device and reads its shape.
bool open_sdl(InputDevice *d, int index)
{
    // Kept apart from the controller handle, which is null while unplugged: menu roles and labels
    // still need to know the kind of device then.
    d->is_controller = SDL_IsGameController(index);
    if (d->is_controller) {
        d->controller = SDL_GameControllerOpen(index);
        // Borrowed from the controller, not opened separately, so it must not be closed on its
        // own.
        d->joystick = d->controller ? SDL_GameControllerGetJoystick(d->controller) : nullptr;
    } else {
        d->joystick = SDL_JoystickOpen(index);
    }
    if (!d->joystick) {
        d->is_controller = false;
        return false;
    }
    d->instance = SDL_JoystickInstanceID(d->joystick);
    if (d->controller) {
        d->axes = PAD_AXES;
        d->buttons = PAD_BUTTONS;
        // A mapped controller reports its triggers as 0 at rest, so no axis has an end to learn.
        d->axis_rest.assign(PAD_AXES, 0);
        d->rest_known.assign(PAD_AXES, 1);
        return true;
    }
    d->axes = std::min(SDL_JoystickNumAxes(d->joystick), (int)MAX_AXES);
    // Hat buttons are numbered from this count on: with 12 buttons and one hat, the hat takes 12
    // to 15 and the device has 16 in all.
    d->sdl_buttons = std::max(SDL_JoystickNumButtons(d->joystick), 0);
    d->hats = std::max(SDL_JoystickNumHats(d->joystick), 0);
    d->buttons = std::min(d->sdl_buttons + 4 * d->hats, (int)MAX_BUTTONS);
    // Triggers and pedals rest at one end of their travel.
    if (d->axis_rest.size() != (size_t)std::max(d->axes, 0)) {
        // Skipped when the axis count is unchanged, so a device plugged in again keeps the rests
        // it learned before.
        d->axis_rest.assign((size_t)std::max(d->axes, 0), 0);
        d->rest_known.assign(d->axis_rest.size(), 0);
    }
    for (int i = 0; i < d->axes; ++i)
        learn_rest(d, i);
    return true;
}

// Unplugged devices stay in the list, hence the test of connected. Null means that SDL's event
// concerns a device that isn't open here.
InputDevice *instance_device(Window *w, SDL_JoystickID instance)
{
    for (auto &d : w->devices)
        if (is_pad(*d) && d->connected && d->instance == instance)
            return d.get();
    return nullptr;
}

// Called only for a device new to the list; one that returns still has its names there.
void add_axis_names(Window *w, InputDevice *d)
{
    for (int i = 0; i < d->axes; ++i) {
        char name[256];
        snprintf(name, sizeof name, "%.200s axis %d", d->name.c_str(), i);
        zeph_log("Adding axis \"%s\"\n", name);
        w->axis_names.push_back(name_intern(name));
    }
}

// A device plugged in (or present at start-up): an unplugged one of the same
// identity takes it back with its name, so its bindings return.
void device_added(Window *w, int index)
{
    // SDL gives a device index when announcing a device but an instance id in its later events, so
    // the index is translated before the search.
    if (instance_device(w, SDL_JoystickGetDeviceInstanceID(index)))
        return; // already open: the start-up roll call saw it
    char guid_text[33];
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), guid_text, sizeof guid_text);
    std::string guid = guid_text;
    const char *product_name =
        SDL_IsGameController(index) ? SDL_GameControllerNameForIndex(index) : SDL_JoystickNameForIndex(index);
    std::string product = product_name ? product_name : "";
    // Of several unplugged devices with the same GUID and product, the first in the list is taken.
    for (auto &d : w->devices)
        if (is_pad(*d) && !d->connected && d->guid == guid && d->product == product) {
            // On failure the entry stays unplugged, so the next time the device is plugged in it
            // is tried again.
            if (!open_sdl(d.get(), index))
                return;
            d->connected = true;
            // The button count may differ from last time, so both arrays are sized anew, with
            // nothing held and no repeat due.
            d->button_states.assign((size_t)d->buttons, 0);
            d->repeat_at.assign((size_t)d->buttons, 0);
            log_device("found", *d);
            ++w->device_generation;
            return;
        }
    auto d = std::make_unique<InputDevice>();
    d->ops = &pad_ops;
    d->guid = guid;
    d->product = product;
    // Numbers start at 1 and are not handed out twice; pad_by_legacy_name looks "JoystickN" up by
    // them.
    d->order = ++w->pads_found;
    if (!open_sdl(d.get(), index)) {
        zeph_log("Can't create \"%s\"\n", identity_name(product, guid).c_str());
        return;
    }
    // Ownership passes on with the move, so from here on only the returned pointer may be used.
    InputDevice *added = add_device(w, std::move(d), identity_name(product, guid));
    added->repeat_at.assign((size_t)added->buttons, 0);
    log_device("found", *added);
    zeph_log("%d axes, %d keys\n", added->axes, added->buttons);
    add_axis_names(w, added);
    ++w->device_generation;
}

// What a device's button does in the menus.
PadMenuKey button_role(const InputDevice &d, int button)
{
    if (!d.is_controller) {
        // A plain joystick: its hats move, its first two buttons choose
        // and go back.
        if (button == 0)
            return PAD_MENU_ACCEPT;
        if (button == 1)
            return PAD_MENU_BACK;
        // With 10 buttons and one hat, button 13 gives 3, the hat's left. A negative result is an
        // ordinary button without a role.
        int hat_button = button - d.sdl_buttons;
        if (hat_button >= 0 && hat_button < 4 * d.hats) {
            static const PadMenuKey dirs[4] = {PAD_MENU_UP, PAD_MENU_RIGHT, PAD_MENU_DOWN, PAD_MENU_LEFT};
            return dirs[hat_button % 4];
        }
        return PAD_MENU_NONE;
    }
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
        return PAD_MENU_ACCEPT;
    case SDL_CONTROLLER_BUTTON_B:
        return PAD_MENU_BACK;
    case SDL_CONTROLLER_BUTTON_START:
        return PAD_MENU_START;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
    // The left stick's four buttons double the D-pad; the right stick's have no role and fall to
    // the default.
    case PAD_STICK_BUTTONS:
        return PAD_MENU_UP;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
    case PAD_STICK_BUTTONS + 1:
        return PAD_MENU_DOWN;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
    case PAD_STICK_BUTTONS + 2:
        return PAD_MENU_LEFT;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
    case PAD_STICK_BUTTONS + 3:
        return PAD_MENU_RIGHT;
    default:
        return PAD_MENU_NONE;
    }
}

// A button pressed or let go. Held, the menu directions repeat as keys do:
// after 0.4 s, ten times a second.
void pad_button(Window *w, InputDevice *d, int button, bool down, uint32_t timestamp)
{
    device_button(w, d, button, down, timestamp);
    PadMenuKey role = button_role(*d, button);
    // Relies on the four directions standing next to each other in PadMenuKey, from up to right.
    bool repeats = role >= PAD_MENU_UP && role <= PAD_MENU_RIGHT;
    // A time of 0 means that no repeat is due, so a tick count of 0 is raised to 1 before the
    // delay is added. Letting go or pressing a button that doesn't repeat stores 0.
    if (button >= 0 && button < (int)d->repeat_at.size())
        d->repeat_at[(size_t)button] = down && repeats ? std::max(SDL_GetTicks(), 1u) + 400 : 0;
}

// A device pulled out: every button it held is let go, its axes read their
// rest, and it keeps its name for when it comes back.
void device_removed(Window *w, SDL_JoystickID instance, uint32_t timestamp)
{
    InputDevice *d = instance_device(w, instance);
    if (!d)
        return;
    // Going through pad_button also clears each repeat time, so no menu direction goes on
    // repeating after the device is gone.
    for (int b = 0; b < d->buttons; ++b)
        pad_button(w, d, b, false, timestamp);
    pad_close_sdl(d);
    d->connected = false;
    d->owner = -1; // plugged in again, it is whoever presses on it first
    log_device("lost", *d);
    ++w->device_generation;
}

// A hat's position as its four direction buttons.
void hat_moved(Window *w, InputDevice *d, int hat, int value, uint32_t timestamp)
{
    static const int directions[4] = {SDL_HAT_UP, SDL_HAT_RIGHT, SDL_HAT_DOWN, SDL_HAT_LEFT};
    // All four are reported on every move, since a hat event carries only the new position. With
    // 10 buttons, hat 1 at up and right presses 14 and 15 and lets go of 16 and 17.
    for (int k = 0; k < 4; ++k)
        pad_button(w, d, d->sdl_buttons + 4 * hat + k, (value & directions[k]) != 0, timestamp);
}

// Sticks pushed past half way and triggers pulled past half way press their
// buttons; a little hysteresis keeps a stick on the edge from chattering.
void controller_axis_moved(Window *w, InputDevice *d, int axis, int value, uint32_t timestamp)
{
    auto press = [&](int button, int v) {
        // A button goes down above 16384 and comes up at 12000 or less; at 14000 it keeps the
        // state it has.
        bool down = d->button_states[(size_t)button] ? v > 12000 : v > 16384;
        pad_button(w, d, button, down, timestamp);
    };
    if (axis < 4) {
        // Even axes run left to right, odd ones up to down. Axis 3 gives stick 1 and button 21 + 4
        // = 25, right stick up; axis 2 gives 27, right stick left.
        int stick = axis / 2, across = axis % 2 == 0;
        int negative = PAD_STICK_BUTTONS + 4 * stick + (across ? 2 : 0);
        // The value is an int here, so negating -32768 gives 32768 without overflow. Each motion
        // updates both directions, so a stick flung across lets go of one as it presses the other.
        press(negative, -value);
        press(negative + 1, value);
    } else if (axis < PAD_AXES) {
        press(PAD_TRIGGER_BUTTONS + axis - 4, value);
    }
}

// Indexed by button number: SDL's 21 first, then the sticks and triggers in the order of
// PAD_STICK_BUTTONS and PAD_TRIGGER_BUTTONS. The order must follow those constants.
const char *const controller_buttons[PAD_BUTTONS] = {
    "A",
    "B",
    "X",
    "Y",
    "Back",
    "Guide",
    "Start",
    "Left Stick",
    "Right Stick",
    "Left Bumper",
    "Right Bumper",
    "D-pad Up",
    "D-pad Down",
    "D-pad Left",
    "D-pad Right",
    "Misc",
    "Paddle 1",
    "Paddle 2",
    "Paddle 3",
    "Paddle 4",
    "Touchpad",
    "Left Stick Up",
    "Left Stick Down",
    "Left Stick Left",
    "Left Stick Right",
    "Right Stick Up",
    "Right Stick Down",
    "Right Stick Left",
    "Right Stick Right",
    "Left Trigger",
    "Right Trigger",
};
const char *const controller_axes[PAD_AXES] = {"Left Stick X",  "Left Stick Y", "Right Stick X",
                                               "Right Stick Y", "Left Trigger", "Right Trigger"};

} // namespace

int pad_mappings_add(const char *file)
{
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        return 0;
    // Opened just to see whether it exists, so a missing file returns 0 without a line in the log.
    FILE *f = fopen(file, "rb");
    if (!f)
        return 0;
    fclose(f);
    int added = SDL_GameControllerAddMappingsFromFile(file);
    if (added < 0)
        zeph_log("Controllers: can't read %s: %s\n", file, SDL_GetError());
    else
        zeph_log("Controllers: %d mappings from %s\n", added, file);
    return std::max(added, 0);
}

void pads_init(Window *w)
{
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) {
        zeph_log("Can't open joysticks: %s\n", SDL_GetError());
        return;
    }
    // Set only once SDL is up; pads_handle_event and pads_close do nothing without it.
    w->pads_up = true;
    int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i)
        device_added(w, i);
}

void pads_close(Window *w)
{
    if (!w->pads_up)
        return;
    // Cleared so that a second call doesn't quit the subsystems again.
    w->pads_up = false;
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
}

// True means the event is a pad's and needs no other handler, even when no open device matches it.
// Until pads_init has succeeded, every event is passed over.
bool pads_handle_event(Window *w, const SDL_Event &e)
{
    if (!w->pads_up)
        return false;
    switch (e.type) {
    case SDL_JOYDEVICEADDED:
        // Here the number is a device index; in the cases below it is an instance id.
        device_added(w, e.jdevice.which);
        return true;
    case SDL_JOYDEVICEREMOVED:
        device_removed(w, e.jdevice.which, e.jdevice.timestamp);
        return true;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP: {
        InputDevice *d = instance_device(w, e.jbutton.which);
        // SDL sends joystick events for a game controller as well as controller events. Taking
        // both would count one press twice, under two numberings, so a controller is heard only
        // through the latter.
        if (d && !d->controller && e.jbutton.button < d->sdl_buttons)
            pad_button(w, d, e.jbutton.button, e.type == SDL_JOYBUTTONDOWN, e.jbutton.timestamp);
        return true;
    }
    case SDL_JOYHATMOTION: {
        InputDevice *d = instance_device(w, e.jhat.which);
        // The hat number is checked because it is turned into a button number past the device's
        // own buttons.
        if (d && !d->controller && e.jhat.hat < d->hats)
            hat_moved(w, d, e.jhat.hat, e.jhat.value, e.jhat.timestamp);
        return true;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        InputDevice *d = instance_device(w, e.cbutton.which);
        if (d && d->controller && e.cbutton.button < PAD_SDL_BUTTONS)
            pad_button(w, d, e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN, e.cbutton.timestamp);
        return true;
    }
    case SDL_CONTROLLERAXISMOTION: {
        InputDevice *d = instance_device(w, e.caxis.which);
        if (d && d->controller)
            controller_axis_moved(w, d, e.caxis.axis, e.caxis.value, e.caxis.timestamp);
        return true;
    }
    case SDL_CONTROLLERDEVICEREMAPPED: {
        // A new mapping renames the controller's parts: its bindings are
        // opened again and its labels read afresh.
        InputDevice *d = instance_device(w, e.cdevice.which);
        if (d && d->controller) {
            log_device("remapped", *d);
            ++w->device_generation;
        }
        return true;
    }
    // Nothing to do for these: pad_read_axis polls axis positions, and the joystick add and remove
    // events already cover controllers.
    case SDL_JOYAXISMOTION:
    case SDL_JOYBALLMOTION:
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
        return true;
    default:
        return false;
    }
}

InputDevice *pad_by_legacy_name(Window *w, const char *name)
{
    int n = 0;
    char rest;
    bool pad = strcmp(name, "Pad") == 0;
    // The extra %c must find nothing, so "Joystick2x" is refused, and so is "Joystick0", as
    // numbers start at 1.
    if (!pad && (sscanf(name, "Joystick%d%c", &n, &rest) != 1 || n < 1))
        return nullptr;
    // "JoystickN" is the Nth pad seen since start-up, plugged in or not:
    // pulling one out never hands its bindings to another.
    // "Pad" is player 1's pad, or while player 1 has none the first game
    // controller nobody rides with: never another player's.
    for (int owner : {0, -1})
        for (auto &d : w->devices)
            if (is_pad(*d) && (pad ? d->connected && d->is_controller && d->owner == owner : d->order == n))
                return d.get();
    return nullptr;
}

int input_generation(const Window *w)
{
    return w->device_generation;
}

// A device that isn't a pad always counts as live; a null handle never does.
bool axis_live(const AxisHandle *h)
{
    return h && (!is_pad(*h->device) || h->device->connected);
}

// The strings are copied, so the list stays usable when devices change later, but it doesn't
// follow those changes.
std::vector<PadInfo> input_pads(const Window *w)
{
    std::vector<PadInfo> pads;
    for (auto &d : w->devices)
        if (is_pad(*d))
            pads.push_back({d->name, d->product, d->guid, d->is_controller, d->connected});
    return pads;
}

void input_set_dead_zone(Window *w, const char *device, float fraction)
{
    // The 0.9 ceiling matters to dead_zone_applied, which divides by 1 minus this value.
    for (auto &d : w->devices)
        if (is_pad(*d) && d->name == device)
            d->dead_zone = std::clamp(fraction, 0.0f, 0.9f);
}

PadMenuKey pad_menu_key(const Window *w, int code)
{
    // A code holds the device's id above the low 16 bits and the button within them: id 3 and
    // button 11 make 196619. Id 0 is the keyboard and mouse.
    int id = code >> 16;
    if (id == 0)
        return PAD_MENU_NONE;
    for (auto &d : w->devices)
        if (is_pad(*d) && d->id == id)
            return button_role(*d, code & 0xffff);
    return PAD_MENU_NONE;
}

void pads_repeat(Window *w)
{
    uint32_t now = SDL_GetTicks();
    for (auto &d : w->devices)
        for (size_t b = 0; is_pad(*d) && d->connected && b < d->repeat_at.size(); ++b)
            if (d->repeat_at[b] && SDL_TICKS_PASSED(now, d->repeat_at[b])) {
                queue_button(w, (d->id << 16) | (int)b, 1, now);
                // Counted from now rather than from the time that was due, so a long frame gives
                // one repeat and not a burst of them.
                d->repeat_at[b] = now + 100;
            }
}

bool pad_button_from_axis(const Window *w, int code)
{
    int id = code >> 16, button = code & 0xffff;
    // Limited to game controllers, because on a raw joystick the same numbers are real buttons or
    // hats.
    for (auto &d : w->devices)
        if (id != 0 && is_pad(*d) && d->id == id)
            return d->is_controller && button >= PAD_STICK_BUTTONS && button < PAD_BUTTONS;
    return false;
}

int control_pad(int code)
{
    // Characters typed lie past every pad's buttons.
    return code < 0 || code >= TEXT_CODE_BASE ? 0 : code >> 16;
}

int input_pad_owner(const Window *w, int pad)
{
    for (auto &d : w->devices)
        if (is_pad(*d) && d->id == pad)
            return d->connected ? d->owner : -1;
    return -1;
}

// A player may own several pads, as a claim takes none away; the first plugged-in one in list
// order is returned.
int input_owned_pad(const Window *w, int owner)
{
    for (auto &d : w->devices)
        if (is_pad(*d) && d->connected && d->owner == owner)
            return d->id;
    return 0;
}

void input_pad_claim(Window *w, int pad, int owner)
{
    // Claiming a pad for the owner it already has changes nothing, so repeated claims don't cause
    // bindings to be opened again.
    for (auto &d : w->devices)
        if (is_pad(*d) && d->id == pad && d->connected && d->owner != owner) {
            d->owner = owner;
            ++w->device_generation; // bindings naming "Pad" are opened again
        }
}

int axis_pad(const AxisHandle *h)
{
    return h && h->device && is_pad(*h->device) ? h->device->id : 0;
}

int input_rumble(Window *w, const std::vector<int> &pads, float low, float high, int milliseconds)
{
    // Maps 0..1 to SDL's full 16-bit range, with 0.5 becoming 32768; the clamp keeps larger values
    // from wrapping in the cast.
    auto strength = [](float v) { return (Uint16)std::lround(std::clamp(v, 0.0f, 1.0f) * 65535); };
    int took = 0;
    for (auto &d : w->devices) {
        if (!is_pad(*d) || !d->connected || milliseconds <= 0 ||
            std::find(pads.begin(), pads.end(), d->id) == pads.end())
            continue;
        int result = d->controller
                         ? SDL_GameControllerRumble(d->controller, strength(low), strength(high), (Uint32)milliseconds)
                         : SDL_JoystickRumble(d->joystick, strength(low), strength(high), (Uint32)milliseconds);
        // SDL returns 0 on success, so a pad without motors isn't counted.
        took += result == 0;
    }
    return took;
}

std::string control_label(const Window *w, const char *name, int direction)
{
    const char *sign = direction < 0 ? " (Negative)" : direction > 0 ? " (Positive)" : "";
    char device[64];
    int n;
    // A name that is neither a pad axis nor a pad button, such as a keyboard key, is returned
    // unchanged.
    bool axis = parse_control(name, "axis", "axis", device, &n);
    if (!axis && !parse_control(name, "key", "button", device, &n))
        return name;
    const InputDevice *d = nullptr;
    for (auto &e : w->devices)
        if (is_pad(*e) && e->name == device)
            d = e.get();
    bool any_pad = strcmp(device, "Pad") == 0;
    // Exact device names go first; "Pad" and "JoystickN" are tried only after that. The lookup
    // just reads the list, so casting const away changes nothing.
    if (!d)
        d = pad_by_legacy_name(const_cast<Window *>(w), device);
    if (!d && !any_pad)
        return std::string(name) + sign + " (not plugged in)";
    // "Pad" with none plugged in still names a game controller's parts.
    bool controller = d ? d->is_controller : true;
    int sdl_buttons = d ? d->sdl_buttons : 0, hats = d ? d->hats : 0;
    std::string part;
    if (controller && axis && n < 4 && direction != 0) {
        static const char *const towards[4][2] = {{"Left Stick Left", "Left Stick Right"},
                                                  {"Left Stick Up", "Left Stick Down"},
                                                  {"Right Stick Left", "Right Stick Right"},
                                                  {"Right Stick Up", "Right Stick Down"}};
        // Axis 1 with direction -1 gives "Left Stick Up"; the direction is in the words, so no
        // sign is added.
        part = towards[n][direction > 0];
    } else if (controller && axis && n < PAD_AXES) {
        // Reached by the triggers, and by the sticks when no direction is given; a trigger's
        // direction isn't shown.
        part = controller_axes[n];
    } else if (controller && !axis && n < PAD_BUTTONS) {
        part = controller_buttons[n];
    } else if (!axis && n >= sdl_buttons && n < sdl_buttons + 4 * hats) {
        static const char *const dirs[4] = {"Up", "Right", "Down", "Left"};
        // With 10 buttons, n = 13 gives k = 3 and "Hat 0 Left". The order of the words matches
        // hat_moved.
        int k = n - sdl_buttons;
        part = "Hat " + std::to_string(k / 4) + " " + dirs[k % 4];
    } else {
        part = (axis ? "Axis " : "Button ") + std::to_string(n) + (axis ? sign : "");
    }
    // No product name here, since "Pad" can stand for a different controller from one moment to
    // the next.
    if (any_pad)
        return "Pad: " + part;
    std::string label = (d->product.empty() ? d->name : d->product) + ": " + part;
    if (!d->connected)
        label += " (unplugged)";
    return label;
}
