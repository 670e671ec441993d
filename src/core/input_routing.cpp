// Input routing: events to the control map, the menus, the editor and the
// game's keys; the pointer; the frame's steps.
#include "core/input_routing.h"

#include "platform/input.h"
#include "platform/keys.h"
#include "race/race.h"
#include "render/terrain_render.h"
#include "ui/config.h"

#include <algorithm>

namespace
{

// A pad's D-pad, left stick, A and B in the menus: the keys they stand for.
// Start opens and closes the menus as Esc does; B on a page goes back to
// the main page, and on the main page closes the menus.
int pad_as_menu_key(const LoopState &s, const InputEvent &e)
{
    const MenuContext *ctx = s.menu_context;
    if (!ctx || !ctx->window || !e.pressed || (e.code >> 16) == 0)
        return 0;
    const MenuKeys &k = s.menus.keys;
    PadMenuKey role = pad_menu_key(ctx->window, e.code);
    if (role == PAD_MENU_START)
        return k.esc;
    if (s.menus.page == PAGE_CLOSED || s.menus.capturing)
        return 0;
    switch (role) {
    case PAD_MENU_UP:
        return k.up;
    case PAD_MENU_DOWN:
        return k.down;
    case PAD_MENU_LEFT:
        return k.left;
    case PAD_MENU_RIGHT:
        return k.right;
    case PAD_MENU_ACCEPT:
        return k.enter;
    case PAD_MENU_BACK:
        return s.menus.page == PAGE_MAIN ? k.esc : -1;
    default:
        return 0;
    }
}

// The menus' share of a pressed or released key: the capture of a binding,
// Esc, the open page's keys and the chat key. Returns 1 when used, 0 when
// not, -1 when the event ends here unused.
int route_to_menus(LoopState *s, const Config &c, const InputEvent &e)
{
    Menus &menus = s->menus;
    MenuContext *ctx = s->menu_context;
    const MenuKeys &k = menus.keys;
    if (e.code == k.cursor_left)
        s->mouse_held = e.pressed;
    if (!e.pressed) {
        // Releases reach the editor (the end of a stroke).
        if (s->view == EDITOR_VIEW && s->track && editor_is_open(s->editor, s->track))
            editor_key(&s->editor, ctx->keys, e.code, false);
        return -1;
    }
    if (menus.capturing) {
        // The capture takes the next key: Esc cancels it.
        if (e.code == k.esc)
            capture_end(&menus, *ctx);
        else
            capture_key(&menus, ctx, e.code);
        return 1;
    }
    if (e.code == k.esc) {
        menu_set_page(&menus, menus.page == PAGE_CLOSED ? PAGE_MAIN : PAGE_CLOSED);
        return 1;
    }
    if (menus.page != PAGE_CLOSED) {
        int page = menus.page;
        menu_key(&menus, ctx, e.code);
        if (menus.page != page)
            menus.page_changed = true;
        if (menus.quit)
            s->quit = true;
        return 1;
    }
    if (is_bound_key(c, BIND_CHAT, e) && s->view != EDITOR_VIEW) {
        menu_set_page(&menus, PAGE_CHAT);
        // The key that opened the page is not typed into it.
        menus.page_changed = true;
        return 1;
    }
    return 0;
}

// Tab: the next view (rider, chase, free; the editor after the rider view
// where it is allowed). Leaving the editor, the ground's drawing follows
// its edits and every rider is lifted out of it.
void next_view(LoopState *s)
{
    MenuContext *ctx = s->menu_context;
    switch (s->view) {
    case EDITOR_VIEW:
        terrain_rebuild();
        if (ctx && ctx->sim)
            lift_riders(ctx->sim);
        s->view = CHASE_VIEW;
        break;
    case RIDER_VIEW:
        s->view = s->editor_allowed ? EDITOR_VIEW : CHASE_VIEW;
        if (s->view == EDITOR_VIEW && s->track && !editor_is_open(s->editor, s->track))
            editor_open(&s->editor, s->track);
        break;
    case CHASE_VIEW:
        s->view = FREE_VIEW;
        break;
    default:
        s->view = RIDER_VIEW;
        break;
    }
}

// The game's own keys over a race: restart, analysis, pause and step, demo
// skipping, watching another rider, the screenshot and the views.
bool route_game_key(LoopState *s, const Config &c, const InputEvent &e)
{
    MenuContext *ctx = s->menu_context;
    const MenuKeys &k = s->menus.keys;
    bool editing = s->view == EDITOR_VIEW;
    if (ctx && k.restart && e.code == k.restart && !editing) {
        quick_restart(&s->menus, ctx);
        return true;
    }
    if (ctx && k.analysis && e.code == k.analysis && !editing) {
        analyse_race(&s->menus, ctx);
        return true;
    }
    if (is_bound_key(c, BIND_PAUSE, e) && !s->connected) {
        s->paused = !s->paused;
        return true;
    }
    if (is_bound_key(c, BIND_STEP, e) && s->paused) {
        s->step_requested = true;
        return true;
    }
    if (is_bound_key(c, BIND_REWIND, e) || is_bound_key(c, BIND_SKIP, e)) {
        s->demo_seconds += is_bound_key(c, BIND_SKIP, e) ? 1 : -1;
        return true;
    }
    if ((is_bound_key(c, BIND_PREVIOUS_BIKE, e) || is_bound_key(c, BIND_NEXT_BIKE, e)) && ctx && ctx->sim) {
        bool warmup = s->connected && !has_start_slot(ctx->sim->network);
        if (!own_watched(ctx->sim->race) || warmup || c.spy)
            watch_next_in_order(ctx->sim, is_bound_key(c, BIND_NEXT_BIKE, e) ? 1 : -1);
        return true;
    }
    if (is_bound_key(c, BIND_SCREENSHOT, e) && !editing) {
        s->screenshot_requested = true;
        return true;
    }
    if (e.code == '\t') {
        next_view(s);
        return true;
    }
    return false;
}

} // namespace

bool route_event(LoopState *s, const Config &c, const InputEvent &event)
{
    // The other players' devices are theirs alone over a race, but a pad's
    // Start opens the menus for anyone; releases always reach them.
    MenuContext *menus = s->menu_context;
    Window *window = menus ? menus->window : nullptr;
    bool racing = (s->view == RIDER_VIEW || s->view == CHASE_VIEW) && s->menus.page == PAGE_CLOSED;
    bool start = window && pad_menu_key(window, event.code) == PAD_MENU_START;
    split_claim(&s->split, window, c, event);
    if ((!event.pressed || (racing && !start)) && split_event(&s->split, window, c, event))
        return true;
    bool used = control_map_event(&s->controls, c, event);
    InputEvent e = event;
    if (int key = pad_as_menu_key(*s, event)) {
        if (key < 0) {
            menu_set_page(&s->menus, PAGE_MAIN);
            return true;
        }
        e.code = key;
    }
    if (e.code == BUTTON_CLOSE && e.pressed) {
        s->quit = true;
        return true;
    }
    MenuContext *ctx = s->menu_context;
    if (ctx) {
        int menus = route_to_menus(s, c, e);
        if (menus != 0)
            return menus > 0 || used;
    }
    if (s->view == EDITOR_VIEW && s->track && editor_is_open(s->editor, s->track) && ctx &&
        editor_key(&s->editor, ctx->keys, e.code, e.pressed))
        return true;
    if (!e.pressed || s->view == TITLE_VIEW)
        return used;
    return route_game_key(s, c, e) || used;
}

int run_frame_steps(LoopState *s, const Config &c, double now, const std::function<bool(double, InputEvent *)> &read,
                    const std::function<void()> &step)
{
    int steps = 0;
    while (s->simulated_time < s->target_time) {
        s->simulated_time += TICK_SECONDS;
        double moment = now - (s->target_time - s->simulated_time);
        InputEvent e;
        while (read(moment, &e))
            route_event(s, c, e);
        build_controls(&s->controls, c);
        step();
        ++steps;
    }
    return steps;
}

void watch_next_in_order(Sim *sim, int direction)
{
    RaceState &race = sim->race;
    const RaceOrder &order = race.order;
    int at = -1;
    for (int i = 0; i < order.count; ++i)
        if (order.entries[i].slot == race.watched_slot)
            at = i;
    if (at < 0) {
        if (order.count > 0)
            race.watched_slot = order.entries[0].slot;
        return;
    }
    race.watched_slot = order.entries[std::clamp(at + direction, 0, order.count - 1)].slot;
}

void follow_pointer(LoopState *s)
{
    MenuContext *ctx = s->menu_context;
    if (!ctx || !ctx->cursor_x || !ctx->cursor_y)
        return;
    Menus &menus = s->menus;
    float x = (float)axis_read(ctx->cursor_x), y = (float)axis_read(ctx->cursor_y);
    bool moved = x != menus.cursor_x || y != menus.cursor_y;
    if (moved) {
        s->editor.pointer[0] = x, s->editor.pointer[1] = y;
        s->editor.pointer_moved = true;
    }
    if (moved && menus.page != PAGE_CLOSED && !menus.capturing) {
        if (s->mouse_held) {
            menus.cursor_x = x, menus.cursor_y = y;
            menu_key(&menus, ctx, MENU_MOUSE_DRAG);
        } else {
            menu_hover(&menus, ctx, x, y);
        }
    }
    menus.cursor_x = x, menus.cursor_y = y;
}
