// Bikes and riders as the race draws them: every bike family and four of
// the roster's liveries from the front, the side, the rear three-quarter
// and the chase camera, near and far, laid out on one contact sheet.
#include "core/settings.h"
#include "core/view_draw.h"
#include "files/game_file.h"
#include "files/image.h"
#include "files/texture.h"
#include "gl_window_test.h"
#include "physics/rider.h"
#include "platform/window.h"
#include "race/race.h"
#include "race/roster.h"
#include "render/camera.h"
#include "render/gl_caps.h"
#include "render/gl_renderer.h"
#include "render/model.h"
#include "render/projection.h"
#include "render/render_state.h"
#include "render/rider_bones.h"
#include "render/rider_looks.h"
#include "render/scene.h"
#include "test_folders.h"
#include "track/objects.h"
#include "track/track.h"
#include "ui/config.h"
#include "ui/garage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace
{

const int CELL_W = 256, CELL_H = 192;

class BikeLooks : public GlWindowTest<640, 480>
{
  protected:
    void SetUp() override
    {
        GlWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        use_game_folders(home.path, GAME_DIR);
        config_defaults(&config);
        renderer_start(config, settings, nullptr);
    }
    void TearDown() override { use_game_folders("", ""); }
    TempDir home;
    Config config;
    GameSettings settings;
};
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
    RenderState render;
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
            // Near cells show the finest models (the garage's), far cells
            // what the race draws at that distance.
            float lod_scale, lod_bias;
            model_lod(&lod_scale, &lod_bias);
            if (!far)
                model_lod_set(0, 0);
            draw_scene(&render, sim, camera, -1, options);
            model_lod_set(lod_scale, lod_bias);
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
    looks_clear();
    sim_destroy(&sim);
    unload_track(&track);
    std::string out = kept_pictures() + "/bikes";
    std::filesystem::create_directories(out);
    EXPECT_TRUE(write_rgb_png((out + "/contact-sheet.png").c_str(), sheet.data(), columns * CELL_W, rows * CELL_H));
}

// The garage draws the chosen bike on its stand, and again after a new
// race freed the models it had loaded: it looks them up afresh rather than
// drawing what is gone.
TEST_F(BikeLooks, TheGarageShowsTheBikeAndOutlivesANewRacesModels)
{
    Garage garage;
    RiderOutfit outfit;
    outfit.bike = "crf250(2009)";
    outfit.number = "7";
    Lighting light;
    auto red_pixels = [&]() {
        glViewport(0, 0, 640, 480);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        garage_draw(&garage, outfit, light, {0, 0, 640, 480}, 640, 480, 0.5f);
        std::vector<uint8_t> pixels(640 * 480 * 3);
        glReadPixels(0, 0, 640, 480, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        int red = 0;
        for (size_t k = 0; k < pixels.size(); k += 3)
            red += pixels[k] > 150 && pixels[k + 1] < 80 && pixels[k + 2] < 80;
        return red;
    };
    int before = red_pixels();
    EXPECT_GT(before, 200); // the red plastics
    model_generation_advance();
    free_stale_models();
    EXPECT_EQ(red_pixels(), before);
    garage_free(&garage);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// The models read as the game reads them, without GL.
class BikeModels : public ::testing::Test
{
  protected:
    TempDir home;
    void SetUp() override { use_game_folders(home.path, GAME_DIR); }
    void TearDown() override { use_game_folders("", ""); }
    bool read(const std::string &name, Model *m)
    {
        GameFile *f = gf_open(name.c_str(), "rb");
        if (!f)
            return false;
        bool ok = model_read(f, m);
        gf_close(f);
        return ok;
    }
    int triangles(const std::string &name)
    {
        Model m;
        if (!read(name, &m))
            return -1;
        int count = 0;
        for (const Mesh &mesh : m.meshes)
            count += mesh.triangle_count;
        return count;
    }
};

const char *const families[] = {"crf250", "kx250f", "rmz250", "yz250f", "cr125", "kx125", "rm125", "yz125", "125sx"};

// A bike and its rider at each level of detail, every part read from its
// file ("" the near model, then the "_lod2" and "_lod4" variants), counted
// against the budgets: the near one shows every part, the middle one (a
// chase camera's distance) and the far one (the rest of the field) cost
// about what the plain shapes before them did.
TEST_F(BikeModels, EveryFamilyHasThreeLevelsWithinTheirTriangleBudgets)
{
    const char *const levels[] = {"", "_lod2", "_lod4"};
    const int budgets[] = {11000, 1200, 500};
    for (const char *family : families) {
        SCOPED_TRACE(family);
        int previous = 1 << 30;
        for (int level = 0; level < 3; ++level) {
            int total = 0;
            std::vector<std::string> parts = {"_frame",    "_fork_upper",  "_fork_lower",
                                              "_swingarm", "_side_plates", "_front_plate"};
            for (std::string &p : parts)
                p = "@" + std::string(family) + p;
            for (const char *shared : {"@front_wheel", "@rear_wheel", "@rider_body", "@rider_head", "@rider_plate"})
                parts.push_back(shared);
            for (const std::string &part : parts) {
                // A part without this level is drawn at the nearest one it has.
                int n = -1;
                for (int l = level; l >= 0 && n < 0; --l)
                    n = triangles(part + levels[l] + ".jm");
                ASSERT_GT(n, 0) << part << levels[level];
                total += n;
            }
            EXPECT_LE(total, budgets[level]) << "level " << level;
            EXPECT_LT(total, previous) << "level " << level;
            previous = total;
        }
    }
}

// Each family's frame is its own shape, not another's in other colours.
TEST_F(BikeModels, EveryFamilyHasItsOwnShape)
{
    std::set<std::vector<float>> shapes;
    for (const char *family : families) {
        Model m;
        ASSERT_TRUE(read("@" + std::string(family) + "_frame.jm", &m)) << family;
        std::vector<float> all;
        for (const Mesh &mesh : m.meshes)
            all.insert(all.end(), mesh.positions.begin(), mesh.positions.end());
        shapes.insert(all);
    }
    EXPECT_EQ(shapes.size(), std::size(families));
}

// The rider bends at elbows and knees without creasing: the vertices there
// are shared by the two bones that meet, every vertex's weights sum to 1,
// and no vertex is left to no bone.
TEST_F(BikeModels, RiderJointsAreSharedByTheBonesThatMeetThere)
{
    for (const char *name : {"@rider_body.jm", "@rider_body_fp.jm"}) {
        SCOPED_TRACE(name);
        Model m;
        ASSERT_TRUE(read(name, &m));
        ASSERT_EQ(m.bone_count, RIDER_BONES);
        const int pairs[4][2] = {{BONE_LEFT_UPPER_ARM, BONE_LEFT_FOREARM},
                                 {BONE_RIGHT_UPPER_ARM, BONE_RIGHT_FOREARM},
                                 {BONE_LEFT_THIGH, BONE_LEFT_SHIN},
                                 {BONE_RIGHT_THIGH, BONE_RIGHT_SHIN}};
        int shared[4] = {};
        for (const Mesh &mesh : m.meshes)
            for (int v = 0; v < mesh.vertex_count; ++v) {
                const float *w = &mesh.weights[(size_t)v * RIDER_BONES];
                float sum = 0;
                for (int b = 0; b < RIDER_BONES; ++b)
                    sum += w[b];
                EXPECT_NEAR(sum, 1, 1e-3) << v;
                for (int j = 0; j < 4; ++j)
                    shared[j] += w[pairs[j][0]] > 0.1f && w[pairs[j][1]] > 0.1f;
            }
        for (int j = 0; j < 4; ++j)
            EXPECT_GT(shared[j], 8) << "joint " << j;
    }
}

// Beside every picture of a bike, the wheels, the riding gear, a helmet and
// a prop lie its "_norm" and "_spec" maps; a normal map's normals point out
// of the surface and have unit length.
TEST_F(BikeModels, EveryBikeRiderHelmetAndPropPictureHasItsMaps)
{
    std::vector<std::string> pictures = {"@wheels.png",    "@rider_body.png",    "@rider_head.png",
                                         "@yz250f_se.png", "@props/haybale.png", "@props/starttower.png"};
    for (const char *family : families)
        for (const char *skin : {"", "-alt1", "-alt2"})
            pictures.push_back("@" + std::string(family) + skin + ".png");
    for (const char *family : families)
        pictures.push_back("@rider_body-" + std::string(family) + ".png");
    for (const std::string &picture : pictures) {
        SCOPED_TRACE(picture);
        std::string stem = picture.substr(0, picture.size() - 4);
        Image normals, specular;
        ASSERT_TRUE(read_image_png((stem + "_norm.png").c_str(), &normals));
        ASSERT_TRUE(read_image_png((stem + "_spec.png").c_str(), &specular));
        for (size_t k = 0; k < normals.pixels.size(); k += (size_t)normals.channels * 97) {
            float n[3];
            for (int i = 0; i < 3; ++i)
                n[i] = normals.pixels[k + i] / 127.5f - 1;
            ASSERT_GT(n[2], 0.2f);
            ASSERT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1, 0.05f);
        }
    }
}

// Every roster rider wears gear, a helmet and graphics that are in the data.
TEST_F(BikeModels, EveryRosterOutfitIsInTheData)
{
    const RosterRider *roster = robot_roster();
    for (int k = 0; k < ROSTER_SIZE; ++k) {
        const RiderOutfit &o = roster[k].outfit;
        for (const std::string *skin : {&o.body_texture, &o.head_texture, &o.bike_texture, &o.wheel_texture}) {
            if (skin->empty())
                continue;
            GameFile *f = gf_open(skin->c_str(), "rb");
            EXPECT_NE(f, nullptr) << o.number << " " << *skin;
            if (f)
                gf_close(f);
        }
        EXPECT_EQ(o.body_texture.find("@rider_body-"), 0u) << o.number;
    }
}

} // namespace
