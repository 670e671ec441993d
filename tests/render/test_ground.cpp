// The ground's painted textures and the whole scene: windows around the
// camera, painting through a frame buffer or the back buffer, and the three
// views of the default track with their screenshots.
#include "core/main_loop.h"
#include "core/settings.h"
#include "core/split_views.h"
#include "core/view_draw.h"
#include "editor/editor.h"
#include "files/image.h"
#include "files/texture.h"
#include "gl_window_test.h"
#include "physics/aids.h"
#include "physics/rider.h"
#include "physics/world.h"
#include "platform/messages.h"
#include "platform/window.h"
#include "race/lines.h"
#include "race/race.h"
#include "race/telemetry.h"
#include "render/frustum.h"
#include "render/gl_caps.h"
#include "render/gl_renderer.h"
#include "render/ground_textures.h"
#include "render/hud.h"
#include "render/model.h"
#include "render/projection.h"
#include "render/render_state.h"
#include "render/rider_looks.h"
#include "render/scene.h"
#include "render/solid_texture.h"
#include "render/terrain_render.h"
#include "render/text.h"
#include "render/texture_gl.h"
#include "robots/pilot.h"
#include "robots/robot.h"
#include "test_folders.h"
#include "track/track.h"
#include "track/track_fixture.h"
#include "ui/config.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

TEST(GroundWindows, StartOneBlockBeforeTheCameraClampedToTheGrid)
{
    Terrain t;
    t.tiles_per_side = 256;
    struct Case {
        int level, camera_tile, start;
    } cases[] = {{0, 100, 99}, {1, 100, 49}, {1, 0, 0}, {1, 255, 124}, {3, 40, 4}, {5, 200, 4}, {5, 20, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(ground_window_start(t, c.level, c.camera_tile), c.start) << c.level << " " << c.camera_tile;
    t.tiles_per_side = 8; // fewer blocks than a window: it starts at 0
    EXPECT_EQ(ground_window_start(t, 2, 7), 0);
}

TEST(GroundWindows, NodesTakeTheFinestReadyTextureThatCoversThem)
{
    Terrain t = memory_terrain(8, 3, [](int, int) { return 0.0f; });
    GroundTextures g;
    g.finest = 1;
    g.coarse_tiles = 64;
    g.coarse_blocks = 4;
    g.coarse.resize(16);
    for (size_t k = 0; k < g.coarse.size(); ++k)
        g.coarse[k].texture = 1000 + (unsigned)k;
    for (int level = 0; level < GROUND_WINDOW_LEVELS; ++level)
        for (int k = 0; k < 16; ++k)
            g.views[0].windows[level][k].texture = (unsigned)(level * 100 + k);
    // Camera over tile (100, 30): x = 100 * 6 + 1 ft.
    ground_windows_update(&g, t, 601, 181, false);
    GroundChoice choice = ground_texture_for(g, 100, 30, 1);
    EXPECT_GE(choice.texture, 1000u) << "nothing painted yet: the coarse texture";
    EXPECT_EQ(choice.span, 128);
    for (int level = 0; level < GROUND_WINDOW_LEVELS; ++level)
        for (GroundSlot &slot : g.views[0].windows[level])
            slot.ready = true;
    struct Case {
        int tile_x, tile_z, tiles;
        int level; // -1: coarse
    } cases[] = {
        {100, 30, 1, 1},  // under the camera: the finest level in use
        {100, 30, 2, 1},  // a node of two tiles still fits a level-1 block
        {96, 28, 4, 2},   // four tiles need level 2
        {106, 30, 1, 2},  // beyond level 1's window of 8 tiles
        {200, 30, 1, -1}, // far away: only the coarse texture
        {64, 0, 64, -1},  // too big for any window
    };
    for (const Case &c : cases) {
        choice = ground_texture_for(g, c.tile_x, c.tile_z, c.tiles);
        if (c.level < 0) {
            EXPECT_GE(choice.texture, 1000u) << c.tile_x;
            EXPECT_EQ(choice.span, 128) << c.tile_x;
        } else {
            EXPECT_EQ((int)choice.texture / 100, c.level) << c.tile_x;
            EXPECT_EQ(choice.span, 2 << c.level) << c.tile_x;
            EXPECT_EQ(choice.origin_i, (c.tile_x >> c.level) << (c.level + 1)) << c.tile_x;
        }
    }
    // The camera moves one level-1 block on: the slot that wrapped round is
    // repainted, the others keep their pictures.
    ground_windows_update(&g, t, 601 + 12, 181, false);
    int not_ready = 0;
    for (const GroundSlot &slot : g.views[0].windows[1])
        not_ready += !slot.ready;
    EXPECT_EQ(not_ready, 4);

    // A second view far away keeps windows of its own: moving it repaints
    // none of the first view's, and a decal marks both.
    for (GroundSlot &slot : g.views[0].windows[1])
        slot.ready = true;
    g.views[1].made = true; // its textures stand made (no GL here)
    for (int level = 0; level < GROUND_WINDOW_LEVELS; ++level)
        for (int k = 0; k < 16; ++k)
            g.views[1].windows[level][k].texture = (unsigned)(level * 100 + k);
    ground_select_view(&g, 1);
    ground_windows_update(&g, t, 1201, 601, false);
    for (int level = 0; level < GROUND_WINDOW_LEVELS; ++level)
        for (GroundSlot &slot : g.views[1].windows[level])
            slot.ready = true;
    EXPECT_EQ(ground_texture_for(g, 200, 100, 1).texture / 100, 1u) << "view 1 draws with its own windows";
    for (const GroundSlot &slot : g.views[0].windows[1])
        EXPECT_TRUE(slot.ready);
    ground_mark_dirty(&g, t, 1195, 595, 1205, 605);
    not_ready = 0;
    for (const GroundSlot &slot : g.views[1].windows[1])
        not_ready += !slot.ready;
    EXPECT_GT(not_ready, 0);
    ground_select_view(&g, 0);
    EXPECT_GE(ground_texture_for(g, 200, 100, 1).texture, 1000u) << "view 0's windows lie elsewhere";
}

TEST(GroundWindows, DecalBinsClampToTheGrid)
{
    int first, last;
    decal_bin_range(800, 90, 110, &first, &last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 1);
    decal_bin_range(800, -50, 2000, &first, &last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 7);
}

TEST(Scene, ReplayedRidersFadeInFromHalfTheFadeDistance)
{
    const float r = 50;
    struct Case {
        float distance, alpha;
    } cases[] = {{0, 0}, {r / 2, 0}, {r / 2 + r / 4, 0.5f}, {r, 1}, {r * 3, 1}};
    for (const Case &c : cases)
        EXPECT_FLOAT_EQ(ghost_alpha(c.distance, r), c.alpha) << c.distance;
    EXPECT_FLOAT_EQ(ghost_alpha(0, 0), 1) << "no fading distance: always whole";
}

// In a network race the riders on the gate beside the player are remote
// riders 3.3 ft away: drawn whole, not faded as demo ghosts; one silent for
// a second is not drawn. Offline, the same neighbour fades as a ghost.
TEST(Scene, RemoteNeighboursAreWholeAndSilentOnesHidden)
{
    Sim sim;
    sim_create(&sim, nullptr);
    for (int k = 0; k < 3; ++k) {
        RiderSlot &slot = sim.race.slots[k];
        slot.rider = rider_create(&sim.physics, "crf250(2009)", k, "1");
        rider_place_at(slot.rider, 100 + 3.3f * k, 0, 100, 0);
        slot.kind = k == 0 ? KIND_LOCAL : KIND_REPLAYED;
    }
    sim.race.tick = 1000;
    sim.network.last_received[1] = 990;
    sim.network.last_received[2] = 1000 - TICKS_PER_SECOND;
    EXPECT_LT(rider_draw_alpha(sim, 1, 50), 1) << "offline: a ghost";
    sim.network.connected = true;
    EXPECT_EQ(rider_draw_alpha(sim, 0, 50), 1);
    EXPECT_EQ(rider_draw_alpha(sim, 1, 50), 1) << "a remote neighbour is drawn whole";
    EXPECT_EQ(rider_draw_alpha(sim, 2, 50), 0) << "silent for a second: not seen";
    sim.network.connected = false;
    sim_destroy(&sim);
}

using GroundGl = GlFrameTest<640, 480>;
TEST_F(GroundGl, PaintsTilesDecalsAndShadingThroughEitherPath)
{
    for (bool fbo : {true, false}) {
        if (fbo && !gl_caps.has_fbo)
            continue;
        SCOPED_TRACE(fbo ? "frame buffer object" : "back buffer");
        Terrain t = memory_terrain(2, 1, [](int, int) { return 0.0f; }); // 8 x 8 ft
        t.surfaces.resize(1);
        t.surfaces[0].texture = solid_texture(200, 100, 50, 255);
        t.shading.assign((size_t)t.points_per_side * t.points_per_side * 3, 64); // a quarter of full light x2
        t.decals.push_back({solid_texture(0, 0, 0, 255), 4, 4, 0, 2, 1, 0, 1});  // 2 x 2 ft in the middle
        GroundTextures g;
        ground_textures_create(&g, t, {32, 0, false, fbo, false});
        low_detail_textures_build(&g, t);
        ground_add_decal(&g, t, 0);
        ground_windows_update(&g, t, 1, 1, true);
        EXPECT_GT(ground_paint_due(&g, t), 0);
        EXPECT_EQ(g.target.use_fbo, fbo);

        std::vector<uint8_t> pixels(32 * 32 * 3);
        glBindTexture(GL_TEXTURE_2D, g.coarse[0].texture);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        auto at = [&](int x, int y) { return &pixels[((size_t)y * 32 + x) * 3]; };
        // Ground x 2 x shading: 200 * 2 * 64 / 255 = 100.
        const uint8_t *corner = at(2, 2);
        EXPECT_NEAR(corner[0], 100, 4);
        EXPECT_NEAR(corner[1], 50, 4);
        EXPECT_NEAR(corner[2], 25, 4);
        const uint8_t *middle = at(16, 16);
        EXPECT_LT(middle[0], 8) << "the decal is painted in";
        glBindTexture(GL_TEXTURE_2D, 0);
        ground_textures_free(&g);
    }
}

TEST_F(GroundGl, NumberPlatesShowTheNumberInBlackOnWhite)
{
    TempDir home;
    use_game_folders(home.path, GAME_DIR);
    fonts_load();
    for (bool fbo : {true, false}) {
        if (fbo && !gl_caps.has_fbo)
            continue;
        SCOPED_TRACE(fbo ? "frame buffer object" : "back buffer");
        int saved = gl_caps.has_fbo;
        gl_caps.has_fbo = fbo;
        for (const char *number : {"7", "123", ""}) {
            unsigned id = text_texture(number, 64);
            ASSERT_NE(id, 0u);
            std::vector<uint8_t> pixels(64 * 64 * 4);
            glBindTexture(GL_TEXTURE_2D, id);
            glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            int dark = 0;
            for (size_t k = 0; k < pixels.size(); k += 4)
                dark += pixels[k] < 64;
            EXPECT_EQ(pixels[0], 255) << number; // the plate's corner
            if (*number)
                EXPECT_GT(dark, 100) << number;
            else
                EXPECT_EQ(dark, 0);
            GLuint name = id;
            glDeleteTextures(1, &name);
        }
        gl_caps.has_fbo = saved;
    }
    use_game_folders("", "");
}

// The game's renderer set up on the generated data, in a home folder of
// the test's own.
class GameScene : public GroundGl
{
  protected:
    TempDir home;
    Config config;
    GameSettings settings;
    int shots = -1;
    void start_renderer()
    {
        use_game_folders(home.path, GAME_DIR);
        config_defaults(&config);
        renderer_start(config, settings, nullptr);
    }
};

// From the gate of each shipped track, eight riders ride straight out at
// full throttle, one each way, for a minute: none leaves the height field
// (the fence holds them), and the chase view at the end shows ground, not
// the fog, below the horizon.
TEST_F(GameScene, NoRiderLeavesTheWorldAndTheWorldGoesOnToTheHorizon)
{
    start_renderer();
    for (const char *folder : {"rabbithill", "quarry", "dunes", "stadium"}) {
        SCOPED_TRACE(folder);
        Track track;
        Sim sim;
        sim_create(&sim, &track);
        int lineup[SLOTS] = {LINEUP_HUMAN};
        sim.settings.track_folder = folder;
        // The steering below turns the bars directly, as at Stability 40.
        stability_preset(&sim.settings.setup, 40);
        ASSERT_TRUE(race_start(&sim, lineup, false, false, 0, 3, 0, 1));
        const Terrain &ground = sim_track(sim).terrain;
        const float size = (float)(ground.points_per_side - 1) * ground.spacing;
        const dReal *gate = dBodyGetPosition(sim.race.slots[0].rider->bodies[FRAME]);
        const float gx = (float)gate[0], gz = (float)gate[2];
        const float pi = 3.14159265f;
        for (int k = 0; k < 8; ++k) {
            RiderSlot &slot = sim.race.slots[k];
            if (!slot.rider)
                slot.rider = rider_create(&sim.physics, "crf250(2009)", k, "1");
            slot.kind = KIND_LOCAL;
            float x = gx + 8 * std::cos(k * pi / 4), z = gz + 8 * std::sin(k * pi / 4);
            rider_place_at(slot.rider, x, terrain_height(ground, x, z), z, k * pi / 4);
            slot.rider->flags |= RIDER_AUTO_SHIFT | RIDER_WHEELIE_CONTROL | RIDER_AUTO_DAB;
        }
        sim.stages &= ~SIM_RIDER_COLLISIONS;
        sim.race.start_tick = 0;
        // Each rider's way out: where it faced when placed.
        float want[8][2];
        for (int k = 0; k < 8; ++k) {
            const dReal *m = dBodyGetRotation(sim.race.slots[k].rider->bodies[FRAME]);
            want[k][0] = -(float)m[2], want[k][1] = -(float)m[10];
        }
        float farthest_out = 0;
        bool reached_edge[8] = {};
        int stuck[8] = {};
        for (int tick = 0; tick < 60 * 128; ++tick) {
            // A rider down or stuck against something on the way is put
            // back on its wheels where it is, as a player would reset, and
            // rides on the way it set out.
            for (int k = 0; k < 8; ++k) {
                Rider *r = sim.race.slots[k].rider;
                stuck[k] = frame_speed(r) < 2 ? stuck[k] + 1 : 0;
                if (stuck[k] == 3 * 128) {
                    const dReal *p = dBodyGetPosition(r->bodies[FRAME]);
                    float x = (float)p[0] + 10 * want[k][0], z = (float)p[2] + 10 * want[k][1];
                    if (x > 0 && z > 0 && x < size && z < size) {
                        rider_reset(r);
                        rider_place(r, x, z, k * pi / 4);
                    }
                    stuck[k] = 0;
                }
            }
            for (int k = 0; k < 8; ++k) {
                Rider *r = sim.race.slots[k].rider;
                // Hold the heading the rider set out on: steer toward it.
                const dReal *m = dBodyGetRotation(r->bodies[FRAME]);
                float fx = -(float)m[2], fz = -(float)m[10];
                float want_x = want[k][0], want_z = want[k][1];
                float left = want_x * fz - want_z * fx, ahead = want_x * fx + want_z * fz;
                RiderInput in = rider_current_input(*r);
                in.throttle = 1;
                in.clutch = 1;
                in.steer = ahead < 0 ? (left >= 0 ? 1.0f : -1.0f) : std::clamp(2 * left, -1.0f, 1.0f);
                sim_set_input(&sim, k, in);
            }
            sim_tick(&sim);
            for (int k = 0; k < 8; ++k)
                for (int b = 0; b < RIDER_BODIES; ++b) {
                    const dReal *p = dBodyGetPosition(sim.race.slots[k].rider->bodies[b]);
                    for (int axis : {0, 2}) {
                        float out = std::max(-(float)p[axis], (float)p[axis] - size);
                        farthest_out = std::max(farthest_out, out);
                        reached_edge[k] |= out > -30;
                    }
                }
        }
        EXPECT_LE(farthest_out, 0) << "a rider left the height field";
        // Held at the edge of the map, or by a wall (a stadium's stands)
        // rising ahead.
        int at_fence = 0;
        std::string ends;
        for (int k = 0; k < 8; ++k) {
            const dReal *p = dBodyGetPosition(sim.race.slots[k].rider->bodies[FRAME]);
            float x = (float)p[0], z = (float)p[2];
            float ax = std::clamp(x + 15 * want[k][0], 0.0f, size), az = std::clamp(z + 15 * want[k][1], 0.0f, size);
            reached_edge[k] |= terrain_height(ground, ax, az) > terrain_height(ground, x, z) + 5;
            at_fence += reached_edge[k];
            ends += " (" + std::to_string((int)p[0]) + ", " + std::to_string((int)p[2]) + ")";
        }
        EXPECT_GE(at_fence, 3) << "the riders rode to the edge of the map; they ended at" << ends << " of " << size;

        // Standing at the fence at a rider's eye height, looking out over it
        // (where the world used to end in fog).
        LoopState state;
        RenderState render;
        ViewCameras &camera = state.cameras;
        camera.free_position[0] = size / 2, camera.free_position[2] = 20;
        camera.free_position[1] = terrain_height(ground, size / 2, 20) + 6;
        camera.free_yaw = 3.14159265f;
        camera.free_pitch = -0.05f;
        for (int frame = 0; frame < 2; ++frame) {
            set_projection(640, 480, 90);
            glClearColor(1, 0, 1, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            draw_view(&render, sim, FREE_VIEW, whole_window_view(640, 480, 90, sim.race.watched_slot, 1), camera,
                      config, settings);
        }
        std::vector<uint8_t> pixels(640 * 240 * 3);
        glReadPixels(0, 0, 640, 240, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        const float *fog = sim_track(sim).objects.lighting.fog_colour;
        int fogged = 0, uncovered = 0;
        for (size_t k = 0; k < pixels.size(); k += 3) {
            uncovered += pixels[k] == 255 && pixels[k + 1] == 0 && pixels[k + 2] == 255;
            int distance = 0;
            for (int c = 0; c < 3; ++c)
                distance += std::abs(pixels[k + (size_t)c] - (int)(fog[c] * 255));
            fogged += distance < 12;
        }
        EXPECT_LT(uncovered, 640 * 240 / 100);
        EXPECT_LT(fogged, 640 * 240 / 2) << "below the horizon: the fog's colour over most of it";
        take_screenshot(&shots, 640, 480);
        char name[64];
        snprintf(name, sizeof name, "/Rutvale/screenshot%03d.png", shots - 1);
        write_file(kept_pictures() + "/edge-" + folder + ".png", read_file(home.path + name));
        looks_clear();
        sim_destroy(&sim);
        unload_track(&track);
    }
}

// Every shipped track seen as a player sees it, in the chase view: on the
// gate with robots beside the pilot, and in the air over a jump the pilot
// takes. Ground and sky fill the picture; the pictures are kept for a look.
TEST_F(GameScene, EveryTrackFromItsGateAndFromAJump)
{
    start_renderer();
    for (const char *folder : {"rabbithill", "quarry", "dunes", "stadium"}) {
        SCOPED_TRACE(folder);
        Track track;
        Sim sim;
        sim_create(&sim, &track);
        robots_install(&sim);
        int lineup[SLOTS] = {LINEUP_HUMAN};
        for (int k = 1; k < 10; ++k)
            lineup[k] = LINEUP_ROBOT;
        sim.settings.track_folder = folder;
        ASSERT_TRUE(race_start(&sim, lineup, false, false, 0, 3, 0, 1));
        pilot_take(&sim, 0);
        const Rider *pilot = sim.race.slots[0].rider;
        LoopState state;
        RenderState render;
        state.view = CHASE_VIEW;
        auto shoot = [&](const std::string &name) {
            for (int frame = 0; frame < 2; ++frame) {
                set_projection(640, 480, 90);
                glClearColor(1, 0, 1, 1);
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                draw_view(&render, sim, CHASE_VIEW, whole_window_view(640, 480, 90, sim.race.watched_slot, 1),
                          state.cameras, config, settings);
            }
            std::vector<uint8_t> pixels(640 * 480 * 3);
            glReadPixels(0, 0, 640, 480, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
            int uncovered = 0;
            for (size_t k = 0; k < pixels.size(); k += 3)
                uncovered += pixels[k] == 255 && pixels[k + 1] == 0 && pixels[k + 2] == 255;
            EXPECT_LT(uncovered, 640 * 480 / 100) << name;
            take_screenshot(&shots, 640, 480);
            char saved[64];
            snprintf(saved, sizeof saved, "/Rutvale/screenshot%03d.png", shots - 1);
            write_file(kept_pictures() + "/" + name + "-" + folder + ".png", read_file(home.path + saved));
        };
        for (int n = 0; n < 64; ++n)
            sim_tick(&sim);
        shoot("gate");
        // A quarter of a second off the ground, well into the race.
        int airborne = 0;
        for (int n = 0; n < 120 * 128 && airborne < 32; ++n) {
            sim_tick(&sim);
            bool flying = pilot->front_contact.depth <= 0 && pilot->rear_contact.depth <= 0;
            airborne = flying && sim.race.tick > sim.race.start_tick + 5 * 128 ? airborne + 1 : 0;
        }
        EXPECT_EQ(airborne, 32) << "the pilot took no jump";
        shoot("jump");
        looks_clear();
        sim_destroy(&sim);
        unload_track(&track);
    }
}

// The robots' learnt lines drawn for debugging: white strips, fainter far
// off, first-lap sections only.
TEST_F(GroundGl, LearntLinesShowAsWhiteStripsFadingWithDistance)
{
    TimingGates gates;
    gates.gates = {0, 1};
    gates.first_lap_count = gates.normal_lap_count = 1;
    LineTable table = line_table_for(gates);
    ASSERT_EQ(table.sections.size(), 2u);
    table.sections[0][3].points = {{-5, 0, -10, 30, 0}, {5, 0, -10, 30, 0}};   // across the view, near
    table.sections[0][4].points = {{-50, 5, -60, 30, 0}, {50, 5, -60, 30, 0}}; // far
    table.sections[1][0].points = {{-5, -2, -10, 30, 0}, {5, -2, -10, 30, 0}}; // a later lap: not drawn
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-1, 1, -0.75, 0.75, 1, 1000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const float eye[3] = {0, 0, 0};
    draw_line_table(table, eye);
    auto brightest_row = [](int y) {
        std::vector<uint8_t> row(640 * 3 * 5);
        glReadPixels(0, y - 2, 640, 5, GL_RGB, GL_UNSIGNED_BYTE, row.data());
        return (int)*std::max_element(row.begin(), row.end());
    };
    EXPECT_NEAR(brightest_row(240), 255 * 0.875, 3) << "its ends 125 ft^2 off: alpha 1 - 0.001 x 125";
    int far = brightest_row(240 + (int)(5.0 / 60 * 320));
    EXPECT_GE(far, 12);
    EXPECT_LE(far, 20) << "far off: the least alpha, 1/16";
    EXPECT_EQ(brightest_row(240 - 64), 0) << "later laps' lines are not drawn";
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// The default track with a full field, seen from each view: ground, sky,
// riders and the HUD drawn, counts on the status overlay, screenshots
// saved by the game's own routine.
TEST_F(GameScene, EveryViewShowsTheGroundAndSavesItsScreenshot)
{
    start_renderer();
    // The ground is refined to the error the settings ask for, no finer.
    EXPECT_FLOAT_EQ(ground.tolerance, settings.terrain_detail);
    Track track;
    Sim sim;
    sim_create(&sim, &track);
    int lineup[SLOTS];
    for (int &value : lineup)
        value = LINEUP_ROBOT;
    sim.settings.track_folder = "rabbithill";
    ASSERT_TRUE(race_start(&sim, lineup, false, false, 0, 3, 0, 1));
    for (int n = 0; n < 64; ++n)
        sim_tick(&sim);

    LoopState state;
    RenderState render;
    control_map_init(&state.controls);
    ViewCameras &cameras = state.cameras;
    cameras.free_position[0] = 700, cameras.free_position[1] = 60, cameras.free_position[2] = 700;
    cameras.free_pitch = -0.3f;
    for (ViewMode view : {RIDER_VIEW, CHASE_VIEW, FREE_VIEW}) {
        SCOPED_TRACE(view);
        state.view = view;
        // Two frames: the first paints the ground textures.
        for (int frame = 0; frame < 2; ++frame) {
            set_projection(640, 480, 90);
            glClearColor(1, 0, 1, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            draw_view(&render, sim, view, whole_window_view(640, 480, 90, sim.race.watched_slot, 1), cameras, config,
                      settings);
        }
        EXPECT_GT(ground.triangles, 100);
        EXPECT_GT(model_triangles_drawn, 0);
        // Below the middle of the picture the ground covers everything.
        std::vector<uint8_t> pixels(640 * 240 * 3);
        glReadPixels(0, 0, 640, 240, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        int uncovered = 0;
        for (size_t k = 0; k < pixels.size(); k += 3)
            uncovered += pixels[k] == 255 && pixels[k + 1] == 0 && pixels[k + 2] == 255;
        EXPECT_LT(uncovered, 640 * 240 / 100);

        if (view == RIDER_VIEW) {
            // Each part of the HUD only where it belongs: the pitboard at
            // the bottom left, the tachometer at the bottom right, the map
            // in the top right corner (the race's introduction is drawn
            // whatever the parts, at the top in the middle).
            auto corners = [] {
                std::vector<uint8_t> all(640 * 480 * 3);
                glReadPixels(0, 0, 640, 480, GL_RGB, GL_UNSIGNED_BYTE, all.data());
                long sums[3] = {};
                for (int y = 0; y < 480; ++y)
                    for (int x = 0; x < 640; ++x) {
                        int part = y < 240 ? (x >= 320) : x >= 500 && y >= 360 ? 2 : -1;
                        if (part >= 0)
                            sums[part] += all[(size_t)(y * 640 + x) * 3];
                    }
                return std::vector<long>(sums, sums + 3);
            };
            std::vector<long> bare = corners();
            HudParts none;
            none.tachometer = none.pitboard = none.map = false;
            hud_draw_rider(sim, sim.race.watched_slot, none);
            EXPECT_EQ(corners(), bare) << "no parts asked for: none drawn";
            HudParts map_only = none;
            map_only.map = true;
            hud_draw_rider(sim, sim.race.watched_slot, map_only);
            std::vector<long> with_map = corners();
            EXPECT_EQ(with_map[0], bare[0]) << "no pitboard";
            EXPECT_EQ(with_map[1], bare[1]) << "no tachometer";
            EXPECT_NE(with_map[2], bare[2]) << "the map";
        }
        if (view != FREE_VIEW)
            hud_draw_rider(sim, sim.race.watched_slot);
        StatusInfo info;
        RenderStats stats;
        render_stats_restart(&stats);
        info.render_stats = &stats;
        std::vector<std::string> lines = status_lines(info);
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[0].rfind("Ground polygons - ", 0), 0u);
        EXPECT_NE(lines[0], "Ground polygons - 0 max=0");
        hud_draw_status(info);
        // The screenshot key asks for the picture; the frame's end takes it.
        config.bindings[BIND_SCREENSHOT].binding.key_code = 31;
        EXPECT_TRUE(route_event(&state, config, {31, 1, 0, 0}));
        ASSERT_TRUE(state.screenshot_requested);
        take_screenshot(&state.screenshot_number, 640, 480);
        state.screenshot_requested = false;
    }
    for (const char *name : {"screenshot001.png", "screenshot002.png", "screenshot003.png"}) {
        Image shot;
        EXPECT_TRUE(path_exists(home.path + "/Rutvale/" + name)) << name;
    }
    // Kept for a look after the run.
    for (const char *name : {"screenshot001.png", "screenshot002.png", "screenshot003.png"})
        write_file(kept_pictures() + "/" + name, read_file(home.path + "/Rutvale/" + name));
    looks_clear();
    sim_destroy(&sim);
    unload_track(&track);
    use_game_folders("", "");
}

} // namespace

namespace
{

// The frustum of the GL matrices holds what they show: in front, not
// behind, not far to a side, and a sphere straddling an edge.
// Models live from their first use until a race on another track is set
// up without them: racing on a second track frees the first's.
// A demo's lap analysis replays its race without drawing it: the race on
// screen keeps its textures, and a race loaded after the analysis still
// gets its textures and its ground drawing.
TEST_F(GameScene, ARaceLoadedAfterALapAnalysisStillMakesItsTextures)
{
    start_renderer();
    Track track;
    Sim sim;
    sim_create(&sim, &track);
    sim.settings.learning = false;
    sim.settings.track_folder = "quarry";
    int lineup[SLOTS] = {LINEUP_HUMAN};
    ASSERT_TRUE(race_start(&sim, lineup, false, true, 0, 3, 0, 1));
    for (int n = 0; n < 2 * TICKS_PER_SECOND; ++n)
        sim_tick(&sim);
    demo_record_stop(&sim);
    unsigned quarry_map = track.map_texture;
    ASSERT_NE(quarry_map, 0u);

    DemoTelemetry analysis;
    std::string error;
    ASSERT_TRUE(telemetry_from_demo(home.path + "/Rutvale/demos/default.rvdemo", &analysis, &error)) << error;
    EXPECT_EQ(analysis.track, "quarry");
    EXPECT_NE(texture_name(quarry_map), nullptr) << "the analysis freed the texture of the race on screen";

    sim.settings.track_folder = "rabbithill";
    ASSERT_TRUE(race_start(&sim, lineup, false, false, 0, 3, 0, 1));
    EXPECT_NE(track.map_texture, 0u) << "the track's map after the analysis";
    ASSERT_FALSE(track.terrain.surfaces.empty());
    EXPECT_NE(track.terrain.surfaces[0].texture, 0u) << "the ground's tile texture after the analysis";
    EXPECT_EQ(ground.terrain, &track.terrain) << "the ground's drawing data after the analysis";
    EXPECT_FALSE(ground.textures.coarse.empty());
    sim_destroy(&sim);
    unload_track(&track);
}

TEST_F(GameScene, ASecondTracksRaceFreesTheFirstsModels)
{
    settings.debug = 1; // the cache reports each model it deletes
    start_renderer();
    Track track;
    Sim sim;
    sim_create(&sim, &track);
    int lineup[SLOTS] = {LINEUP_ROBOT};
    sim.settings.track_folder = "rabbithill";
    ASSERT_TRUE(race_start(&sim, lineup, false, false, 0, 3, 0, 1));
    looks_update(sim); // the statues' and riders' models loaded
    message_log_clear();
    sim.settings.track_folder = "quarry";
    ASSERT_TRUE(race_start(&sim, lineup, false, false, 0, 3, 0, 1));
    int deleted = 0;
    for (int age = 0; age < message_log.write_index; ++age) // fewer than the ring holds
        deleted += std::string(message_log_line(age)).rfind("deleting model ", 0) == 0;
    EXPECT_GT(deleted, 0) << "the first track's models are freed";
    looks_clear();
    sim_destroy(&sim);
    unload_track(&track);
}

// The editor's map is the ground as the race draws it: a tile painted and
// a decal placed show on it.
TEST_F(GameScene, TheEditorMapShowsPaintedTilesAndPlacedDecals)
{
    start_renderer();
    Track track;
    ASSERT_TRUE(load_track(&track, "rabbithill", ""));
    Terrain &t = track.terrain;
    Editor editor;
    editor_open(&editor, &track);
    editor.pointer[0] = 320, editor.pointer[1] = 240;
    auto picture = [&]() {
        set_projection(640, 480, 90);
        editor_draw(&editor, 640, 480);
        std::vector<uint8_t> pixels(120 * 120 * 3);
        glReadPixels(260, 180, 120, 120, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    };
    auto changed = [](const std::vector<uint8_t> &a, const std::vector<uint8_t> &b) {
        int n = 0;
        for (size_t k = 0; k < a.size(); k += 3)
            n += std::abs(a[k] - b[k]) + std::abs(a[k + 1] - b[k + 1]) + std::abs(a[k + 2] - b[k + 2]) > 60;
        return n;
    };
    std::vector<uint8_t> before = picture();
    EXPECT_EQ(changed(before, picture()), 0) << "the same map twice";

    // Another surface painted under the pointer.
    float x, z;
    editor_to_world(editor, 320, 240, &x, &z);
    int under = terrain_tile_at(t, x, z);
    MenuKeys keys;
    keys.cursor_left = 8192;
    editor.tool = TOOL_TILEMAP;
    editor.items[ITEM_TILE].value = under == 0 ? 1 : 0;
    editor_key(&editor, keys, keys.cursor_left, true);
    editor_step(&editor);
    editor_key(&editor, keys, keys.cursor_left, false);
    ASSERT_NE(terrain_tile_at(t, x, z), under);
    std::vector<uint8_t> painted = picture();
    EXPECT_GT(changed(before, painted), 100) << "the painted tiles show";

    // A decal laid where the pointer is.
    ASSERT_FALSE(t.decals.empty()) << "the track has decals to copy";
    Decal d = t.decals[0];
    d.x = x, d.z = z, d.length = 40;
    t.decals.push_back(d);
    terrain_add_decal(&t, d);
    EXPECT_GT(changed(painted, picture()), 50) << "the decal shows";
    editor_close(&editor);
    unload_track(&track);
}

TEST_F(GroundGl, FrustumHoldsWhatTheMatricesShow)
{
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glFrustum(-1, 1, -0.75, 0.75, 1, 1000);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    const struct {
        float centre[3], radius;
        bool visible;
    } cases[] = {{{0, 0, -10}, 1, true},  {{0, 0, 10}, 1, false},    {{30, 0, -10}, 1, false},
                 {{11, 0, -10}, 2, true}, {{0, 0, -2000}, 1, false}, {{0, 0, -0.5f}, 0.1f, false},
                 {{0, 9, -10}, 1, false}, {{0, -8, -10}, 1.5f, true}};
    Frustum f = frustum_from_gl();
    for (const auto &c : cases)
        EXPECT_EQ(frustum_sphere_visible(f, c.centre, c.radius), c.visible)
            << c.centre[0] << " " << c.centre[1] << " " << c.centre[2];
    // Turned round, the view sees what was behind it.
    glRotatef(180, 0, 1, 0);
    f = frustum_from_gl();
    const float behind[3] = {0, 0, 10}, ahead[3] = {0, 0, -10};
    EXPECT_TRUE(frustum_sphere_visible(f, behind, 1));
    EXPECT_FALSE(frustum_sphere_visible(f, ahead, 1));
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

// The default race in the rider view, every half second of its first
// fifteen: wherever the depth buffer holds solid land or a model between 20
// and 250 ft off, the picture shows it, not the sky through it (a pass that
// wrote depth without colour, or drew the sky over the hills, would).
TEST_F(GameScene, TheHillsBesideTheStraightShowLandNotSky)
{
    start_renderer();
    Track track;
    Sim sim;
    sim_create(&sim, &track);
    robots_install(&sim);
    int lineup[SLOTS] = {LINEUP_HUMAN};
    for (int k = 1; k < 10; ++k)
        lineup[k] = LINEUP_ROBOT;
    sim.settings.track_folder = "rabbithill";
    ASSERT_TRUE(race_start(&sim, lineup, false, false, 0, 3, 0, 1));
    pilot_take(&sim, 0);
    LoopState state;
    RenderState render;
    const int W = 640, H = 480;
    std::vector<uint8_t> pixels((size_t)W * H * 3);
    std::vector<float> depth((size_t)W * H);
    int frames = 0;
    while (sim.race.tick < sim.race.start_tick + 15 * TICKS_PER_SECOND) {
        for (int n = 0; n < TICKS_PER_SECOND / 2; ++n)
            sim_tick(&sim);
        if (sim.race.tick < sim.race.start_tick)
            continue;
        set_projection(W, H, 90);
        glClearColor(1, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        draw_view(&render, sim, RIDER_VIEW, whole_window_view(W, H, 90, sim.race.watched_slot, 1), state.cameras,
                  config, settings);
        glReadPixels(0, 0, W, H, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        glReadPixels(0, 0, W, H, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
        int solid = 0, sky = 0;
        for (size_t k = 0; k < depth.size(); ++k) {
            // Eye distance from the window depth (near 0.25 ft, far 5000 ft).
            float feet = 0.25f * 5000 / (5000 - 4999.75f * depth[k]);
            if (depth[k] >= 1 || feet < 20 || feet > 250)
                continue;
            ++solid;
            int r = pixels[k * 3], g = pixels[k * 3 + 1], b = pixels[k * 3 + 2];
            sky += b > 170 && b > r + 40 && b > g + 15; // light blue: the sky, not a blue van
        }
        ++frames;
        // A spectator in a light blue shirt stands against the hill: a few.
        EXPECT_LT(sky, solid / 50 + 1) << "sky-blue pixels over land, "
                                       << (float)(sim.race.tick - sim.race.start_tick) / TICKS_PER_SECOND
                                       << " s after the gate";
    }
    EXPECT_GT(frames, 20);
    take_screenshot(&shots, W, H);
    char saved[64];
    snprintf(saved, sizeof saved, "/Rutvale/screenshot%03d.png", shots - 1);
    write_file(kept_pictures() + "/hills-rabbithill.png", read_file(home.path + saved));
    sim_destroy(&sim);
    unload_track(&track);
}

// A two-player frame: each half shows its own rider's view and pitboard.
// The second rider's number changed, only the right half's pitboard
// changes; the left half (the first player's, numbered 999) stays as it
// was, so no view spills into the other's half.
TEST_F(GameScene, EachHalfOfATwoPlayerFrameShowsItsOwnRider)
{
    start_renderer();
    Track track;
    Sim sim;
    sim_create(&sim, &track);
    int lineup[SLOTS] = {};
    lineup[4] = lineup[5] = LINEUP_HUMAN;
    sim.settings.track_folder = "rabbithill";
    ASSERT_TRUE(race_start(&sim, lineup, false, false, 0, 3, 0, 1));
    for (int n = 0; n < TICKS_PER_SECOND; ++n)
        sim_tick(&sim);
    LoopState state;
    RenderState render;
    state.view = RIDER_VIEW;
    split_follow(&state.split, window, config, sim.race);
    ASSERT_EQ(state.split.count, 2);
    LoopParts parts;
    parts.window = window;
    parts.config = &config;
    parts.settings = &settings;
    parts.sim = &sim;
    parts.render = &render;
    const int W = 640, H = 480;
    auto frame = [&]() {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        draw_split_views(&state, parts, W, H);
        std::vector<uint8_t> pixels((size_t)W * H * 3);
        glReadPixels(0, 0, W, H, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    };
    // The pitboard's corner of a half: its lower left, above the edge.
    auto board = [&](const std::vector<uint8_t> &pixels, int half) {
        std::vector<uint8_t> out;
        for (int y = H / 20; y < H * 3 / 10; ++y)
            for (int x = half * W / 2 + W / 40; x < half * W / 2 + W / 5; ++x)
                out.insert(out.end(), &pixels[((size_t)y * W + x) * 3], &pixels[((size_t)y * W + x) * 3 + 3]);
        return out;
    };
    std::vector<uint8_t> before = frame();
    EXPECT_EQ(sim.race.watched_slot, 4) << "the watched slot comes back";
    EXPECT_STREQ(sim.race.slots[5].rider->number, "2");
    snprintf(sim.race.slots[5].rider->number, sizeof sim.race.slots[5].rider->number, "77");
    std::vector<uint8_t> after = frame();
    EXPECT_EQ(board(before, 0), board(after, 0)) << "player 1's pitboard changed with player 2's number";
    EXPECT_NE(board(before, 1), board(after, 1)) << "player 2's pitboard kept the old number";
    // Both halves show the world, not the clear colour.
    for (int half = 0; half < 2; ++half) {
        int lit = 0;
        for (int y = H / 2; y < H; y += 8)
            for (int x = half * W / 2; x < (half + 1) * W / 2; x += 8)
                lit += after[((size_t)y * W + x) * 3 + 2] > 40;
        EXPECT_GT(lit, 500) << "half " << half;
    }
    // At half the render scale each half shows the same scene, filtered up
    // from a quarter of the pixels, and the same HUD, drawn at full size.
    ASSERT_TRUE(choice_select(&config.render_scale, "50%"));
    std::vector<uint8_t> scaled = frame();
    EXPECT_EQ(render.last_scale, 0.5f);
    for (int half = 0; half < 2; ++half) {
        long difference = 0, samples = 0;
        for (int y = H / 3; y < H * 2 / 3; y += 4)
            for (int x = half * W / 2 + W / 8; x < (half + 1) * W / 2 - W / 8; x += 4)
                for (int c = 0; c < 3; ++c, ++samples)
                    difference += std::abs(scaled[((size_t)y * W + x) * 3 + c] - after[((size_t)y * W + x) * 3 + c]);
        EXPECT_LT(difference / samples, 24) << "half " << half << " shows another scene when scaled";
        // The pitboard's lower part, the board alone (no scene around it).
        for (int y = H / 20; y < H / 5; ++y)
            for (int x = half * W / 2 + W / 40; x < half * W / 2 + W / 5; ++x) {
                size_t at = ((size_t)y * W + x) * 3;
                ASSERT_TRUE(std::equal(&after[at], &after[at] + 3, &scaled[at]))
                    << "half " << half << "'s pitboard was scaled with the scene, at " << x << ", " << y;
            }
    }
    split_close(&state.split);
    looks_clear();
    sim_destroy(&sim);
    unload_track(&track);
}

} // namespace
