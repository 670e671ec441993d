// Bikes and riders as the race draws them: every bike family and four of
// the roster's liveries from the front, the side, the rear three-quarter
// and the chase camera, near and far, laid out on one contact sheet.
#include "core/settings.h"
#include "core/view_draw.h"
#include "files/image.h"
#include "files/texture.h"
#include "physics/rider.h"
#include "platform/window.h"
#include "race/race.h"
#include "race/roster.h"
#include "render/camera.h"
#include "render/gl_caps.h"
#include "render/gl_renderer.h"
#include "render/model.h"
#include "render/projection.h"
#include "render/rider_looks.h"
#include "render/scene.h"
#include "test_folders.h"
#include "track/track.h"
#include "ui/config.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

const int CELL_W = 256, CELL_H = 192;

class BikeLooks : public ::testing::Test
{
  protected:
    static Window *window;
    static void SetUpTestSuite()
    {
        if (!getenv("DISPLAY"))
            return;
        window = gl_window_create("Rutvale test", 640, 480, 0x100 | 32, 0, 16, 0, 0);
        if (window) {
            forget_textures();
            forget_models();
            gl_caps_init();
            gl_renderer_install(nullptr);
        }
    }
    static void TearDownTestSuite()
    {
        gl_window_destroy(window);
        window = nullptr;
    }
    void SetUp() override
    {
        if (!window)
            GTEST_SKIP() << "no display";
        use_game_folders(home.path, GAME_DIR);
        config_defaults(&config);
        renderer_start(config, settings, nullptr);
    }
    void TearDown() override { use_game_folders("", ""); }
    TempDir home;
    Config config;
    GameSettings settings;
};
Window *BikeLooks::window = nullptr;

std::string kept_pictures()
{
    const char *keep = getenv("RUTVALE_KEEP_SCREENSHOTS");
    return keep && *keep ? keep : TEST_PICTURES;
}

struct Subject {
    RiderOutfit outfit;
    std::string label;
};

// The subjects: each family on its own graphics, then four roster riders.
std::vector<Subject> subjects()
{
    std::vector<Subject> list;
    for (const char *bike : {"crf250(2009)", "kx250f(2009)", "rmz250(2009)", "yz250f(2009)", "cr125", "kx125", "rm125",
                             "yz125", "125sx"}) {
        RiderOutfit o;
        o.bike = bike;
        o.number = "7";
        list.push_back({o, bike});
    }
    const RosterRider *roster = robot_roster();
    for (int k : {0, 25, 62, 79})
        list.push_back({roster[k].outfit, "roster " + roster[k].outfit.number});
    return list;
}

// A view of the subject standing at `at` facing `forward` (horizontal).
struct ViewSpec {
    float ahead, side, up, distance_scale;
};

} // namespace

// Draws every subject from four sides near (9 ft) and far (80 ft, seen
// through a narrow lens so it fills the cell alike), checks each cell shows
// the rider against the ground and sky, and keeps the sheet.
TEST_F(BikeLooks, ContactSheetOfEveryFamilyAndFourLiveries)
{
    Track track;
    Sim sim;
    sim_create(&sim, &track);
    int lineup[SLOTS] = {LINEUP_HUMAN};
    sim.settings.track_folder = "rabbithill";
    ASSERT_TRUE(race_start(&sim, lineup, false, false, 0, 3, 0, 1));
    // The subjects stand on the start straight, 60 ft ahead of the gate,
    // where nothing stands between them and the far cameras.
    Rider *&slot = sim.race.slots[0].rider;
    const dReal *gate = dBodyGetPosition(slot->bodies[FRAME]), *m = dBodyGetRotation(slot->bodies[FRAME]);
    const float heading = std::atan2((float)m[2], (float)m[10]);
    const float x = (float)gate[0] - 60 * std::sin(heading), z = (float)gate[2] - 60 * std::cos(heading);
    rider_destroy(slot);
    slot = nullptr;
    const Terrain &ground = sim_track(sim).terrain;
    const float f[3] = {-std::sin(heading), 0, -std::cos(heading)}, r[3] = {std::cos(heading), 0, -std::sin(heading)};
    const ViewSpec views[4] = {
        {1, 0.25f, 0.25f, 1}, {0.05f, 1, 0.2f, 1}, {-0.7f, 0.7f, 0.35f, 1}, {-1.3f, 0, 0.45f, 1}};
    std::vector<Subject> list = subjects();
    const int columns = 8, rows = (int)list.size();
    std::vector<uint8_t> sheet((size_t)columns * CELL_W * rows * CELL_H * 3, 0);
    for (int row = 0; row < rows; ++row) {
        SCOPED_TRACE(list[row].label);
        slot = rider_create(&sim.physics, list[row].outfit, 0);
        ASSERT_NE(slot, nullptr);
        float ground_y = terrain_height(ground, x, z);
        rider_place_at(slot, x, ground_y, z, heading);
        const dReal *p = dBodyGetPosition(slot->bodies[FRAME]);
        const float centre[3] = {(float)p[0], (float)p[1] + 0.9f, (float)p[2]};
        for (int column = 0; column < columns; ++column) {
            const ViewSpec &v = views[column % 4];
            bool far = column >= 4;
            float distance = far ? 80.0f : 9.0f, fov = far ? 50 * 9.0f / 80 : 50;
            float up = far ? std::max(v.up, 0.35f) : v.up;
            float eye[3], look[3];
            for (int i = 0; i < 3; ++i)
                eye[i] = centre[i] + distance * (v.ahead * f[i] + v.side * r[i]) + (i == 1 ? distance * up : 0);
            for (int i = 0; i < 3; ++i)
                look[i] = centre[i] - eye[i];
            SceneCamera camera = camera_looking(eye, look);
            glViewport(0, 0, CELL_W, CELL_H);
            set_projection(CELL_W, CELL_H, fov);
            glClearColor(1, 0, 1, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            SceneOptions options;
            options.lens_flares = false;
            draw_scene(sim, camera, -1, options);
            std::vector<uint8_t> cell((size_t)CELL_W * CELL_H * 3);
            glReadPixels(0, 0, CELL_W, CELL_H, GL_RGB, GL_UNSIGNED_BYTE, cell.data());
            // The rider fills the middle of the cell: its colours differ from
            // the cell's corners (sky or ground) there.
            const uint8_t *corner = &cell[0], *middle = &cell[((size_t)(CELL_H / 2) * CELL_W + CELL_W / 2) * 3];
            int differ =
                std::abs(corner[0] - middle[0]) + std::abs(corner[1] - middle[1]) + std::abs(corner[2] - middle[2]);
            EXPECT_GT(differ, 0) << "column " << column;
            for (int y = 0; y < CELL_H; ++y) {
                // Rows come bottom first from GL; the sheet runs top down.
                uint8_t *to =
                    &sheet[(((size_t)row * CELL_H + (CELL_H - 1 - y)) * columns * CELL_W + (size_t)column * CELL_W) *
                           3];
                std::copy(&cell[(size_t)y * CELL_W * 3], &cell[(size_t)(y + 1) * CELL_W * 3], to);
            }
        }
        rider_destroy(slot);
        slot = nullptr;
    }
    std::string out = kept_pictures() + "/bikes";
    std::filesystem::create_directories(out);
    EXPECT_TRUE(write_rgb_png((out + "/contact-sheet.png").c_str(), sheet.data(), columns * CELL_W, rows * CELL_H));
}
