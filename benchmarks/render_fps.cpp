// render_fps: frames per second of the game's views with 40 riders on a
// track's starting gate, at 640 x 480 and 1280 x 720.
//
//   render_fps [--players N] [--size WxH] [--view rider|chase] [--shaders on|off] [--frames N]
//              [--scale S|auto] [TRACK...]
//
// Track folders name the tracks (Rabbit Hill when none). --size, --view and
// --shaders measure one case instead of every one (for profiling); --frames
// sets the frames counted per case (300). --scale draws the 3-D scene at a
// render scale (0.5 to 1, or 50 to 100 per cent; 1 by default) or under
// Auto, which holds 60 frames a second as the game does (it is given three
// seconds to settle before the frames are counted).
//
// --screenshot FILE saves each case's last frame as a PNG (FILE gets the
// track and view before its extension).
//
// Each case prints the frames a second, the 1 % low (the frame time that
// 99 % of frames beat, as frames a second), the processor time a frame, the
// mean render scale, and the GL draws and calls a frame.
//
// With --players N (1 to 4) every frame draws N views of the race, each of
// another rider with its HUD: side by side for two, in quarters for three
// and four, as a split screen would.
//
// Needs a display (run it under xvfb-run for the software renderer's
// figures).
#include "core/settings.h"
#include "core/view_draw.h"
#include "files/image.h"
#include "files/texture.h"
#include "gl_window.h"
#include "physics/world.h"
#include "platform/window.h"
#include "race/race.h"
#include "render/frame.h"
#include "render/gl_caps.h"
#include "render/hud.h"
#include "render/model.h"
#include "render/projection.h"
#include "render/render_state.h"
#include "render/rider_looks.h"
#include "render/shaders.h"
#include "render/terrain_render.h"
#include "render/text.h"
#include "render/texture_gl.h"
#include "track/track.h"
#include "ui/config.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace
{

// Processor time of the whole process (the software renderer's threads
// included), in seconds: steadier than the clock on a shared machine.
double process_seconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

struct Rate {
    double fps = 0, cpu_ms = 0;  // frames a second; processor milliseconds a frame
    double low_fps = 0;          // the 99th percentile frame time, as frames a second
    double scale = 0;            // the mean render scale
    double draws = 0, calls = 0; // GL draws and calls a frame
};

double clock_now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The frame drawn (the back buffer, before its swap) as a PNG.
void save_frame(const std::string &file, const std::string &suffix, int width, int height)
{
    std::vector<uint8_t> pixels((size_t)width * height * 3), rows(pixels.size());
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    for (int y = 0; y < height; ++y) // GL reads bottom up
        std::copy(&pixels[(size_t)(height - 1 - y) * width * 3], &pixels[(size_t)(height - y) * width * 3],
                  &rows[(size_t)y * width * 3]);
    size_t dot = file.rfind('.');
    std::string name =
        dot == std::string::npos ? file + "-" + suffix : file.substr(0, dot) + "-" + suffix + file.substr(dot);
    if (write_rgb_png(name.c_str(), rows.data(), width, height))
        printf("saved %s\n", name.c_str());
}

// Draws `frames` frames of N views; `scale` 0 is Auto, which follows each
// frame's time. The last frame is saved as `shot` when that is not empty.
Rate frames_per_second(Window *window, RenderState *render, Sim *sim, ViewMode mode, const Config &config,
                       const GameSettings &settings, int frames, int players, float scale, const std::string &shot = "",
                       const std::string &suffix = "")
{
    std::vector<double> times;
    double start = clock_now(), last = start, scales = 0;
    double cpu_start = process_seconds();
    GlCallCounts counts_before = gl_counts;
    for (int n = 0; n < frames; ++n) {
        const FrameInfo *frame = frame_begin(window);
        if (!frame)
            return Rate();
        float frame_scale = scale > 0 ? scale : render->auto_scale.scale;
        // One scaled view covers the window, as in the game: no clearing.
        bool covered = players == 1 && frame_scale < 1;
        if (!covered)
            clear_frame(false);
        int columns = players > 1 ? 2 : 1, rows = players > 2 ? 2 : 1;
        int w = frame->width / columns, h = frame->height / rows;
        for (int p = 0; p < players; ++p) {
            // Riders spread over the gate.
            RenderView view = whole_window_view(frame->width, frame->height, 90, p * 7 % SLOTS, frame_scale);
            view.x = p % columns * w, view.y = (rows - 1 - p / columns) * h, view.width = w, view.height = h;
            view.screen_view = p;
            view.window_cleared = !covered;
            draw_view(render, *sim, mode, view, ViewCameras(), config, settings);
            hud_draw_rider(*sim, view.slot);
        }
        glFinish();
        if (!shot.empty() && n == frames - 1)
            save_frame(shot, suffix, frame->width, frame->height);
        frame_end(window);
        double now = clock_now();
        times.push_back(now - last);
        scales += render->last_scale;
        if (scale <= 0)
            auto_scale_frame(&render->auto_scale, now - last, now);
        last = now;
    }
    Rate rate;
    rate.fps = frames / (last - start);
    rate.cpu_ms = (process_seconds() - cpu_start) * 1000 / frames;
    std::sort(times.begin(), times.end());
    rate.low_fps = 1 / times[std::min(times.size() - 1, times.size() * 99 / 100)];
    rate.scale = scales / frames;
    rate.draws = (double)(gl_counts.draws - counts_before.draws) / frames;
    rate.calls = (double)(gl_counts.calls - counts_before.calls) / frames;
    return rate;
}

} // namespace

int main(int argc, char **argv)
{
    // The tracks to draw: the command line's, else Rabbit Hill.
    int players = 1, frames = 300;
    float scale = 1;        // 0: Auto
    std::string screenshot; // where each case's last frame goes (empty: nowhere)
    std::vector<std::array<int, 2>> sizes = {{640, 480}, {1280, 720}};
    std::vector<int> shader_cases = {1, 0};
    std::vector<ViewMode> views = {RIDER_VIEW, CHASE_VIEW};
    std::vector<std::string> folders;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i], value = i + 1 < argc ? argv[i + 1] : "";
        bool bad = false;
        if (arg == "--players") {
            players = atoi(value.c_str());
            bad = players < 1 || players > 4;
        } else if (arg == "--frames") {
            frames = atoi(value.c_str());
            bad = frames < 1;
        } else if (arg == "--size") {
            int w = 0, h = 0;
            bad = sscanf(value.c_str(), "%dx%d", &w, &h) != 2 || w < 64 || h < 64 || w > 8192 || h > 8192;
            sizes = {{w, h}};
        } else if (arg == "--view") {
            bad = value != "rider" && value != "chase";
            views = {value == "chase" ? CHASE_VIEW : RIDER_VIEW};
        } else if (arg == "--scale") {
            float v = (float)atof(value.c_str());
            scale = value == "auto" ? 0 : v > 1.0001f ? v / 100 : v;
            bad = value != "auto" && !(scale >= 0.5f && scale <= 1.0001f);
            scale = scale > 0 ? render_scale_snap(scale) : 0;
        } else if (arg == "--screenshot") {
            screenshot = value;
            bad = value.empty();
        } else if (arg == "--shaders") {
            bad = value != "on" && value != "off";
            shader_cases = {value == "on" ? 1 : 0};
        } else if (arg.compare(0, 2, "--") == 0) {
            fprintf(stderr, "render_fps: unknown option %s\n", arg.c_str());
            return 2;
        } else {
            folders.push_back(arg);
            continue;
        }
        if (bad) {
            fprintf(stderr, "render_fps: bad value '%s' for %s\n", value.c_str(), arg.c_str());
            return 2;
        }
        ++i;
    }
    if (folders.empty())
        folders.push_back("rabbithill");
    if (!getenv("RV_HOME"))
        setenv("RV_HOME", GAME_DIR, 1);
    std::string home = "/tmp/render_fps_home";
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    GameSettings settings;
    if (getenv("RV_DETAIL"))
        settings.terrain_detail = (float)atof(getenv("RV_DETAIL"));
    printf("%d view%s a frame, render scale %s\n", players, players > 1 ? "s" : "",
           scale > 0 ? std::to_string((int)std::lround(scale * 100)).append(" %").c_str() : "Auto");
    printf("%-12s %-10s %-7s %-6s %7s %7s %7s %6s %6s %6s   %s\n", "track", "size", "shaders", "view", "fps", "1% low",
           "cpu ms", "scale", "draws", "calls", "drawn");
    for (const std::string &folder : folders)
        for (const auto &size : sizes) {
            for (int shaders : shader_cases) {
                Config config;
                config_defaults(&config);
                config.use_shader.index = shaders;
                // Each window has its own context: nothing cached survives it.
                Window *window = open_gl_test_window("render_fps", size[0], size[1]);
                if (!window) {
                    fprintf(stderr, "render_fps: can't open a window (is there a display?)\n");
                    return 1;
                }
                renderer_start(config, settings, nullptr);
                Track track;
                Sim sim;
                sim_create(&sim, &track);
                sim.settings.track_folder = folder;
                int lineup[SLOTS];
                for (int &value : lineup)
                    value = LINEUP_ROBOT;
                if (!race_start(&sim, lineup, false, false, 0, 3, 0, 1)) {
                    fprintf(stderr, "render_fps: can't start a race on %s\n", folder.c_str());
                    return 1;
                }
                for (int n = 0; n < 128; ++n)
                    sim_tick(&sim);
                RenderState render;
                for (ViewMode view : views) {
                    // Warm up, the ground painted; Auto settles from full size.
                    auto_scale_start(&render.auto_scale, 60);
                    frames_per_second(window, &render, &sim, view, config, settings, 10, players, scale);
                    for (double began = clock_now(); scale <= 0 && clock_now() - began < 3;)
                        frames_per_second(window, &render, &sim, view, config, settings, 10, players, scale);
                    Rate rate = frames_per_second(window, &render, &sim, view, config, settings, frames, players, scale,
                                                  screenshot, folder + "-" + (view == RIDER_VIEW ? "rider" : "chase"));
                    printf("%-12s %4dx%-5d %-7s %-6s %7.1f %7.1f %7.1f %6.2f %6.0f %6.0f   ground %d, models %d "
                           "triangles\n",
                           folder.c_str(), size[0], size[1], gl_caps.has_fragment_shader ? "on" : "off",
                           view == RIDER_VIEW ? "rider" : "chase", rate.fps, rate.low_fps, rate.cpu_ms, rate.scale,
                           rate.draws, rate.calls, ground.triangles, model_triangles_drawn);
                }
                render_state_free(&render);
                looks_clear();
                sim_destroy(&sim);
                unload_track(&track);
                gl_window_destroy(window);
            }
        }
    printf("(40 riders on each track's gate: sky, painted ground, statues, riders, billboards, HUD;\n"
           " 1%% low: the 99th percentile frame time as fps; cpu ms: processor time of all the process's\n"
           " threads a frame; scale: the mean render scale; draws and calls: GL calls a frame)\n");
    return 0;
}
