// The menu handler: moving the selection, the widgets, and what the rows do.
#include "ui/menu.h"

#include "net/browser.h"
#include "net/client.h"
#include "physics/aids.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/language.h"
#include "platform/log.h"
#include "platform/messages.h"
#include "platform/names.h"
#include "platform/window.h"
#include "race/race.h"
#include "race/series.h"
#include "render/text.h"
#include "sound/effect_sounds.h"
#include "track/track_list.h"
#include "ui/chat.h"
#include "ui/lists.h"
#include "ui/menu_local.h"

#include "ui/race_setup.h"
#include <cstring>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{

// The edges themselves don't count, so a row not yet laid out, its rectangle all -1, holds no
// point.
bool inside(const Menus &m, const MenuRow &r)
{
    float x = m.cursor_x, y = m.cursor_y;
    return r.rect[0] < x && x < r.rect[2] && r.rect[1] < y && y < r.rect[3];
}

bool is_list_page(int page)
{
    return page == PAGE_CHOOSER || page == PAGE_PLAYBACK || page == PAGE_SERIES_LIST;
}

// Rows the selection passes over: list rows without an entry, and on the
// series list "Prev Page" on the first page and "Next Page" on the last.
bool skipped(const Menus &m, const MenuContext &ctx, const MenuRow &r)
{
    if (r.kind == ROW_LIST)
        return r.entry < 0;
    if (m.page == PAGE_SERIES_LIST) {
        if (r.action == ACT_PREV_PAGE)
            return m.series_list_page == 0;
        if (r.action == ACT_NEXT_PAGE)
            return m.series_list_page >= menu_last_list_page(m, ctx);
    }
    return false;
}

// Steps on from the selected row until one can be selected, and keeps the old selection when the
// steps run off either end. From row 4 of a list page with rows 5 to 19 empty, down lands on row
// 20, or stays on 4 if there is no row 20.
void move_selection(Menus *m, const MenuContext &ctx, int direction)
{
    int n = (int)m->rows.size(), row = m->selected + direction;
    if (is_list_page(m->page))
        while (row >= 0 && row < n && skipped(*m, ctx, m->rows[row]))
            row += direction;
    while (row >= 0 && row < n && m->rows[row].kind == ROW_NOTE)
        row += direction;
    if (row < 0 || row >= n)
        return; // no wrap-around: the selection stays
    m->selected = row;
}

// The title is found by the item's untranslated label, and an item not in the table gets the track
// title. The page left is noted before menu_set_page overwrites it, as Cancel and a choice both go
// back to it.
void open_chooser(Menus *m, MenuItem *item)
{
    static const struct {
        const char *label, *title;
    } titles[] = {{"Riding Gear", N_("Choose Riding Gear")},
                  {"Helmet", N_("Choose Helmet")},
                  {"Bike Graphics", N_("Choose Bike Graphics")},
                  {"Wheel Graphics", N_("Choose Wheel Graphics")}};
    m->chooser_title = N_("Choose Track");
    for (const auto &t : titles)
        if (std::string(item->label) == t.label)
            m->chooser_title = t.title;
    m->return_page = m->page;
    m->chooser = item;
    m->chooser_list_page = 0;
    menu_set_page(m, PAGE_CHOOSER);
}

// Compares addresses, not values, so item must point into this very Config and not at a copy.
bool is_description(const Config &c, const MenuItem *item)
{
    return item == &c.bike || item == &c.name || item == &c.number || item == &c.rider_texture ||
           item == &c.head_texture || item == &c.bike_texture || item == &c.wheel_texture;
}

// After a row's value changed: the settings that act at once.
void item_changed(Menus *m, MenuContext *ctx, MenuItem *item, double old_value, int old_index)
{
    // Items with an effect of their own return early; the rest fall through to the set-up pages at
    // the end. The old value and index were taken before the key acted, as an item may have been
    // set again to what it already held.
    Config *c = ctx->config;
    if (item == &m->track && ctx->tracks) {
        ctx->tracks->selected = std::clamp(m->track.index, 0, (int)ctx->tracks->folders.size() - 1);
        return;
    }
    for (FriendRider &f : c->friends)
        if (item == &f.bike && f.bike.index != old_index)
            config_rebuild_bike_skins(&f);
    if (item == &c->language) {
        language_choose(config_language_code(*c));
        return;
    }
    if (item == &c->roost_density && ctx->roost_frequency) {
        *ctx->roost_frequency = (int)c->roost_density.value;
        return;
    }
    if (is_description(*c, item)) {
        if (item == &c->bike && c->bike.index != old_index)
            config_rebuild_bike_skins(c);
        m->description_changed = true;
        if (ctx->net) {
            ctx->net->description_changed = true;
            ctx->net->player_name = c->name.text;
        }
        return;
    }
    if (item == &c->stability) {
        // Only a new whole number calls apply_stability: 2.25 to 2.75 does nothing here, 2.75 to
        // 3.0 applies level 3.
        if (std::floor(c->stability.value) != std::floor(old_value))
            apply_stability(c, (int)c->stability.value);
    }
    if (m->page == PAGE_BIKE_SETUP || m->page == PAGE_SUSPENSION || m->page == PAGE_STABILITY)
        apply_setup_change(ctx);
}

void slider_to(MenuItem *item, double value)
{
    // Single precision, as the stored settings are compared.
    float v = (float)value;
    v = std::clamp(v, (float)item->minimum, (float)item->maximum);
    item->value = v;
}

// Acts on the selected row by its kind. A case that returns has changed no value or has dealt with
// the key itself; one that breaks goes on to item_changed, so a new kind of editable row must
// break.
void widget_key(Menus *m, MenuContext *ctx, MenuRow &r, int code)
{
    const MenuKeys &k = m->keys;
    bool click = code == k.cursor_left && inside(*m, r);
    bool activate = code == k.enter || code == k.keypad_enter || code == ' ' || click;
    MenuItem *item = r.item;
    double old_value = item ? item->value : 0;
    int old_index = item ? item->index : 0;
    switch (r.kind) {
    case ROW_NOTE:
        return;
    case ROW_BUTTON:
    case ROW_LIST:
        if (activate)
            menu_act(m, ctx, r);
        return;
    case ROW_CHOOSER:
        if (code == k.enter || code == k.keypad_enter || code == ' ' || code == k.cursor_left) {
            open_chooser(m, item);
            return;
        }
        [[fallthrough]];
    case ROW_CHOICE: {
        // At least 1, so that a choice without names doesn't divide by zero. Left adds n - 1 to
        // wrap round: with 3 names, index 0 goes to (0 + 3 - 1) % 3 = 2.
        int n = std::max((int)item->names.size(), 1);
        if (r.kind == ROW_CHOICE && (activate || code == k.right))
            item->index = (item->index + 1) % n;
        else if (r.kind == ROW_CHOOSER && code == k.right)
            item->index = (item->index + 1) % n;
        else if (code == k.left)
            item->index = (item->index + n - 1) % n;
        else
            return;
        break;
    }
    case ROW_SLIDER:
        if (item == &ctx->config->stability && code == '*') {
            menu_set_page(m, PAGE_STABILITY);
            return;
        }
        if (code == k.left)
            slider_to(item, item->value - item->step);
        else if (code == k.right)
            slider_to(item, item->value + item->step);
        else if ((code == k.cursor_left || code == MENU_MOUSE_DRAG) && inside(*m, r) &&
                 m->cursor_x >= r.bar_left - 15 && m->cursor_x <= r.bar_right + 15 && r.bar_right > r.bar_left) {
            // The pointer may be up to 15 pixels past the bar's ends, so f can leave 0 to 1 and
            // slider_to brings the value back in range. Otherwise the nearest step is taken: on a
            // bar from 100 to 300 with range 0 to 10 and step 0.5, a pointer at 151 gives 5.1,
            // rounded to 5 steps, which is 2.5.
            double f = (m->cursor_x - r.bar_left) / (double)(r.bar_right - r.bar_left);
            double steps = std::floor(f * (item->maximum - item->minimum) / item->step + 0.5);
            slider_to(item, steps * item->step + item->minimum);
        } else
            return;
        break;
    case ROW_TEXT:
        // Page up and page down put a remembered server in the field first; the key then still
        // goes to text_field_key like any other.
        if (item == &ctx->config->server_name && (code == k.page_up || code == k.page_down))
            browse_server_history(m, ctx->config, code == k.page_up);
        text_field_key(item, k, code);
        break;
    case ROW_BINDING:
        if (code == k.enter || code == k.keypad_enter || click)
            capture_start(m, ctx, &item->binding);
        return;
    }
    item_changed(m, ctx, item, old_value, old_index);
}

} // namespace

int menu_list_size(const Menus &m, const MenuContext &ctx)
{
    switch (m.page) {
    case PAGE_CHOOSER:
        return m.chooser ? (int)m.chooser->names.size() : 0;
    case PAGE_PLAYBACK:
        return ctx.demos ? (int)ctx.demos->names.size() : 0;
    case PAGE_SERIES_LIST:
        return (int)series_names(ctx).size();
    default:
        return 0;
    }
}

// Rounds the page count up and counts pages from 0: 40 entries end on page 1, 41 on page 2. An
// empty list gives -1, raised to 0 so that callers can clamp to it.
int menu_last_list_page(const Menus &m, const MenuContext &ctx)
{
    int n = menu_list_size(m, ctx);
    return std::max((n + LIST_PAGE_ROWS - 1) / LIST_PAGE_ROWS - 1, 0);
}

// Any page but the chooser and playback gets the series list's counter, so a new list page needs a
// case here and in menu_list_size.
int *menu_list_page(Menus *m)
{
    return m->page == PAGE_CHOOSER    ? &m->chooser_list_page
           : m->page == PAGE_PLAYBACK ? &m->demo_list_page
                                      : &m->series_list_page;
}

std::vector<std::string> series_names(const MenuContext &ctx)
{
    std::vector<std::string> names;
    if (ctx.series)
        for (const Series &s : ctx.series->series)
            names.push_back(s.name);
    return names;
}

void menus_init(Menus *m, const MenuContext &ctx, bool open)
{
    m->page = open ? PAGE_MAIN : PAGE_CLOSED;
    m->selected = 0;
    m->track = MenuItem();
    m->track.label = N_("Track");
    m->track.kind = ITEM_CHOICE;
    if (ctx.tracks) {
        m->track.names = ctx.tracks->names;
        m->track.index = ctx.tracks->selected;
    }
    m->friend_shown = MenuItem();
    m->friend_shown.label = N_("Player");
    m->friend_shown.kind = ITEM_CHOICE;
    m->friend_shown.names = {N_("Player 2"), N_("Player 3"), N_("Player 4")};
    m->friend_shown.names.resize(FRIENDS);
    m->keys_shown = MenuItem();
    m->keys_shown.label = N_("Keyboard and Mouse");
    m->keys_shown.kind = ITEM_CHOICE;
    m->keys_shown.names = {N_("Player 1"), N_("Second Key Set")};
}

void menus_sync_track(Menus *m, const MenuContext &ctx)
{
    if (ctx.tracks)
        m->track.index = ctx.tracks->selected;
}

// Leaves the rows of the old page alone until the next menu_layout. menu_key passes on a reference
// to one of them, and menu_act may read it after the page has changed, so rebuilding the rows here
// could leave it dangling.
void menu_set_page(Menus *m, int page)
{
    m->page = page;
    m->selected = 0;
}

void menu_hover(Menus *m, MenuContext *ctx, float x, float y)
{
    // Noted before the page test, as widget_key places clicks and drags by it.
    m->cursor_x = x, m->cursor_y = y;
    if (m->page < PAGE_MAIN || (m->page > PAGE_HELP && m->page != PAGE_CHAT))
        return;
    menu_layout(m, ctx, m->width, m->height);
    for (size_t i = 0; i < m->rows.size(); ++i) {
        const int *r = m->rows[i].rect;
        if (r[0] < x && x < r[2] && r[1] < y && y < r[3] && m->rows[i].kind != ROW_NOTE) {
            m->selected = (int)i;
            return;
        }
    }
}

// Runs one key through the open page: lay out, sound, move, then act on the row selected. Since
// the move comes first, an arrow key also reaches the row it lands on, where the buttons, choices
// and sliders ignore up and down.
void menu_key(Menus *m, MenuContext *ctx, int code)
{
    if (m->page_changed || m->page == PAGE_CLOSED)
        return;
    if (m->page == PAGE_CHAT) {
        chat_key(m, ctx, code);
        return;
    }
    if (m->page == PAGE_EXIT) {
        m->quit = true;
        return;
    }
    menu_layout(m, ctx, m->width, m->height);
    if (m->rows.empty())
        return;
    m->selected = std::clamp(m->selected, 0, (int)m->rows.size() - 1);
    if (ctx->effects) {
        // Chosen by key or by the mouse's button; moved by the arrows.
        if (code == m->keys.enter || code == m->keys.keypad_enter || code == m->keys.cursor_left)
            effect_sounds_menu(ctx->effects, FX_CHOOSE);
        else if (code == m->keys.up || code == m->keys.down || code == m->keys.left || code == m->keys.right)
            effect_sounds_menu(ctx->effects, FX_CLICK);
    }
    if (code == m->keys.down)
        move_selection(m, *ctx, 1);
    else if (code == m->keys.up)
        move_selection(m, *ctx, -1);
    widget_key(m, ctx, m->rows[m->selected], code);
    // Tested after the key has acted, so the flag follows the page the key led to, not the one it
    // was pressed on.
    if (m->page == PAGE_BIKE_SETUP || m->page == PAGE_CHOOSER) {
        if (ctx->net)
            ctx->net->description_menu_open = true;
    } else if (ctx->net) {
        ctx->net->description_menu_open = false;
    }
}

// Stores the set-up in the race settings even when no slot is the player's own. A server that
// disables arcade overrules the config.
void apply_setup_change(MenuContext *ctx)
{
    Sim *sim = ctx->sim;
    if (!sim)
        return;
    BikeSetup setup = bike_setup(*ctx->config);
    setup.arcade_allowed = !(ctx->net && ctx->net->arcade_disabled);
    sim->settings.setup = setup;
    for (const RiderSlot &slot : sim->race.slots)
        if (is_own_slot(slot))
            apply_bike_setup(slot.rider, setup);
}

// history_browse is the entry shown, -1 for none. Older skips entry 0 when the field already holds
// it, so the first page up shows something new: with "a" in the field and a history of "a", "b",
// it goes straight to "b". An empty entry ends the history, and newer past entry 0 leaves the text
// as it is.
void browse_server_history(Menus *m, Config *c, bool older)
{
    MenuItem *hist = c->server_name_hist;
    std::string &text = c->server_name.text;
    if (older) {
        int i = std::min(m->history_browse + 1, SERVER_HISTORY - 1);
        if (i == 0 && hist[0].text == text)
            i = std::min(1, SERVER_HISTORY - 1);
        if (hist[i].text.empty())
            return;
        m->history_browse = i;
        text = hist[i].text;
    } else if (m->history_browse == 0) {
        m->history_browse = -1;
    } else if (m->history_browse > 0) {
        --m->history_browse;
        text = hist[m->history_browse].text;
    }
    // A shorter entry would leave the cursor past its end.
    c->server_name.cursor = std::min(c->server_name.cursor, (int)text.size());
}

// Measures the maximum with two decimals, but at least "1000.00", so sliders with smaller ranges
// share one width; the cap at 1e12 keeps the text well inside the buffer. Where text_width gives
// nothing, 0.6 is taken per character: 7 * 0.6 = 4.2 for "1000.00".
float slider_box_width(const MenuItem &item)
{
    char text[64];
    snprintf(text, sizeof text, "%.2f", std::min(std::max(item.maximum, 1000.0), 1e12));
    float w = text_width(text);
    return w > 0 ? w : 0.6f * (float)strlen(text);
}

void menus_poll_servers(Menus *m, MenuContext *ctx, double now)
{
    ServerBrowser *b = ctx->browser;
    if (!b)
        return;
    bool wanted = m->page == PAGE_MULTIPLAYER && !(ctx->net && net_connected(*ctx->net));
    bool open = b->socket >= 0 || b->broadcast >= 0;
    std::string list = ctx->config ? ctx->config->list_service.text : std::string();
    if (open && (!wanted || list != b->list_service)) {
        // Closed with the page, and opened afresh when the list service
        // changes; what was found is forgotten.
        int first = b->lan_first_port, ports = b->lan_ports;
        // The sockets are closed before the reset, which would lose their handles; the two port
        // settings are carried across it.
        browser_close(b);
        *b = ServerBrowser();
        b->lan_first_port = first, b->lan_ports = ports;
        open = false;
    }
    if (!wanted)
        return;
    if (!open) {
        b->list_service = list;
        browser_open(b);
        if (!b->list_error.empty())
            show_message((b->list_error + "\n").c_str());
    }
    browser_poll(b, now);
}

// The text becomes a printf format with one int behind it, so a translation with any other "%"
// could read an argument that isn't there. "%d%%" or "%s %d" therefore falls back to the English
// label. A translation without "%d" is returned as it stands, the number unused.
std::string menu_label(const char *label, int number)
{
    const char *shown = translate(label);
    const char *number_at = strstr(shown, "%d");
    if (!number_at)
        return shown;
    // One "%d" and no other directive, or the English form.
    if (strchr(shown, '%') != number_at || strchr(number_at + 1, '%'))
        shown = strstr(label, "%d") ? label : "%d";
    char text[256];
    snprintf(text, sizeof text, shown, number);
    return text;
}

const char *menu_page_title(const Menus &m)
{
    switch (m.page) {
    case PAGE_NEW_RACE:
        return N_("New Race");
    case PAGE_CHOOSER:
        return m.chooser_title;
    case PAGE_PLAYBACK:
        return N_("Playback Race");
    case PAGE_SERIES_LIST:
        return N_("Points Series");
    case PAGE_TIME_TRIAL:
        return N_("Time Trial");
    case PAGE_BIKE_SETUP:
        return N_("Bike Setup");
    case PAGE_OTHER_PLAYERS:
        return N_("Other Players");
    case PAGE_SUSPENSION:
        return N_("Suspension and Gearing");
    case PAGE_STABILITY:
        return N_("Advanced Stability Setup");
    case PAGE_CONTROLS:
        return N_("Customize Controls");
    case PAGE_HELP:
        return N_("Help");
    case PAGE_GRAPHICS:
        return N_("Graphics/Sound Setup");
    case PAGE_MULTIPLAYER:
        return N_("Multiplayer");
    case PAGE_RECORDS:
        return N_("Lap Records");
    case PAGE_ANALYSIS:
        return N_("Lap Analysis");
    default:
        return nullptr;
    }
}
