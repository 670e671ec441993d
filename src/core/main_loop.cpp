// Frame pacing, input routing and the outline of the main loop: poll,
// step, draw, pace.
#include "core/main_loop.h"

#include "core/frame_scene.h"
#include "core/settings.h"
#include "core/split_views.h"
#include "core/view_draw.h"
#include "net/client.h"
#include "physics/aids.h"
#include "physics/rider.h"
#include "physics/world.h"
#include "platform/audio_device.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/keys.h"
#include "platform/language.h"
#include "platform/log.h"
#include "platform/messages.h"
#include "platform/tick_math.h"
#include "platform/window.h"
#include "race/race.h"
#include "render/gl_caps.h"
#include "render/render_state.h"
#include "render/terrain_render.h"
#include "robots/pilot.h"
#include "sound/audio_out.h"
#include "sound/effect_sounds.h"
#include "sound/engine_sounds.h"
#include "sound/sound_output.h"
#include "track/track.h"
#include "track/track_list.h"
#include "ui/config.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace
{

// The start of a run: the menus set up over the loop's own state.
void loop_begin(LoopState *state, const LoopParts &p)
{
    control_map_init(&state->controls);
    state->menu_context = p.menus;
    state->track = p.sim->track;
    state->editor_allowed = p.settings->editor;
    state->render_stats.shown = p.settings->draw_render_stats != 0;
    state->sound_device = config_sound_device(*p.config); // what the output opened with
    if (MenuContext *m = p.menus) {
        menus_init(&state->menus, *m, p.client->server.empty());
        state->menus.keys = m->keys;
        m->cameras = &state->cameras;
        m->render_stats = &state->render_stats;
        m->min_frame_time = &state->min_frame_time;
        m->max_frame_time = &state->max_frame_time;
    }
    zeph_log("Entering the main loop\n");
    state->last_frame_time = clock_seconds();
}

// The view the frame shows: the title without a track, the rider or chase
// view over the player's own rider, the free camera with no rider to
// watch. A new race places the free camera behind the watched rider, not
// at the world's origin under the ground.
void fix_view(LoopState *s, const Sim &sim)
{
    const RaceState &race = sim.race;
    const Rider *watched = race.slots[race.watched_slot].rider;
    bool empty_track = sim_track(sim).folder.empty();
    if (!empty_track && s->view == TITLE_VIEW)
        s->view = RIDER_VIEW;
    if (own_watched(race) && s->view != RIDER_VIEW && s->view != CHASE_VIEW && s->view != EDITOR_VIEW)
        s->view = RIDER_VIEW;
    if (race.tick < s->last_race_tick || s->last_race_tick < 0)
        free_camera_place(&s->cameras, sim, watched);
    s->last_race_tick = race.tick;
    if (!watched)
        s->view = FREE_VIEW;
    if (empty_track)
        s->view = TITLE_VIEW;
}

// The race heard from the view's camera: silent while paused, in the
// editor or with nothing to watch; with the menus open, silent over the
// player's own (stopped) race and quieter over anyone else's. The master
// volume and each kind's own; the menus' clicks at the menus' volume. A
// device chosen in the menus is taken up here.
void sounds_frame(LoopState *s, const LoopParts &p)
{
    const Sim &sim = *p.sim;
    const Config &c = *p.config;
    SceneCamera camera;
    bool heard =
        view_scene_camera(sim, s->view, sim.race.watched_slot, s->cameras, camera_settings(c, *p.settings), &camera);
    float factor = heard && !s->paused && s->view != EDITOR_VIEW ? 1.0f : 0.0f;
    if (s->menus.page != PAGE_CLOSED)
        factor *= own_watched(sim.race) ? 0.0f : 0.25f;
    float right[3] = {camera.orientation[0], camera.orientation[3], camera.orientation[6]};
    float master = (float)c.volume.value * 0.1f;
    SplitListeners ears = split_listeners(s, p, heard ? &camera : nullptr);
    engine_sounds_frame(p.sounds, sim, ears.positions, ears.rights, ears.sides, ears.count,
                        factor * master * (float)c.engine_volume.value * 0.1f, clock_seconds());
    if (p.effects) {
        EffectVolumes volumes;
        volumes.effects = factor * master * (float)c.effects_volume.value * 0.1f;
        volumes.ambience = factor * master * (float)c.ambience_volume.value * 0.1f;
        volumes.menus = master * (float)c.menu_volume.value * 0.1f;
        effect_sounds_listeners(p.effects, ears.positions, ears.rights, ears.sides, ears.count);
        effect_sounds_frame(p.effects, sim, heard ? camera.position : nullptr, right, s->view == RIDER_VIEW, volumes);
    }
    // While the sound setup page is open, its device list keeps up with
    // devices plugged in and out (looked at every two seconds).
    double now = clock_seconds();
    if (s->menus.page == PAGE_GRAPHICS && p.settings->sound && now - s->devices_looked_at > 2) {
        s->devices_looked_at = now;
        if (config_follow_sound_devices(p.config, audio_device_names()))
            zeph_log("Sound devices changed: %zu listed\n", p.config->sound_device.names.size() - 1);
    }
    std::string device = config_sound_device(c);
    if (device != s->sound_device) {
        s->sound_device = device;
        sound_choose_device(device);
    }
}

// The picture over the 3-D view: the HUD, the status lines, the pause and
// warm-up notices and the menus.
void draw_overlays(LoopState *s, const LoopParts &p, const FrameInfo &frame, bool editing)
{
    const Sim &sim = *p.sim;
    const GameSettings &settings = *p.settings;
    if ((s->view == RIDER_VIEW || s->view == CHASE_VIEW) && settings.show_hud && s->split.count < 2)
        hud_draw_rider(sim, sim.race.watched_slot, hud_parts(*p.config));
    // In every view, the editor's too (beside its panel): what the game
    // says is seen there.
    if (settings.show_hud) {
        StatusInfo info = status_info(sim, s->view, &s->rate, &s->render_stats, *p.config, *p.client);
        info.render_scale = p.render->last_scale;
        info.auto_scale = config_render_scale(*p.config) <= 0;
        if (editing) {
            info.left = editor_panel_width(frame.height) / (float)std::max(frame.width, 1) + 0.01f;
            info.board.clear();
        }
        hud_draw_status(info);
    }
    if (s->paused && settings.show_pause)
        draw_screen_text(_("Paused"), 0);
    if (own_watched(sim.race) && net_connected(*p.client) && !has_start_slot(sim.network))
        draw_screen_text(_("Warmup mode - collisions disabled"), 1);
    if (s->menu_context && s->menus.page != PAGE_CLOSED)
        menu_draw(&s->menus, s->menu_context, frame.width, frame.height);
}

// Draws one frame; false when the window has gone.
bool draw_frame(LoopState *s, const LoopParts &p)
{
    const FrameInfo *frame = frame_begin(p.window);
    if (!frame)
        return true;
    // The V-Sync row takes effect at the next swap.
    int interval = config_swap_interval(*p.config);
    if (interval != s->swap_interval) {
        s->swap_interval = interval;
        int set = window_set_vsync(p.window, interval);
        zeph_log("V-sync: %s\n", set < 0 ? "adaptive" : set > 0 ? "on" : "off");
    }
    Config &config = *p.config;
    GameSettings &settings = *p.settings;
    // A window resized by hand keeps its size, in the units it is
    // configured in.
    if (config.video_mode.index == VIDEO_WINDOWED) {
        config.xres = frame->logical_width;
        config.yres = frame->logical_height;
    }
    bool editing = s->view == EDITOR_VIEW && editor_is_open(s->editor, p.sim->track);
    draw_frame_scene(s, p, frame->width, frame->height, editing);
    draw_overlays(s, p, *frame, editing);
    if (settings.record_video && !s->paused && s->view != TITLE_VIEW &&
        !write_video_frame(frame->width, frame->height)) {
        zeph_log("Video capture stopped: standard output no longer takes frames\n");
        settings.record_video = false;
    }
    if (s->screenshot_requested) {
        take_screenshot(&s->screenshot_number, frame->width, frame->height);
        s->screenshot_requested = false;
    }
    if (settings.glfinish)
        finish_frame();
    return frame_end(p.window) == 1;
}

// Waits until the frame is due and moves the target time on by the game
// time it covers; returns the clock time now.
double pace_frame(LoopState *s, const LoopParts &p)
{
    double now = clock_seconds(), step;
    // The frame cap holds a frame back until its time (the game time it
    // covers is still the time that passed).
    int refresh = p.window && p.config->frame_cap.index == FRAME_CAP_DISPLAY_RATE ? window_refresh_rate(p.window) : 60;
    int cap = p.window ? config_frame_cap(*p.config, refresh) : 0;
    for (;;) {
        step = frame_step(now - s->last_frame_time, p.settings->lock_fps, p.settings->warp);
        double early = cap > 0 && !p.settings->warp ? 1.0 / cap - (now - s->last_frame_time) : 0;
        if (step > 0 && early <= 0)
            break;
        sleep_until(0, (int)(std::max(-step, early) * 1e6));
        double woke = clock_seconds();
        s->slept += woke - now;
        now = woke;
    }
    // Game time keeps in step with the server's clock: faster while behind
    // (up to four times at the gate), slower while ahead.
    const NetClient &client = *p.client;
    const RaceState &race = p.sim->race;
    if (net_connected(client) && client.server_tick > 0) {
        double lag = (client.server_tick - race.tick - 1) * TICK_SECONDS;
        step *= network_time_scale(lag, race.tick < race.start_tick);
    }
    double elapsed = now - s->last_frame_time;
    s->min_frame_time = std::min(s->min_frame_time, elapsed);
    s->max_frame_time = std::max(s->max_frame_time, elapsed);
    s->target_time += step;
    message_log_advance(step, false);
    s->last_frame_time = now;
    return now;
}

// What the step's controls do: the player's rider rides with them, or they
// move the camera watching someone else. Nothing reaches a rider or a
// camera under the menus, in the editor or on the title.
void apply_controls(LoopState *s, const LoopParts &p, bool menu_open)
{
    Sim *sim = p.sim;
    const RaceState &race = sim->race;
    Rider *watched = race.slots[race.watched_slot].rider;
    bool own = own_watched(race);
    if (menu_open || s->view == EDITOR_VIEW || s->view == TITLE_VIEW)
        return;
    if (own && p.settings->autopilot) {
        // A testing aid: the pilot rides the player's bike.
        if (!sim->controllers[race.watched_slot].drive)
            pilot_take(sim, race.watched_slot);
    } else if (own) {
        if (race.time_trial && s->controls.values[CONTROL_BACK_UP] > 0.5f && config_yes(p.config->time_trial_abort))
            time_trial_reset(sim);
        if (Rider *own_rider = race.slots[race.watched_slot].rider)
            sim_set_input(sim, race.watched_slot, controls_input(&s->controls, *p.config, *own_rider));
        split_step(&s->split, *p.config, sim);
    } else if (s->view == CHASE_VIEW) {
        orbit_camera_step(&s->cameras, camera_controls(s->controls));
    } else if (s->view == FREE_VIEW) {
        free_camera_step(&s->cameras, camera_controls(s->controls), sim_track(*sim).terrain, watched);
    }
}

// One simulation step of the frame.
void loop_step(LoopState *s, const LoopParts &p)
{
    Sim *sim = p.sim;
    NetClient *client = p.client;
    const RaceState &race = sim->race;
    if (s->menu_context && s->menus.capturing)
        capture_axes_step(&s->menus, s->menu_context);
    bool menu_open = s->menus.page != PAGE_CLOSED;
    bool own = own_watched(race);
    // The player's race stands still while its rider is in the menus;
    // connected, it goes on under the menus with the player's controls let go.
    if (menu_open && own && !net_connected(*client))
        return;
    if (menu_open && own && !p.settings->autopilot)
        sim_set_input(sim, race.watched_slot, RiderInput());
    if (menu_open)
        split_release(&s->split, sim);
    if (s->view == EDITOR_VIEW && editor_is_open(s->editor, sim->track) && !menu_open)
        editor_step(&s->editor);
    // The race is held while the track is edited.
    if (s->view == EDITOR_VIEW && !net_connected(*client))
        return;
    apply_controls(s, p, menu_open);
    if (s->demo_seconds) {
        sim_skip_demo(sim, (float)s->demo_seconds, p.settings->accurate_skip);
        s->demo_seconds = 0;
    }
    s->connected = net_connected(*client);
    if (s->connected)
        s->paused = false;
    net_poll(client, sim, *p.tracks, message_log.clock);
    bool tick = s->view != TITLE_VIEW && !sim_track(*sim).folder.empty() && (!s->paused || s->step_requested) &&
                (!s->connected || client->server_tick > 0);
    s->step_requested = false;
    if (!tick)
        return;
    sim_tick(sim);
    if (p.effects)
        effect_sounds_tick(p.effects, *sim);
    audio_after_tick();
    if (p.window) {
        Rumble shake = own_rider_rumble(&s->rumble, race, (float)p.config->rumble.value);
        if (shake.milliseconds > 0)
            input_rumble(p.window, player_pads(*p.config), shake.low, shake.high, shake.milliseconds);
        split_rumble(&s->split, p.window, race, (float)p.config->rumble.value);
    }
    // With --debug, the player's speed once a second: what a tester (or a
    // test) reads to see the bike ride.
    const RiderSlot &ws = race.slots[race.watched_slot];
    if (p.settings->debug >= 1 && is_own_slot(ws) && race.tick % TICKS_PER_SECOND == 0)
        zeph_log("Tick %d (gate drop at %d): player at %.1f mph\n", race.tick, race.start_tick,
                 frame_speed(ws.rider) / 1.4666667f);
}

// After the frame's steps: warp mode's next race, what the network client
// is told of the menus, and the message lines' retiring.
void loop_end_frame(LoopState *s, const LoopParts &p)
{
    Sim *sim = p.sim;
    const RaceState &race = sim->race;
    const Config &config = *p.config;
    // Warp mode races back to back: when the leader has ridden the race's
    // laps, the next race starts with the line-up rotated.
    if (p.settings->warp && s->view != TITLE_VIEW && race.race_laps > 0 && race_leader_laps(*sim) >= race.race_laps) {
        rotate_lineup(p.lineup, SLOTS);
        race_start(sim, p.lineup, false, config_yes(config.record), (int)config.minutes.value * 60 * TICKS_PER_SECOND,
                   (int)config.laps.value, config.skill.index, (unsigned)race.tick);
    }
    if (s->menu_context)
        menus_poll_servers(&s->menus, s->menu_context, clock_seconds());
    if (p.client)
        p.client->description_menu_open =
            s->menu_context && (s->menus.page == PAGE_BIKE_SETUP || s->menus.page == PAGE_CHOOSER);
    message_log_advance(0, s->view != TITLE_VIEW);
}

} // namespace

double frame_step(double elapsed, float lock_fps, bool warp)
{
    if (lock_fps > 0)
        return elapsed < 1.0 / lock_fps ? -(1.0 / lock_fps - elapsed) : 1.0 / lock_fps;
    if (warp)
        return 100 * TICK_SECONDS;
    if (elapsed < TICK_SECONDS)
        return -(TICK_SECONDS - elapsed);
    return std::min(elapsed, 0.125);
}

void rotate_lineup(int *lineup, int slots)
{
    std::rotate(lineup, lineup + slots - 1, lineup + slots);
}

void main_loop_run(const LoopParts &parts)
{
    // A caller without a renderer's record of its own lends the loop one.
    RenderState own_render;
    LoopParts p = parts;
    if (!p.render)
        p.render = &own_render;
    LoopState state;
    loop_begin(&state, p);
    while (!state.quit) {
        double began = clock_seconds();
        state.slept = 0;
        state.menus.page_changed = false;
        pads_follow(p.window, p.config, &state.pad_generation);
        fix_view(&state, *p.sim);
        split_follow(&state.split, p.window, *p.config, p.sim->race);
        state.split.stacked = p.config->split_layout.index == SPLIT_STACKED;
        follow_pointer(&state);
        terrain_update();
        sounds_frame(&state, p);
        if (!draw_frame(&state, p))
            break;
        double now = pace_frame(&state, p);
        run_frame_steps(
            &state, *p.config, now,
            [&](double moment, InputEvent *e) {
                int s = (int)moment, us = (int)((moment - s) * 1e6);
                return event_next_until(p.window, s, us, e) != 0;
            },
            [&]() { loop_step(&state, p); });
        loop_end_frame(&state, p);
        follow_frame_scale(&state, p, began);
    }
    split_close(&state.split);
    if (p.render == &own_render)
        render_state_free(&own_render);
}
