// What the menu's buttons do: pages, race starts, the list pages, the
// network rows, the video mode, and the capture of a control binding.
#include "files/game_file.h"
#include "net/browser.h"
#include "net/client.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/language.h"
#include "platform/log.h"
#include "platform/messages.h"
#include "platform/names.h"
#include "platform/pads.h"
#include "platform/window.h"
#include "race/demo.h"
#include "race/race.h"
#include "race/series.h"
#include "track/track_list.h"
#include "ui/analysis.h"
#include "ui/bindings.h"
#include "ui/lists.h"
#include "ui/menu_local.h"
#include "ui/race_setup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{

// The "@" matches the names start_playback builds, which puts one before the file name from the
// demo list.
const char *const default_demo = "@demos/default.rvdemo";

// Every race start closes the menus and leaves a server first.
void before_race(Menus *m, MenuContext *ctx)
{
    menu_set_page(m, PAGE_CLOSED);
    if (ctx->net && net_connected(*ctx->net)) {
        show_message(_("Disconnecting\n"));
        net_leave(ctx->net, ctx->sim);
    }
    // Fills in the track chosen on the menus, so a caller wanting another track must set it after
    // this, as quick_restart does. Needs a sim and a track list.
    fill_race_settings(ctx->sim, *ctx->config, *ctx->tracks, ctx->practice, ctx->learning, ctx->debug > 0);
    ctx->sim->settings.setup.arcade_allowed = true;
}

// Turns the page's slots into a line-up, puts the players in it, remembers it all for
// quick_restart and starts the race. The remembered line-up is copied before the rotation, so a
// restart has the riders at the same gates.
void start_new_race(Menus *m, MenuContext *ctx)
{
    Config *c = ctx->config;
    before_race(m, ctx);
    int *lineup = ctx->lineup;
    for (int i = 0; i < SLOTS; ++i)
        lineup[i] = c->slots[i].index;
    lineup_players(lineup, c->players.index + 1);
    LastRace &last = m->last_race;
    // Cleared first, so that a series event or trial remembered earlier leaves nothing behind,
    // above all its series index, which would send quick_restart to the series.
    last = LastRace();
    last.known = true;
    std::copy(lineup, lineup + SLOTS, last.lineup);
    last.record = config_yes(c->record);
    // Minutes lose their fraction before being turned into ticks: 2.5 gives 2 * 60 *
    // TICKS_PER_SECOND.
    last.time_limit = (int)c->minutes.value * 60 * TICKS_PER_SECOND;
    last.laps = (int)c->laps.value;
    last.skill = c->skill.index;
    last.seed = clock_ms();
    last.track_folder = ctx->sim->settings.track_folder;
    last.track_name = ctx->sim->settings.track_name;
    race_start(ctx->sim, lineup, false, last.record, last.time_limit, last.laps, last.skill, last.seed);
    // The line-up rotation moves every start slot on for the next race.
    int r = ((ctx->rotate_lineup % SLOTS) + SLOTS) % SLOTS;
    // r is the rotation brought into 0 to SLOTS - 1, so a negative one works too: with 40 slots,
    // -1 becomes 39. With r = 1 the rider of slot 0 goes to slot 1 and the last to slot 0. The new
    // order is written to the config too, because the next race reads its line-up from there.
    if (r) {
        int rotated[SLOTS];
        for (int k = 0; k < SLOTS; ++k)
            rotated[(k + r) % SLOTS] = lineup[k];
        for (int k = 0; k < SLOTS; ++k)
            c->slots[k].index = lineup[k] = rotated[k];
    }
}

// Passes a null line-up in place of the slots, and 1000 laps whatever the New Race page says;
// quick_restart passes the same null when last.trial is set.
void start_time_trial(Menus *m, MenuContext *ctx)
{
    before_race(m, ctx);
    LastRace &last = m->last_race;
    last = LastRace();
    last.known = last.trial = true;
    last.laps = 1000;
    last.skill = ctx->config->skill.index;
    last.seed = clock_ms();
    last.track_folder = ctx->sim->settings.track_folder;
    last.track_name = ctx->sim->settings.track_name;
    // The ghost: the own fastest lap, or a server's record lap of the track
    // when one was downloaded.
    std::string record = server_ghost_demo(last.track_folder);
    bool server_record = ctx->config->trial_ghost.index == GHOST_SERVER_RECORD;
    // Opened only to see whether the lap is there: the demo gets its name, not the handle. A trial
    // against the own best doesn't look for it.
    GameFile *f = server_record ? gf_open(record.c_str(), "rb") : nullptr;
    gf_close(f);
    if (server_record && !f)
        show_message(_("No server record lap of this track: racing your own best\n"));
    ctx->sim->demo.trial_ghost = f ? record : std::string();
    race_start(ctx->sim, nullptr, false, false, 0, last.laps, last.skill, last.seed);
}

// Plays the chosen demo, with the player added when racing against it. All slots are zeroed, then
// the first slot set to GATE_HUMAN, or slot 0 if there is none, becomes the only one filled. entry
// must be in range, which menu_act tests.
void start_playback(Menus *m, MenuContext *ctx, int entry)
{
    Config *c = ctx->config;
    std::string file = "@" + ctx->demos->files[entry];
    before_race(m, ctx);
    m->last_race = LastRace(); // a demo is played again from its list
    int *lineup = ctx->lineup;
    std::fill(lineup, lineup + SLOTS, 0);
    bool record = false;
    if (c->playback_mode.index == PLAYBACK_RACE_AGAINST) {
        int human = 0;
        for (int i = 0; i < SLOTS; ++i)
            if (c->slots[i].index == GATE_HUMAN) {
                human = i;
                break;
            }
        lineup[human] = 1;
        record = config_yes(c->record);
        if (record && file == default_demo) {
            show_message(_("Can't record and play from same file - recording disabled"));
            record = false;
        }
    }
    // race_start has no argument for the file, so the name goes through the sim and must be set
    // first.
    ctx->sim->demo.chosen = file;
    race_start(ctx->sim, lineup, true, record, 0, 10, c->skill.index, clock_ms());
}

// One button does both: a server name already set counts as connected, so pressing it before the
// connection is made gives up the attempt. Connecting only fills in the NetClient and closes the
// menus; no connection is opened here.
void connect_or_disconnect(Menus *m, MenuContext *ctx)
{
    NetClient *net = ctx->net;
    Config *c = ctx->config;
    if (!net)
        return;
    if (net_connected(*net) || !net->server.empty()) {
        // Leaving: the server hears it at once and the connection closes.
        net_leave(net, ctx->sim);
        show_message(_("Disconnected\n"));
        return;
    }
    std::string text = c->server_name.text;
    if (text.empty())
        return;
    // The newest name goes to the front and the last falls off: "c" before "a", "b" gives "c",
    // "a", "b". A name equal to the newest isn't stored twice. The loop runs from the end, as
    // going forwards would copy entry 0 over all the others.
    if (text != c->server_name_hist[0].text) {
        for (int i = SERVER_HISTORY - 1; i > 0; --i)
            c->server_name_hist[i].text = c->server_name_hist[i - 1].text;
        c->server_name_hist[0].text = text;
    }
    m->history_browse = -1;
    net->server = text;
    net->player_name = c->name.text;
    net->record_demo = config_yes(c->record);
    menu_set_page(m, PAGE_CLOSED);
}

// Index 0 is borderless full screen with no size given, index 1 a window of the configured size,
// and the others read the size from their own name, so names such as "1280x720" must keep that
// form.
void switch_mode(MenuContext *ctx)
{
    Config *c = ctx->config;
    int i = c->video_mode.index;
    if (!ctx->window)
        return;
    window_use_display(ctx->window, c->display.index);
    if (i == 0) {
        window_set_mode(ctx->window, 0, 0, WINDOW_FULLSCREEN | WINDOW_BORDERLESS);
        return;
    }
    if (i == 1) {
        window_set_mode(ctx->window, c->xres, c->yres, 0);
        return;
    }
    int w = 0, h = 0;
    if (i > 1)
        sscanf(choice_name(c->video_mode), "%dx%d", &w, &h);
    window_set_mode(ctx->window, w, h, WINDOW_FULLSCREEN);
}

} // namespace

// Actions below ACT_FIRST are page numbers and simply open that page, so a page opened by a button
// must be numbered below it. The rest are commands. The row comes from m->rows, which must not be
// rebuilt until this is done with it.
void menu_act(Menus *m, MenuContext *ctx, const MenuRow &r)
{
    if (r.action < ACT_FIRST) {
        // A track made while the game runs (rutvale-trackgen, the editor)
        // is offered as soon as a page choosing the track opens.
        if ((r.action == PAGE_NEW_RACE || r.action == PAGE_TIME_TRIAL) && ctx->tracks) {
            track_list_refresh(ctx->tracks);
            // Names and selection are copied together, as the refresh may have moved the tracks to
            // other indexes.
            m->track.names = ctx->tracks->names;
            menus_sync_track(m, *ctx);
        }
        menu_set_page(m, r.action);
        return;
    }
    switch (r.action) {
    case ACT_QUIT:
        menu_set_page(m, PAGE_EXIT);
        // Holds menu_key off until it is cleared, since on the exit page any key at all quits.
        m->page_changed = true;
        break;
    case ACT_START_RACE:
        start_new_race(m, ctx);
        break;
    case ACT_START_TRIAL:
        start_time_trial(m, ctx);
        break;
    case ACT_QUICK_RESTART:
        quick_restart(m, ctx);
        break;
    case ACT_CANCEL:
        menu_set_page(m, m->return_page);
        break;
    case ACT_PREV_PAGE:
    case ACT_NEXT_PAGE: {
        int *page = menu_list_page(m);
        *page = std::clamp(*page + (r.action == ACT_NEXT_PAGE ? 1 : -1), 0, menu_last_list_page(*m, *ctx));
        break;
    }
    case ACT_LIST_ENTRY:
        if (r.entry < 0)
            break;
        if (m->page == PAGE_CHOOSER && m->chooser) {
            // The old index is kept to tell a real change: picking the same skin again announces
            // nothing. The track isn't part of the rider's description and goes to the track list
            // instead.
            int old = m->chooser->index;
            m->chooser->index = r.entry;
            int back = m->return_page;
            menu_set_page(m, back);
            if (m->chooser == &m->track && ctx->tracks)
                ctx->tracks->selected = r.entry;
            else if (old != r.entry) {
                m->description_changed = true;
                if (ctx->net)
                    ctx->net->description_changed = true;
            }
        } else if (m->page == PAGE_PLAYBACK && ctx->demos && r.entry < (int)ctx->demos->files.size()) {
            if (ctx->config->playback_mode.index == PLAYBACK_LAP_ANALYSIS)
                analysis_open(m, "@" + ctx->demos->files[(size_t)r.entry]);
            else
                start_playback(m, ctx, r.entry);
        } else if (m->page == PAGE_MULTIPLAYER && ctx->browser) {
            std::vector<FoundServer> found = browser_servers(*ctx->browser);
            if (r.entry >= (int)found.size())
                break;
            char address[NET_ADDRESS_TEXT];
            net_address_text(found[(size_t)r.entry].address, address, sizeof address);
            ctx->config->server_name.text = address;
            if (found[(size_t)r.entry].info.password && (!ctx->net || ctx->net->password.empty()))
                show_message(_("This server needs a password (--password)\n"));
            connect_or_disconnect(m, ctx);
        } else if (m->page == PAGE_SERIES_LIST && ctx->series && r.entry < (int)ctx->series->series.size()) {
            ctx->series->selected = r.entry;
            menu_set_page(m, PAGE_SERIES);
        }
        break;
    case ACT_SERIES_ENTER:
    case ACT_SERIES_PRACTICE: {
        SeriesList &list = *ctx->series;
        bool entered = r.action == ACT_SERIES_ENTER;
        const Series *s = list.selected < (int)list.series.size() ? &list.series[list.selected] : nullptr;
        // The entered event still running is not entered again; a series
        // with every event run has nothing to start.
        if (!s || (entered && list.entered_series == list.selected) || s->completed >= (int)s->events.size())
            break;
        // Reached only once the tests above have passed, as this closes the menus and leaves any
        // server.
        before_race(m, ctx);
        bool record = config_yes(ctx->config->record);
        // Read before series_start_event, so that the number remembered is the event's own even if
        // the call counts it as run.
        int event = s->completed;
        // The players of a series begun are the standings' own.
        list.players = ctx->config->players.index + 1;
        if (s->completed > 0 && s->players != list.players) {
            show_messagef(translate_plural("This series is ridden by %d player: Reset Points to change",
                                           "This series is ridden by %d players: Reset Points to change",
                                           (unsigned long)s->players),
                          s->players);
        }
        if (series_start_event(&list, ctx->sim, ctx->tracks, list.selected, entered, record)) {
            // Restart Race starts this event again, not the last New Race.
            LastRace &last = m->last_race;
            last = LastRace();
            last.known = true;
            last.entered = entered;
            last.record = record;
            last.series = list.selected;
            last.series_event = event;
        }
        menus_sync_track(m, *ctx);
        break;
    }
    case ACT_SERIES_RESET:
        if (ctx->series && ctx->series->selected < (int)ctx->series->series.size())
            series_reset(&ctx->series->series[ctx->series->selected]);
        break;
    case ACT_CONNECT:
        connect_or_disconnect(m, ctx);
        break;
    case ACT_RESTART:
        if (ctx->net && net_connected(*ctx->net) && ctx->net->state == NET_RACING) {
            net_request_restart(ctx->net);
            show_message(_("Requesting restart\n"));
        }
        menu_set_page(m, PAGE_CLOSED);
        break;
    case ACT_SWITCH_MODE:
        switch_mode(ctx);
        break;
    case ACT_FETCH_RECORD_LAP:
        if (ctx->net)
            net_fetch_record_lap(ctx->net, message_log.clock);
        break;
    case ACT_PAD_DEFAULTS:
        // Closed while the config still holds the old bindings, then opened again from the new
        // ones.
        bindings_close(ctx->config);
        config_pad_defaults(ctx->config);
        if (ctx->window)
            bindings_open(ctx->window, ctx->config);
        break;
    }
}

// Ends a capture already running, so that its axes are closed, then opens the window's axes and
// notes where each rests. capture_key and capture_axes_step finish the job, whichever binds first.
void capture_start(Menus *m, MenuContext *ctx, ControlBinding *binding)
{
    capture_end(m, *ctx);
    m->capturing = binding;
    if (ctx->debug >= 1)
        zeph_log("Watching pots\n");
    if (!ctx->window)
        return;
    for (const char *name : axis_names(ctx->window)) {
        AxisHandle *h = axis_open(ctx->window, name);
        float rest = h ? (float)axis_read(h) / 32768.0f : 0;
        if (ctx->debug >= 1)
            zeph_log("\t%s %s%s\n", name, h ? "Ok" : "Failed", std::fabs(rest) > 0.5f ? " (resting at an end)" : "");
        // A failed axis is stored as null with rest 0, since capture_axes_step matches handles,
        // rests and names by position.
        m->capture_axes.push_back(h);
        m->capture_rest.push_back(rest);
    }
}

void capture_end(Menus *m, const MenuContext &ctx)
{
    for (AxisHandle *h : m->capture_axes)
        axis_close(h);
    if (m->capturing && ctx.debug >= 1)
        zeph_log("Done watching pots\n");
    m->capture_axes.clear();
    m->capture_rest.clear();
    m->capturing = nullptr;
}

bool capture_key(Menus *m, MenuContext *ctx, int code)
{
    const char *name = ctx->window ? button_name(ctx->window, code) : nullptr;
    if (!m->capturing || !name || pad_button_from_axis(ctx->window, code))
        return false;
    ControlBinding *b = m->capturing;
    axis_close(b->axis_handle);
    *b = ControlBinding();
    b->key_name = name_intern(name);
    b->key_code = code;
    b->hi = 1.0f;
    capture_end(m, *ctx);
    return true;
}

bool capture_axes_step(Menus *m, MenuContext *ctx)
{
    if (!m->capturing || !ctx->window)
        return false;
    const std::vector<const char *> &names = axis_names(ctx->window);
    // How far each axis has gone toward taking the binding: 1 is enough.
    int best = -1;
    float best_progress = 0, best_value = 0;
    for (size_t i = 0; i < m->capture_axes.size() && i < names.size(); ++i) {
        if (!m->capture_axes[i])
            continue;
        float v = (float)axis_read(m->capture_axes[i]) / 32768.0f, rest = m->capture_rest[i];
        // For an axis resting at an end, progress is the part of the way to the middle: from -1 to
        // 0.25 is 1.25 / 1 = 1.25. For a centred one it is the distance over a half: 0.4 gives
        // 0.8, not enough, and 0.6 gives 1.2. Both need more than 1, so the two kinds can be
        // compared.
        float progress = std::fabs(rest) > 0.5f ? (v - rest) / -rest : std::fabs(v) / 0.5f;
        if (progress > best_progress) {
            best_progress = progress;
            best_value = v;
            best = (int)i;
        }
    }
    if (best < 0 || best_progress <= 1)
        return false;
    ControlBinding *b = m->capturing;
    float rest = m->capture_rest[(size_t)best];
    axis_close(b->axis_handle);
    *b = ControlBinding();
    b->axis_name = name_intern(names[best]);
    // Opened anew as the binding's own handle, because capture_end closes the one used for the
    // capture.
    b->axis_handle = axis_open(ctx->window, names[best]);
    if (std::fabs(rest) > 0.5f) {
        // From the resting end to the far one, a sixteenth of the travel
        // left free at each end as the centred range does.
        float end = rest < 0 ? -1.0f : 1.0f;
        // A pedal resting at -1 is bound from -0.875 to 0.875, so lo is the resting side whichever
        // end that is.
        b->lo = end * 0.875f;
        b->hi = -end * 0.875f;
    } else {
        float sign = best_value > 0 ? 1.0f : -1.0f;
        // An axis moved to its negative side runs from -0.0625 to -0.9375; lo is the end near the
        // centre in both directions.
        b->lo = 0.0625f * sign;
        b->hi = 0.9375f * sign;
    }
    capture_end(m, *ctx);
    return true;
}

// The tests come before before_race, so a restart they refuse leaves the menus and any connection
// as they were. A points-series event goes back through the series list; other races are started
// again from the stored values.
bool quick_restart(Menus *m, MenuContext *ctx)
{
    if (!ctx->sim)
        return false;
    if (ctx->net && net_connected(*ctx->net)) {
        show_message(_("Quick restart is for races offline: ask the server with Request Restart"));
        return false;
    }
    const LastRace last = m->last_race;
    if (!last.known) {
        show_message(_("No race to restart yet"));
        return false;
    }
    if (last.series >= 0) {
        if (!ctx->series)
            return false;
        if (!series_event_running(*ctx->series, last.series, last.series_event, last.entered)) {
            show_message(_("The event's result is in the standings: the next starts from Points Series"));
            return false;
        }
        before_race(m, ctx);
        bool started = series_restart_event(ctx->series, ctx->sim, ctx->tracks, last.series, last.series_event,
                                            last.entered, last.record);
        menus_sync_track(m, *ctx);
        return started;
    }
    before_race(m, ctx);
    // Its own track, whatever the New Race page shows now.
    ctx->sim->settings.track_folder = last.track_folder;
    ctx->sim->settings.track_name = last.track_name;
    int lineup[SLOTS];
    std::copy(last.lineup, last.lineup + SLOTS, lineup);
    race_start(ctx->sim, last.trial ? nullptr : lineup, false, last.record, last.time_limit, last.laps, last.skill,
               last.seed);
    return true;
}

// The order of the tests decides: in a time trial the ridden lap is taken or nothing, even if a
// demo is also open.
bool analyse_race(Menus *m, MenuContext *ctx)
{
    const Sim *sim = ctx->sim;
    if (!sim)
        return false;
    // A time trial's lap just ridden against the ghost it raced; a demo
    // being played; else the race's own recording.
    if (sim->race.time_trial) {
        if (sim->demo.ridden_lap.empty()) {
            show_message(_("Lap analysis: finish a lap first\n"));
            return false;
        }
        analysis_open(m, sim->demo.ridden_lap, sim->demo.ridden_lap_ghost);
        return true;
    }
    if (sim->demo.in && !sim->demo.chosen.empty()) {
        analysis_open(m, sim->demo.chosen);
        return true;
    }
    if (!sim->demo.out) {
        show_message(_("Lap analysis needs the race recorded (Record Demo)\n"));
        return false;
    }
    const std::string &name = sim->demo.record_name;
    analysis_open(m, name.empty() ? DEFAULT_DEMO : name);
    return true;
}
