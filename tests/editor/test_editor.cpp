/*
 * Drives the track editor through the same key and step calls a window would make, then reads back
 * the ground heights, the undo count, the selected items and the status message. The fixture fills
 * in a terrain by hand before opening the editor on it, and stroke wraps the press, step and
 * release that make one edit. The editor works on the fixture's own track, so height sees each
 * edit at once. The last test needs no editor and covers the text form of gradients and the names
 * made from file names.
 */
#include "editor/editor.h"
#include "files/game_file.h"
#include "platform/language.h"
#include "test_folders.h"
#include "track/track.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// A flat 1024-foot ground of 65 x 65 points, 16 feet apart, and the editor
// on it in a 512 x 512 window at zoom 1 (one pixel a foot).
struct EditorTest : ::testing::Test {
    Track track;
    Editor editor;
    MenuKeys keys;
    void SetUp() override
    {
        Terrain &t = track.terrain;
        // The sizes have to agree: 64 gaps of 16 feet make 1024, and 64 gaps need 65 points a
        // side.
        t.level = 5, t.tiles_per_side = 32, t.points_per_side = 65, t.spacing = 16, t.extent = 1024;
        t.heights.assign(65 * 65, 10);
        t.shading.assign(65 * 65 * 3, 100);
        t.min_height = t.max_height = 10;
        track.serial = 1;
        editor_open(&editor, &track);
        editor.width = editor.height = 512;
        keys.cursor_left = 8192;
    }
    // Points are stored row by row, so (32, 32) lies at world 512, 512, right under the stroke.
    float height(int i, int j) { return track.terrain.heights[(size_t)j * 65 + i]; }
    // One stroke of the current tool at the window's centre (world 512, 512).
    void stroke(int steps = 1)
    {
        // Pixel 256 is the middle of the 512-pixel window. The pointer is set on each call, so a
        // test that moved it still strokes the centre.
        editor.pointer[0] = editor.pointer[1] = 256;
        editor_key(&editor, keys, keys.cursor_left, true);
        for (int s = 0; s < steps; ++s)
            editor_step(&editor);
        // The release ends the stroke, which also puts "OK" in the message. A message from the
        // middle of a stroke must be read before this call.
        editor_key(&editor, keys, keys.cursor_left, false);
    }
};

TEST_F(EditorTest, RaiseWeighsByDistanceAndGrowsOnlyOnce)
{
    editor.pointer[0] = editor.pointer[1] = 256;
    float x, z;
    editor_to_world(editor, 256, 256, &x, &z);
    EXPECT_FLOAT_EQ(x, 512);
    EXPECT_FLOAT_EQ(editor_pixel(editor), 1);
    stroke(100); // steps 0, 32, 64, 96 each apply; the growth rule holds it
    // The ground starts at 10 and the default strength is 8, giving 18. Three points further on,
    // at 48 feet, half of that gives 14.
    EXPECT_FLOAT_EQ(height(32, 32), 18) << "the centre rises by the strength";
    EXPECT_FLOAT_EQ(height(35, 32), 14) << "48 feet out: weight 0.5";
    EXPECT_FLOAT_EQ(height(36, 32), 10) << "64 feet out: outside the brush";
    EXPECT_EQ(editor.message, "OK");

    editor.items[ITEM_SUBMODE].index = 2; // Lower Only
    stroke(1);
    EXPECT_FLOAT_EQ(height(32, 32), 18) << "Lower Only never raises";
}

TEST_F(EditorTest, HeightsTheFilesCannotHoldAreRefused)
{
    track.terrain.heights.assign(65 * 65, 99995);
    // The heights were written past the editor, so they are committed before the stroke begins.
    editor_commit(&editor);
    // Raising 99995 by 8 would give 100003, which is refused, and the ground stays as it was.
    stroke();
    EXPECT_FLOAT_EQ(height(32, 32), 99995);
    EXPECT_EQ(editor.message, "OK") << "the stroke ended";
    editor.pointer[0] = editor.pointer[1] = 256;
    // The same stroke by hand, stopping before the release so that the refusal can still be read.
    editor_key(&editor, keys, keys.cursor_left, true);
    editor_step(&editor);
    EXPECT_EQ(editor.message, "Heights beyond the track's limits refused!");
    editor_key(&editor, keys, keys.cursor_left, false);
}

TEST_F(EditorTest, UndoRingKeepsSevenLevelsBack)
{
    EXPECT_FALSE(editor_undo(&editor));
    EXPECT_EQ(editor.message, "No more undo levels!");
    stroke();
    EXPECT_TRUE(editor_undo(&editor));
    EXPECT_EQ(editor.message, "Undo!");
    EXPECT_FLOAT_EQ(height(32, 32), 10);
    for (int k = 0; k < 9; ++k)
        stroke();
    // Nine strokes are more than the ring holds, so the count stops at UNDO_LEVELS. Seven undos
    // then succeed and the eighth returns false.
    EXPECT_EQ(editor.undo_count, UNDO_LEVELS);
    for (int k = 0; k < 7; ++k)
        EXPECT_TRUE(editor_undo(&editor)) << k;
    EXPECT_FALSE(editor_undo(&editor));
    // Backspace is undo too.
    editor_key(&editor, keys, 8, true);
    EXPECT_EQ(editor.message, "No more undo levels!");
}

// The status line speaks the player's language: "OK" after a stroke, and
// the editor opened in Russian.
TEST_F(EditorTest, TheStatusLineIsTranslated)
{
    language_start(GAME_DIR "/locale");
    language_choose("ru");
    // SetUp opened the editor before the language changed, so it is opened again to get its first
    // message in Russian.
    editor_open(&editor, &track);
    EXPECT_EQ(editor.message, translate("OK"));
    // In English translate gives back its argument. Without this check the line above would also
    // pass if no catalogue had been loaded.
    EXPECT_NE(editor.message, "OK") << "the Russian catalogue's";
    stroke(1);
    EXPECT_EQ(editor.message, translate("OK"));
    // The language belongs to the process and not to the fixture, so it is put back for the tests
    // that follow.
    language_choose("en");
    EXPECT_EQ(std::string(translate("Pov!")), "Pov!");
}

TEST_F(EditorTest, KeysZoomAndStrength)
{
    // A key press moves the zoom by 0.5. From -1.75 that would be -2.25, which is held at -2, and
    // 30 presses up from there give -2 + 15 = 13.
    editor.items[ITEM_ZOOM].value = -1.75;
    editor_key(&editor, keys, '-', true);
    EXPECT_EQ(editor.items[ITEM_ZOOM].value, -2);
    for (int k = 0; k < 30; ++k)
        editor_key(&editor, keys, '=', true);
    EXPECT_EQ(editor.items[ITEM_ZOOM].value, 13) << "the key has no upper limit";
    editor_key(&editor, keys, ']', true);
    EXPECT_EQ(editor.items[ITEM_STRENGTH].value, 16);
    editor_key(&editor, keys, '9', true);
    EXPECT_EQ(editor.tool, TOOL_TIMING_GATE);
    EXPECT_EQ(editor.message, "Pressed 0x39 ('9')");
    EXPECT_FALSE(editor_key(&editor, keys, '\t', true)) << "Tab leaves the view";
}

TEST_F(EditorTest, GradientsProfilesAndPaint)
{
    Gradient g;
    // The line is 100 feet long, so flattening gives points at distances 0 and 100, both with
    // value 0.
    g.start[0] = 100, g.start[1] = 100, g.end[0] = 200, g.end[1] = 100;
    gradient_flatten(&g);
    EXPECT_EQ(g.t, (std::vector<float>{0, 100}));
    EXPECT_EQ(gradient_value(g, 50), 0);
    // With values 0 and 10 at the ends, distance 50 gives 5. Distances off either end take the
    // value of the nearer end.
    g.v[1] = 10;
    EXPECT_FLOAT_EQ(gradient_value(g, 50), 5);
    EXPECT_FLOAT_EQ(gradient_value(g, -5), 0);
    EXPECT_FLOAT_EQ(gradient_value(g, 500), 10);
    g.kind[0] = 1; // a curve with the line's slope at both ends is the line
    EXPECT_NEAR(gradient_value(g, 25), 2.5, 1e-5);

    // A new gradient pulls the brushed ground toward height 0.
    editor.pointer[0] = editor.pointer[1] = 256;
    // The key acts on the item under the pointer, so the hover is set just for this press and
    // cleared before the stroke.
    editor.hovered = ITEM_NEW_GRADIENT;
    editor_key(&editor, keys, 'a', true);
    editor.hovered = -1;
    ASSERT_EQ(editor.gradient, 0);
    editor.tool = TOOL_LINEAR_PAINT;
    // At strength 1 a single step takes the centre all the way from 10 to the gradient's 0.
    editor.items[ITEM_STRENGTH].value = 1;
    stroke(1);
    EXPECT_FLOAT_EQ(height(32, 32), 0);
}

TEST(EditorFiles, EdinfoAndSceneIdentifiers)
{
    TempDir dir;
    // The fields of a point are kind, distance and value. Kept are 1 0 0 and 0 7 2; the point at 3
    // comes after 7 and is dropped. The misspelt word and the nan drop their whole lines, while
    // leading spaces do no harm.
    write_file(dir / "edinfo", "add_point 1 0 5\n  add_gradient 1 2 3 4\nadd_point 1 0 0\nadd_point 0 7 2\n"
                               "add_point 0 3 9\nadd_gradientx 9 9 9 9\nadd_gradient 5 6 nan 8\n");
    GameFile *f = gf_open((dir / "edinfo").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::vector<Gradient> list;
    // Lines that are left out do not make the read fail.
    EXPECT_EQ(edinfo_read(&list, f), 0);
    gf_close(f);
    ASSERT_EQ(list.size(), 1u) << "a point before any gradient and unreadable lines are left out";
    EXPECT_EQ(list[0].t, (std::vector<float>{0, 7})) << "a point out of order is left out";
    EXPECT_EQ(list[0].kind, (std::vector<unsigned char>{1, 0}));
    // The folder and the extension go, and a hyphen turns into an underscore. A leading underscore
    // appears where the name had a folder or starts with a digit, so plain tree has none.
    EXPECT_EQ(pov_identifier("@models/7tree.jm"), "_7tree");
    EXPECT_EQ(pov_identifier("@tree.jm"), "tree");
    EXPECT_EQ(pov_identifier("@2.jm"), "_2");
    EXPECT_EQ(pov_identifier("@billboards/pine-tree.png"), "_pine_tree");
}

} // namespace
