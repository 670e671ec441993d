// The generated game data: deterministic, complete, and readable by the
// game's own readers.
#include "test_folders.h"

#include "files/archive.h"
#include "files/digest.h"
#include "files/file_index.h"
#include "files/font_cells.h"
#include "files/game_file.h"
#include "files/image.h"
#include "platform/messages.h"
#include "platform/utf8.h"
#include "race/lines.h"
#include "track/shape.h"
#include "track/track.h"
#include "track/track_list.h"

#include <gtest/gtest.h>

#include <array>

#include <cmath>
#include <cstring>
#include <set>

namespace
{

// The game's own data folder of this build.
class GeneratedData : public ::testing::Test
{
  protected:
    // Googletest builds a new fixture object for every test, so each test has a home folder of its
    // own.
    TempDir home;
    // Tests that go through several tracks load them one after another into this same object;
    // TearDown unloads the last.
    Track track;
    void SetUp() override
    {
        // The folders come first because the readers look files up through them. The log is
        // cleared afterwards, so that only messages from the test itself remain in it.
        use_game_folders(home.path, GAME_DIR);
        message_log_clear();
    }
    void TearDown() override
    {
        // This also runs after tests that loaded no track, so unload_track has to accept a track
        // that was never filled. The folders are reset only after it.
        unload_track(&track);
        use_game_folders("", "");
    }
    // Returns the listed names that end in the suffix, without the @ that callers put in front to
    // open them.
    std::vector<std::string> names_ending(const char *suffix)
    {
        std::vector<std::string> out;
        size_t n = strlen(suffix);
        // The list ends with a null pointer.
        for (const char *const *name = gf_list_names(); *name; ++name) {
            std::string s = *name;
            // The length test must stay first: for a name shorter than the suffix, s.size() - n
            // would wrap round to a huge position and compare would throw.
            if (s.size() >= n && s.compare(s.size() - n, n, suffix) == 0)
                out.push_back(s);
        }
        return out;
    }
};

// The build generated the data once; a second generation here, taught the
// same way when the build teaches, gives the same bytes.
TEST(GeneratedDataBuild, TwoGenerationsGiveTheSameBytes)
{
    TempDir a;
    std::string error;
    // The path is quoted for the shell that system starts.
    std::string command = std::string(DATAGEN_EXE) + " '" + a.path + "/data'";
    ASSERT_EQ(system(command.c_str()), 0);
    // Teaching works on the folder before it is packed, so its results are part of the archive
    // that gets compared.
    if (SHIPPED_LINES) {
        ASSERT_EQ(system((std::string(TEACH_EXE) + " '" + a.path + "/data'").c_str()), 0);
    }
    // The archive is written beside the data folder and not into it, so it cannot become part of
    // its own contents.
    ASSERT_TRUE(archive_pack_folder(a.path + "/data", a.path + "/zzzz.saf", &error)) << error;
    uint8_t built[DIGEST_SIZE], again[DIGEST_SIZE];
    // SIZE_MAX as the prefix length takes in the whole file.
    ASSERT_TRUE(digest_file_prefix(std::string(GAME_DIR) + "/zzzz.saf", SIZE_MAX, built));
    ASSERT_TRUE(digest_file_prefix(a / "zzzz.saf", SIZE_MAX, again));
    // Compared as hex text so that a failure prints both digests readably.
    EXPECT_EQ(digest_hex(again), digest_hex(built)) << "the build made other bytes";
}

TEST_F(GeneratedData, EveryTrackIsListedWithItsName)
{
    TrackList list = build_track_list(false);
    // The order is that of the displayed names, not of the folders: stadium precedes quarry
    // because Night Stadium sorts before Quarry Flats. Both lists run in parallel, so one index
    // serves folder and name.
    EXPECT_EQ(list.folders, (std::vector<std::string>{"dunes", "stadium", "quarry", "rabbithill"}));
    EXPECT_EQ(list.names, (std::vector<std::string>{"Dune Run", "Night Stadium", "Quarry Flats", "Rabbit Hill"}));
}

TEST_F(GeneratedData, EveryTrackLoadsCompletelyWithoutAWarning)
{
    // The stadium is smaller, has the stands' concrete as a surface of its
    // own and a glare at each floodlight instead of the sun's.
    const struct {
        const char *folder;
        float least_extent;
        size_t surfaces, flares;
    } tracks[] = {
        {"rabbithill", 1000, 18, 1}, {"quarry", 1000, 18, 1}, {"dunes", 1000, 18, 1}, {"stadium", 700, 19, 8}};
    for (const auto &expected : tracks) {
        const char *folder = expected.folder;
        message_log_clear();
        ASSERT_EQ(load_track(&track, folder, ""), 1) << folder << ": " << message_log_line(0);
        // A load can succeed and still have logged something, so the empty log is checked apart
        // from the return value.
        EXPECT_STREQ(message_log_line(0), "") << folder;
        const Terrain &t = track.terrain;
        EXPECT_EQ(t.level, 8);
        EXPECT_GE(t.extent, expected.least_extent);
        EXPECT_LE(t.extent, 2000);
        EXPECT_EQ(t.surfaces.size(), expected.surfaces);
        const TrackObjects &o = track.objects;
        EXPECT_EQ(o.gates.starts.size(), 40u) << folder;
        EXPECT_GE(o.gates.checkpoints.size(), 20u) << folder;
        EXPECT_EQ(o.gates.first_lap_timed, (int)o.gates.checkpoints.size());
        EXPECT_GT(o.statues.size(), 40u);
        // A null shape means the statue is placed but has nothing to draw; its name tells which
        // shape is missing.
        for (const Statue &s : o.statues)
            EXPECT_NE(s.shape, nullptr) << s.shape_name;
        // More than a hundred billboards must exist beyond the ROOST_BILLBOARDS count.
        EXPECT_GT(o.billboards.size(), (size_t)ROOST_BILLBOARDS + 100);
        EXPECT_EQ(o.flaggers.start.billboard >= 0, true);
        EXPECT_FALSE(o.flaggers.course.empty());
        EXPECT_EQ(o.lighting.flares.size(), expected.flares);
        EXPECT_GT(o.lighting.fog_density, 0);
        // Decals need their textures, which load only with GL; the file still parses.
        GameFile *decals = gf_open(("@" + std::string(folder) + "/decals").c_str(), "rb");
        // Fatal on failure, because the reads below need an open file.
        ASSERT_NE(decals, nullptr);
        float x, z, angle, length, aspect;
        char name[1024];
        int ruts = 0;
        // A complete record gives six conversions, so the loop ends at the end of the file or at
        // the first record that does not fit. The blank at the end of the format skips the line
        // break before the next bracket, and 1023 leaves room for the terminating zero in name.
        while (gf_scanf(decals, "[ %f %f ] %f %f %f %1023s ", &x, &z, &angle, &length, &aspect, name) == 6)
            ++ruts;
        gf_close(decals);
        EXPECT_GT(ruts, 100) << folder;

        // Checkpoints lie on the ground, 60 to 100 feet apart, wide enough.
        const auto &cps = o.gates.checkpoints;
        // Adds up the gaps between neighbouring checkpoints. The stretch from the last one back to
        // the first is not in the sum.
        float lap = 0;
        for (size_t k = 1; k < cps.size(); ++k) {
            // Only the horizontal distance counts, components 0 and 2; the height in component 1
            // is left out. It is a straight line between centres, so it is shorter than the way
            // ridden through a bend.
            float dx = cps[k].centre[0] - cps[k - 1].centre[0], dz = cps[k].centre[2] - cps[k - 1].centre[2];
            float gap = std::sqrt(dx * dx + dz * dz);
            EXPECT_GT(gap, 45) << folder << " " << k;
            EXPECT_LT(gap, 105) << folder << " " << k;
            EXPECT_GE(cps[k].radius, 15);
            lap += gap;
        }
        // 40 to 60 seconds at the 50 to 70 ft/s of a good rider.
        EXPECT_GT(lap, 2000) << folder;
        // The limits are the two extremes multiplied out: 40 seconds at 50 ft/s is 2000 feet, and
        // 60 seconds at 70 ft/s is 4200.
        EXPECT_LT(lap, 4200) << folder;
    }
}

TEST_F(GeneratedData, EveryTrackShipsLinesForEverySkillCoveringEverySection)
{
    if (!SHIPPED_LINES)
        GTEST_SKIP() << "this build ships no learnt lines";
    for (const char *folder : {"rabbithill", "quarry", "dunes", "stadium"}) {
        ASSERT_EQ(load_track(&track, folder, ""), 1) << folder;
        for (int skill = 0; skill < 3; ++skill) {
            // A new table for each skill, built from the gates of the track just loaded. With a
            // reused one, lines of the previous skill could hide a section that this skill leaves
            // empty.
            LineTable table = line_table_for(track.objects.gates);
            ASSERT_FALSE(table.sections.empty()) << folder;
            EXPECT_GT(lines_load(&table, folder, skill), 0) << folder << " " << skill;
            int tested = 0;
            for (const auto &section : table.sections) {
                // One slot with points is enough for a section to count as covered; its other
                // slots may be empty.
                bool any = false;
                for (const LineSlot &line : section) {
                    any |= !line.points.empty();
                    // This sum is only printed for information; no expectation depends on it.
                    tested += line.tested;
                }
                EXPECT_TRUE(any) << folder << " " << lines_file_name(skill);
            }
            printf("%s %s: %d robot runs on its lines\n", folder, lines_file_name(skill), tested);
        }
    }
}

TEST_F(GeneratedData, TransitionTilesCarryTheirCornerCodes)
{
    ASSERT_EQ(load_track(&track, "rabbithill", ""), 1);
    const auto &s = track.terrain.surfaces;
    // Fatal on failure, because fixed indices into the list follow.
    ASSERT_EQ(s.size(), 18u);
    EXPECT_EQ(s[0].texture_file, "grass.png");
    EXPECT_EQ(s[1].texture_file, "dirt.png");
    std::set<int> masks;
    // The first four surfaces are plain ones; the fourteen from index 4 on are transition tiles.
    for (size_t k = 4; k < s.size(); ++k) {
        // The code packs two surface indices and a corner mask: bits 16 to 23 and 8 to 15 hold the
        // indices into this same list, the low four bits the mask. For example 0x010005 is dirt
        // (1) with grass (0) and mask 5.
        EXPECT_EQ((s[k].code >> 16) & 0xff, 1) << s[k].texture_file; // dirt
        EXPECT_EQ((s[k].code >> 8) & 0xff, 0) << s[k].texture_file;  // grass
        masks.insert(s[k].code & 15);
    }
    // Four corners give 16 patterns, and leaving out all and none makes 14. Fourteen tiles with
    // fourteen different masks also means that none is repeated.
    EXPECT_EQ(masks.size(), 14u);                                      // every mixed corner pattern
    EXPECT_EQ(s[3].roost[0].kind, 2);                                  // mud splashes
    EXPECT_GT(surface_friction(s[2], 20), surface_friction(s[0], 20)); // hardpack grips more than grass
}

TEST_F(GeneratedData, EveryPictureAndShapeParses)
{
    // Counted because the loops would pass without checking anything if the lists came back empty.
    int pictures = 0;
    for (const std::string &name : names_ending(".png")) {
        Image image;
        EXPECT_TRUE(read_image_png(("@" + name).c_str(), &image)) << name << ": " << image_error();
        ++pictures;
    }
    for (const std::string &name : names_ending(".ppm")) {
        GameFile *f = gf_open(("@" + name).c_str(), "rb");
        ASSERT_NE(f, nullptr) << name;
        Image image;
        // Not fatal, so that the file is closed below even when a picture does not parse.
        EXPECT_TRUE(read_image_ppm(f, &image)) << name << ": " << image_error();
        gf_close(f);
        ++pictures;
    }
    EXPECT_GT(pictures, 40);
    for (const std::string &name : names_ending(".shp"))
        EXPECT_NE(shape_load(("@" + name).c_str()), nullptr) << name;
}

} // namespace

namespace
{

// Reads a JM model as the format lays it out; false with a reason on error.
bool check_jm(GameFile *f, std::string *why)
{
    // Version 1 has no bone line, so bones stays 0 and the vertex size below is right for both
    // versions.
    int version = 0, bones = 0;
    char name[1024];
    if (gf_scanf(f, "JM%d", &version) != 1 || (version != 1 && version != 2))
        return *why = "header", false;
    if (version == 2 && gf_scanf(f, "%d %1023s", &bones, name) != 2)
        return *why = "bones", false;
    int meshes = 0;
    float shininess, reflectivity, r, g, b;
    int vertices, triangles;
    // Each mesh starts with seven values. The loop ends at the first header that does not give all
    // seven, the end of the file included.
    while (gf_scanf(f, "%f %f %f %f %f %d %d", &shininess, &reflectivity, &r, &g, &b, &vertices, &triangles) == 7) {
        ++meshes;
        for (int v = 0; v < vertices; ++v) {
            float value;
            // A vertex has eight floats plus one for each bone, so a model with 3 bones has 11. A
            // wrong count here would shift every later read.
            for (int k = 0; k < 8 + bones; ++k)
                if (gf_scanf(f, "%f", &value) != 1)
                    return *why = "vertex " + std::to_string(v), false;
        }
        for (int t = 0; t < 3 * triangles; ++t) {
            int index;
            // The index is tested only after a successful read, and against the vertex count of
            // its own mesh, as numbering restarts with each mesh. The reason names the triangle:
            // entry 7 belongs to triangle 2.
            if (gf_scanf(f, "%d", &index) != 1 || index < 0 || index >= vertices)
                return *why = "triangle " + std::to_string(t / 3), false;
        }
    }
    // The comma expression stores the reason and yields false, so a file with a header but no mesh
    // is rejected too.
    return meshes > 0 || (*why = "no mesh", false);
}

// The front number plate's number faces ahead; its back, which the rider
// looks down on, is plain plastic: one texel of the plate's corner, not the
// number mirrored.
TEST_F(GeneratedData, FrontPlatesShowTheirNumberOnlyAhead)
{
    int plates = 0;
    for (const std::string &name : names_ending("_front_plate.jm")) {
        GameFile *f = gf_open(("@" + name).c_str(), "rb");
        ASSERT_NE(f, nullptr) << name;
        int version = 0, vertices = 0, triangles = 0;
        float material[5];
        ASSERT_EQ(gf_scanf(f, "JM%d", &version), 1);
        // No bone line is read between the two headers, so a plate has to be laid out as version
        // 1, with eight floats a vertex. Only the first mesh is looked at.
        ASSERT_EQ(gf_scanf(f, "%f %f %f %f %f %d %d", &material[0], &material[1], &material[2], &material[3],
                           &material[4], &vertices, &triangles),
                  7);
        std::vector<std::array<float, 8>> v((size_t)vertices);
        for (auto &vertex : v)
            for (float &value : vertex)
                ASSERT_EQ(gf_scanf(f, "%f", &value), 1) << name;
        gf_close(f);
        // The next statement takes the normal of vertex 0, so there must be one.
        ASSERT_FALSE(v.empty());
        // The first face made is the front; the back faces the other way.
        const float *front = &v[0][3];
        // Sets, so that vertices sharing a texture position count once and the sizes give the
        // number of different positions.
        std::set<std::pair<float, float>> front_uv, back_uv;
        for (const auto &vertex : v) {
            // Dot product of this vertex's normal with the front's. For unit normals it is 1 in
            // the same direction and -1 in the opposite one; the 0.99 limits allow about 8
            // degrees. Edge faces lie near 0 and go into neither set.
            float facing = vertex[3] * front[0] + vertex[4] * front[1] + vertex[5] * front[2];
            if (facing > 0.99f)
                front_uv.insert({vertex[6], vertex[7]});
            else if (facing < -0.99f)
                back_uv.insert({vertex[6], vertex[7]});
        }
        // More than three positions means at least four, as the corners of a picture need.
        EXPECT_GT(front_uv.size(), 3u) << name << ": the number lies across the front";
        EXPECT_EQ(back_uv.size(), 1u) << name << ": the back shows the picture";
        ++plates;
    }
    EXPECT_GE(plates, 9);
}

TEST_F(GeneratedData, EveryModelHasValidMeshesAndTheFontsTheirCells)
{
    std::vector<std::string> models = names_ending(".jm");
    // That makes at least 71 models, so a list cut short fails here before the loop.
    EXPECT_GE(models.size(), 9u * 7 + 8);
    for (const std::string &name : models) {
        GameFile *f = gf_open(("@" + name).c_str(), "rb");
        ASSERT_NE(f, nullptr) << name;
        std::string why;
        EXPECT_TRUE(check_jm(f, &why)) << name << ": " << why;
        gf_close(f);
    }
    // The figures' fonts: the top row marks every cell's left edge, plus the
    // end of the last.
    for (const char *name : {"@numbers.png", "@numbers-condensed.png"}) {
        Image image;
        ASSERT_TRUE(read_image_rgba(name, &image)) << name;
        // The top left pixel is the left edge of the first cell, so its colour serves as the
        // marker colour.
        const uint8_t *sep = image.pixels.data();
        int marks = 0;
        for (int x = 0; x < image.width; ++x)
            marks += memcmp(&image.pixels[(size_t)x * 4], sep, 4) == 0;
        // Ten figures have ten left edges, and the end of the last makes eleven. The count holds
        // only if each mark is one pixel wide.
        EXPECT_EQ(marks, 11) << name;
        EXPECT_TRUE(is_power_of_two(image.width) && is_power_of_two(image.height)) << name;
    }
    // The text font: every letter of the languages and names it serves
    // (a name in three alphabets among them) has a cell of its own in its
    // table, not the missing-glyph box, with ink in it; the box too.
    Image text;
    ASSERT_TRUE(read_image_rgba("@font.png", &text));
    EXPECT_TRUE(is_power_of_two(text.width) && is_power_of_two(text.height));
    FontCells cells;
    ASSERT_TRUE(font_cells_load_text(&cells, &text));
    EXPECT_GT(cells.kerning.size(), 100u) << "the face's kerning";
    // The sample ends its symbols with U+25A1, the missing-glyph box itself, so that the box is
    // checked for ink like any letter.
    const char *sample = "AZaz09!~ \u00e4\u00f6\u00fc\u00df\u00e9\u00e7\u00f1\u00e3\u00f5\u0105\u0119\u0142"
                         "\u017c\u0159\u0161\u010d\u016f\u0151\u021b\u03a9\u03bc\u03ad\u03b3\u0414\u0436"
                         "\u0451\u0491\u0457\u0454\u20ac\u201e\u201c\u00ab\u00bb\u2014\u2026\u25a1"
                         " J\u00fcrgen \u03a9\u03bc\u03ad\u03b3\u03b1 \u0414\u043c\u0438\u0442\u0440\u0438\u0439";
    const float *box;
    // Keeps the address of the box's rectangle. The loop compares addresses, not contents: a
    // character without a cell of its own gets this same pointer.
    font_advance(cells, cells.missing, &box);
    const char *at = sample;
    // utf8_next moves the pointer past one character, and its 0 at the end of the text ends the
    // loop.
    while (uint32_t c = utf8_next(&at)) {
        // A blank has no ink and would fail the check below.
        if (c == ' ')
            continue;
        const float *r;
        font_advance(cells, c, &r);
        ASSERT_NE(r, nullptr) << std::hex << c;
        if (c != cells.missing) {
            EXPECT_NE(r, box) << "U+" << std::hex << c << " is drawn as the missing-glyph box";
        }
        float ink = 0;
        // The rectangle holds fractions of the picture, left, top, right and bottom, so 0.25 of a
        // width of 256 is column 64. The sum runs over the fourth byte of each pixel, its alpha.
        for (int y = (int)(r[1] * text.height); y < (int)(r[3] * text.height); ++y)
            for (int x = (int)(r[0] * text.width); x < (int)(r[2] * text.width); ++x)
                ink += text.pixels[((size_t)y * text.width + x) * 4 + 3];
        EXPECT_GT(ink, 0) << "no ink in the cell of U+" << std::hex << c;
    }
    // This ties the box to the code point in the sample, the one that the comparison above leaves
    // out.
    EXPECT_EQ(cells.missing, 0x25a1u);
}

} // namespace
