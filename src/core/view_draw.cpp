// Drawing one frame of the game: the 3-D views, the text over them,
// screenshots and raw video frames.
#include "core/view_draw.h"

#include "core/settings.h"
#include "files/file_index.h"
#include "files/image.h"
#include "files/texture.h"
#include "net/client.h"
#include "physics/rider.h"
#include "platform/clock.h"
#include "platform/language.h"
#include "platform/log.h"
#include "platform/messages.h"
#include "platform/window.h"
#include "race/race.h"
#include "render/billboards.h"
#include "render/camera.h"
#include "render/gl_caps.h"
#include "render/gl_renderer.h"
#include "render/hud.h"
#include "render/lens_flares.h"
#include "render/model.h"
#include "render/projection.h"
#include "render/render_state.h"
#include "render/rider_bones.h"
#include "render/rider_draw.h"
#include "render/rider_looks.h"
#include "render/scene.h"
#include "render/shaders.h"
#include "render/sky.h"
#include "render/statues.h"
#include "render/terrain_render.h"
#include "render/text.h"
#include "render/texture_gl.h"
#include "track/track.h"
#include "track/track_settings.h"
#include "ui/config.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

// The parts of the rider's HUD the settings show.
HudParts hud_parts(const Config &c)
{
    HudParts parts;
    parts.tachometer = config_yes(c.hud_tachometer);
    parts.pitboard = config_yes(c.hud_pitboard);
    parts.map = config_yes(c.hud_map);
    parts.lean_indicator = config_yes(c.lean_indicator);
    parts.scale = config_hud_scale(c);
    parts.colour_safe = config_colour_safe(c);
    return parts;
}

// What the status overlay shows this frame.
StatusInfo status_info(const Sim &sim, ViewMode view, FrameRate *rate, RenderStats *render_stats, const Config &config,
                       const NetClient &client)
{
    // The frame is counted on each call, even when the rate is not shown, so call this once per
    // frame.
    const RaceState &race = sim.race;
    StatusInfo info;
    double now = clock_seconds();
    ++rate->frames;
    // The rate is worked out afresh once half a second has gone by: 31 frames in 0.52 s make 59.6,
    // shown as 60. Until then rate->fps keeps the last figure.
    if (now - rate->since >= 0.5) {
        rate->fps = (int)std::lround(rate->frames / (now - rate->since));
        rate->frames = 0;
        rate->since = now;
    }
    if (config.draw_fps || config_yes(config.hud_frame_rate))
        info.fps = rate->fps;
    // Held at 0 before the start: at tick 90 with the start at tick 100 the clock shows 0, not
    // -10.
    if (config.draw_time && view != TITLE_VIEW)
        info.race_ticks = std::max(0, race.tick - race.start_tick);
    if (config.draw_ping && net_connected(client)) {
        info.ping_ms = net_ping_ms(client, sim, race.watched_slot);
        info.offset_ms = net_offset_ms(client, sim);
    }
    info.render_stats = render_stats;
    info.text_scale = config_hud_scale(config);
    // The age counts down to 0, so the line of the greatest age is pushed first. The setting is
    // tested in the loop's condition, so with messages off nothing is added.
    for (int age = message_log.visible - 1; age >= 0 && config_yes(config.hud_messages); --age)
        info.messages.push_back(message_log_line(age));
    // The board stays empty under the title, and the two additions below are made only to a board
    // that has lines, so they vanish with it.
    if (view != TITLE_VIEW)
        info.board = results_board(sim);
    // The results of a recorded race can be looked into lap by lap.
    if (!info.board.empty() && (sim.demo.out || sim.demo.in) && !sim.race.time_trial)
        info.board.push_back({_("F6: lap analysis"), false, false});
    // Under a server race's results: the server's best laps of the track.
    if (!info.board.empty() && net_connected(client) && client.records_known && !client.records.laps.empty() &&
        client.records.track == sim_track(sim).folder) {
        // An empty line sets the records apart from the results. They appear only when they belong
        // to the track being ridden, and at most three laps are listed, numbered from 1.
        info.board.push_back({"", false, false});
        info.board.push_back({_("Lap Records"), false, false});
        for (size_t i = 0; i < client.records.laps.size() && i < 3; ++i)
            info.board.push_back(
                {std::to_string(i + 1) + ". " + lap_record_line(client.records.laps[i]), false, false});
    }
    return info;
}

// The chase centre comes from the game settings, the rest from the configuration. draw_view and
// split_listeners both build their cameras from this, so what is seen and what is heard agree on
// the set-up.
CameraSettings camera_settings(const Config &config, const GameSettings &settings)
{
    CameraSettings c;
    std::copy(settings.chase_center, settings.chase_center + 3, c.chase_center);
    c.rigid_chase = config_yes(config.rigid_camera);
    c.first_person_height = (float)config.first_person_height.value;
    c.first_person_angle = (float)config.first_person_angle.value;
    return c;
}

// The 3-D view of the frame: from the rider's eyes, the chase camera or
// the free camera.
bool draw_view(RenderState *render, const Sim &sim, ViewMode mode, const RenderView &view, const ViewCameras &cameras,
               const Config &config, const GameSettings &settings)
{
    const RaceState &race = sim.race;
    int slot = view.slot;
    // A slot out of range, or one without a rider, gives null; the rider's view then has nothing
    // to show.
    const Rider *watched = slot >= 0 && slot < SLOTS ? race.slots[slot].rider : nullptr;
    SceneOptions options;
    options.billboard_lookahead = config.billboard_optimize_lookahead;
    options.lens_flares = config_yes(config.lens_flare);
    options.model_detail = (float)config.model_detail.value;
    options.lod_scale = settings.lod_scale;
    options.lod_bias = settings.lod_bias;
    options.ghost_fade_distance = (float)config.ghost_fade_distance.value;
    options.fugly = settings.fugly;
    options.line_table = settings.debug >= 2;
    options.screen_view = view.screen_view;
    // Hiding the rider picks the first-person mode without the body.
    options.viewing_mode = config_yes(config.hide_rider) ? DRAW_FIRST_PERSON : DRAW_FIRST_PERSON_BODY;
    CameraSettings camera = camera_settings(config, settings);
    SceneCamera eye;
    // At most one of these two is true, since each asks for a different mode. `eye` is filled only
    // when view_scene_camera succeeds, and it is read only in that case.
    bool rider = mode == RIDER_VIEW && watched;
    bool other = (mode == CHASE_VIEW || mode == FREE_VIEW) && view_scene_camera(sim, mode, slot, cameras, camera, &eye);
    // Leaving before scene_begin keeps begin and end paired, and leaves the caller's projection as
    // it was.
    if (!rider && !other)
        return false;
    // The scale that scene_begin returns is the one to use from here on: scene_end must get the
    // same value, and last_scale records it.
    float scale = scene_begin(&render->scene_target, view);
    render->last_scale = scale;
    if (rider)
        draw_first_person_view(render, sim, watched->bodies[RIDER_TORSO], slot, camera.first_person_height,
                               camera.first_person_angle, options);
    else
        draw_scene(render, sim, eye, -1, options);
    scene_end(&render->scene_target, view, scale);
    return true;
}

// A configured scale above 0 wins; 0 or less means Auto, which reads the scale that
// follow_frame_time keeps up to date.
float frame_render_scale(const RenderState &render, const Config &config)
{
    float fixed = config_render_scale(config);
    return fixed > 0 ? fixed : render.auto_scale.scale;
}

void follow_frame_time(RenderState *render, const Config &config, int hz, double frame_seconds, double now)
{
    // With a fixed scale the automatic one is left untouched, so it resumes from its old value
    // when Auto is chosen again.
    if (config_render_scale(config) > 0)
        return;
    // The target is the seconds a frame may take: 60 Hz gives about 0.0167 s. A rate of 0 or less
    // counts as 1 Hz, which avoids dividing by zero. Target and cap are set before
    // auto_scale_frame, which works from them.
    render->auto_scale.target = 1.0 / std::max(hz, 1);
    // V-sync holds every frame to the display's refresh.
    render->auto_scale.capped = config_swap_interval(config) != 0;
    auto_scale_frame(&render->auto_scale, frame_seconds, now);
}

// The renderer set up from the configuration and the command line.
GlOffer renderer_start(const Config &config, const GameSettings &settings, void (*loading_screen)(const char *text))
{
    // The setup gathers configuration and game settings for render_start. Note that
    // no_vertex_arrays is a switch for off, so it is inverted on the way in.
    RendererSetup setup;
    setup.use_fbo = config_yes(config.use_fbo);
    setup.use_shaders = config_yes(config.use_shader);
    setup.ground_mipmaps = config_yes(config.ground_mipmaps);
    setup.fugly = settings.fugly;
    setup.vertex_arrays = !settings.no_vertex_arrays;
    setup.model_texture_detail = settings.model_texture_detail;
    setup.lod_scale = settings.lod_scale;
    setup.lod_bias = settings.lod_bias;
    setup.terrain_detail = settings.terrain_detail;
    setup.ground_texture_dim = settings.ground_texture_dim;
    setup.ground_texture_detail = settings.ground_texture_detail;
    setup.debug = settings.debug;
    // These two go to the shared track settings, not into the renderer's setup, so they reach
    // beyond this call.
    track_settings.verbose = settings.debug;
    track_settings.editor = settings.editor;
    return render_start(setup, loading_screen);
}
