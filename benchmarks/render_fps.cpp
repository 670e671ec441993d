// render_fps: frames per second of the game's views with 40 riders on a
// track's starting gate, at 640 x 480 and 1280 x 720.
//
//   render_fps [--players N] [--size WxH] [--view rider|chase] [--shaders on|off] [--frames N] [TRACK...]
//
// Track folders name the tracks (Rabbit Hill when none). --size, --view and
// --shaders measure one case instead of every one (for profiling); --frames
// sets the frames counted per case (300).
//
// With --players N (1 to 4) every frame draws N views of the race, each of
// another rider with its HUD: side by side for two, in quarters for three
// and four, as a split screen would.
//
// Needs a display (run it under xvfb-run for the software renderer's
// figures).
#include "core/settings.h"
#include "core/view_draw.h"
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
#include "render/rider_looks.h"
#include "render/shaders.h"
#include "render/terrain_render.h"
#include "render/text.h"
#include "render/texture_gl.h"
#include "track/track.h"
#include "ui/config.h"

#include <array>
#include <chrono>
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
    double fps = 0, cpu_ms = 0; // frames a second; processor milliseconds a frame
};

Rate frames_per_second(Window *window, Sim *sim, ViewMode view, const Config &config, const GameSettings &settings,
                       int frames, int players)
{
    auto start = std::chrono::steady_clock::now();
    double cpu_start = process_seconds();
    for (int n = 0; n < frames; ++n) {
        const FrameInfo *frame = frame_begin(window);
        if (!frame)
            return Rate();
        clear_frame(false);
        int columns = players > 1 ? 2 : 1, rows = players > 2 ? 2 : 1;
        int w = frame->width / columns, h = frame->height / rows;
        for (int p = 0; p < players; ++p) {
            set_view_projection(p % columns * w, (rows - 1 - p / columns) * h, w, h, frame->width, frame->height, 90);
            sim->race.watched_slot = p * 7 % SLOTS; // riders spread over the gate
            draw_view(*sim, view, ViewCameras(), config, settings, p);
            hud_draw_rider(*sim, sim->race.watched_slot);
        }
        glFinish();
        frame_end(window);
    }
    Rate rate;
    rate.fps = frames / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rate.cpu_ms = (process_seconds() - cpu_start) * 1000 / frames;
    return rate;
}

} // namespace

int main(int argc, char **argv)
{
    // The tracks to draw: the command line's, else Rabbit Hill.
    int players = 1, frames = 300;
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
    printf("%d view%s a frame\n", players, players > 1 ? "s" : "");
    printf("%-12s %-10s %-8s %-6s %8s %7s   %s\n", "track", "size", "shaders", "view", "fps", "cpu ms", "drawn");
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
                for (ViewMode view : views) {
                    frames_per_second(window, &sim, view, config, settings, 10, players); // warm up, ground painted
                    Rate rate = frames_per_second(window, &sim, view, config, settings, frames, players);
                    printf("%-12s %4dx%-5d %-8s %-6s %8.1f %7.1f   ground %d, models %d triangles\n", folder.c_str(),
                           size[0], size[1], gl_caps.has_fragment_shader ? "on" : "off",
                           view == RIDER_VIEW ? "rider" : "chase", rate.fps, rate.cpu_ms, ground.triangles,
                           model_triangles_drawn);
                }
                looks_clear();
                sim_destroy(&sim);
                unload_track(&track);
                gl_window_destroy(window);
            }
        }
    printf("(40 riders on each track's gate: sky, painted ground, statues, riders, billboards, HUD;\n"
           " cpu ms: processor time of all the process's threads a frame)\n");
    return 0;
}
