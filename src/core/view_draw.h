// What a frame of the game shows, from the configuration: the 3-D view of
// a view mode, the HUD's parts and the status overlay.
#pragma once

#include "render/frame.h"
#include "render/hud.h"
#include "render/view_camera.h"

struct Config;
struct GameSettings;
struct NetClient;
struct Sim;
struct Window;

// The frame rate over the latest half second.
struct FrameRate {
    int fps = 0, frames = 0;
    double since = 0;
};

// The renderer set up for the configuration and the command line (see
// render_start). Needs a current GL context.
GlOffer renderer_start(const Config &config, const GameSettings &settings, void (*loading_screen)(const char *text));

// The cameras' set-up from the configuration and the command line.
CameraSettings camera_settings(const Config &config, const GameSettings &settings);

// Draws the 3-D view of a view mode (nothing for the title) in a view of
// the window, following its rider, at its render scale; leaves the view's
// viewport and projection set for the HUD over it. False when the mode has
// nothing to show there (no rider to follow, the title, the editor).
struct RenderState;
struct RenderView;
bool draw_view(RenderState *render, const Sim &sim, ViewMode mode, const RenderView &view, const ViewCameras &cameras,
               const Config &config, const GameSettings &settings);

// The render scale of this frame's views: the Render Scale row's, or under
// Auto the scale that holds the frame rate.
float frame_render_scale(const RenderState &render, const Config &config);

// Under Auto, moves the scale on from the time the last frame took (its
// work, the waits for its time left out) at clock time `now`, for frames
// due `hz` times a second.
void follow_frame_time(RenderState *render, const Config &config, int hz, double frame_seconds, double now);

// The parts of the rider's HUD the settings show, at their scale.
HudParts hud_parts(const Config &config);

// What the status overlay shows this frame in a view mode (counts the frame
// for the rate).
StatusInfo status_info(const Sim &sim, ViewMode view, FrameRate *rate, RenderStats *render_stats, const Config &config,
                       const NetClient &client);
