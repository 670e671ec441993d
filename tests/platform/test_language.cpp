// The game's words in each language: the catalogues built from po/, the
// switch at run time, plural forms, the test language; and every label of
// every page fitting its row in every language.
#include "files/font_cells.h"
#include "files/image.h"
#include "platform/language.h"
#include "test_folders.h"
#include "track/track_list.h"
#include "ui/config.h"
#include "ui/lists.h"
#include "ui/menu.h"
#include "ui/menu_local.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

// Starts the catalogues of the build with the environment given (null
// unsets a variable) and returns to English when done.
struct LanguageFixture : ::testing::Test {
    void start(const char *language, const char *lang)
    {
        for (const char *name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
            unsetenv(name);
        if (language)
            setenv("LANGUAGE", language, 1);
        if (lang)
            setenv("LANG", lang, 1);
        language_start(GAME_DIR "/locale");
    }
    void TearDown() override { language_choose("en"); }
};

TEST_F(LanguageFixture, EachLanguageIsChosenAtOnceAndSwitchedBack)
{
    start(nullptr, "C");
    static const struct {
        const char *code, *quit, *start_button;
    } cases[] =
        {
            {"de", "Beenden", "Start"}, {"fr", "Quitter", "Départ"}, {"es", "Salir", "Salida"},
            {"it", "Esci", "Via"},      {"pt_BR", "Sair", "Largar"}, {"pl", "Wyjdź", "Start"},
            {"cs", "Konec", "Start"},   {"ru", "Выход", "Старт"},    {"uk", "Вихід", "Старт"},
            {"en", "Quit", "Start"},    {"", "Quit", "Start"}, // the system's C locale reads English
            {"xx_YY", "Quit", "Start"},                        // a language not shipped
        };
    // The switch happens while the sound and worker threads run: it never
    // touches the environment they read.
    const std::string environment = getenv("LANGUAGE") ? getenv("LANGUAGE") : "";
    for (const auto &c : cases) {
        language_choose(c.code);
        EXPECT_EQ(getenv("LANGUAGE") ? getenv("LANGUAGE") : "", environment) << c.code;
        EXPECT_STREQ(translate("Quit"), c.quit) << c.code;
        EXPECT_STREQ(translate("Start"), c.start_button) << c.code;
    }
    EXPECT_STREQ(translate(""), "") << "the empty text is not the catalogue's header";
}

TEST_F(LanguageFixture, TheSystemLanguageComesFromTheEnvironment)
{
    static const struct {
        const char *language, *lang, *in_use, *quit;
    } cases[] = {
        {nullptr, "de_AT.UTF-8", "de", "Beenden"}, // a territory not shipped reads its language
        {nullptr, "pt_BR.UTF-8", "pt_BR", "Sair"},
        {"ru:de", "de_DE.UTF-8", "ru", "Выход"}, // $LANGUAGE first
        {nullptr, "C", "en", "Quit"},
        {nullptr, nullptr, "en", "Quit"},
        {"", "uk_UA.UTF-8", "uk", "Вихід"},
    };
    for (const auto &c : cases) {
        start(c.language, c.lang);
        EXPECT_EQ(language_in_use(), c.in_use) << (c.lang ? c.lang : "(no LANG)");
        EXPECT_STREQ(translate("Quit"), c.quit) << (c.lang ? c.lang : "(no LANG)");
    }
}

TEST_F(LanguageFixture, PluralsFollowTheLanguage)
{
    start(nullptr, "C");
    static const struct {
        const char *code;
        unsigned long count;
        const char *shown;
    } cases[] = {
        {"ru", 1, "%d круг"},  {"ru", 3, "%d круга"},      {"ru", 5, "%d кругов"},   {"ru", 11, "%d кругов"},
        {"ru", 21, "%d круг"}, {"pl", 22, "%d okrążenia"}, {"pl", 25, "%d okrążeń"}, {"cs", 4, "%d kola"},
        {"fr", 0, "%d tour"},  {"de", 0, "%d Runden"},     {"en", 1, "%d lap"},      {"en", 2, "%d laps"},
    };
    for (const auto &c : cases) {
        language_choose(c.code);
        EXPECT_STREQ(translate_plural("%d lap", "%d laps", c.count), c.shown) << c.code << " " << c.count;
    }
}

TEST_F(LanguageFixture, TheTestLanguageMarksEveryTextLookedUp)
{
    start(nullptr, "C");
    language_choose("pseudo");
    std::string quit = translate("Quit");
    EXPECT_EQ(quit.front(), '[');
    EXPECT_EQ(quit.back(), ']');
    EXPECT_GT(quit.size(), strlen("Quit") + 2);
    EXPECT_NE(quit.find("Qüî"), std::string::npos) << quit;
    // printf directives stay as they are.
    std::string format = translate("Track '%.150s' made\n");
    EXPECT_NE(format.find("%.150s"), std::string::npos) << format;
    char shown[200];
    snprintf(shown, sizeof shown, translate_plural("%d lap", "%d laps", 2), 2);
    EXPECT_NE(std::string(shown).find('2'), std::string::npos) << shown;
    // Asked for by the environment, as a translator starts the game.
    start("pseudo", "C");
    EXPECT_EQ(language_in_use(), "pseudo");
    EXPECT_EQ(translate("Quit")[0], '[');
}

// The width of a text in pixels at a row's unit, as drawn: a text wider
// than its box is condensed to fit, which reads well down to 4/5 of its
// width.
struct Measure {
    FontCells font;
    float width(const std::string &text, float unit) const { return font_text_width(font, text.c_str()) * unit * 0.8f; }
};

// Every label, title and translated value of every page fits its box at
// 640x480 and at 1280x720 in every language shipped.
TEST_F(LanguageFixture, EveryLabelFitsItsRowInEveryLanguage)
{
    TempDir home;
    use_game_folders(home.path, GAME_DIR);
    Measure m;
    Image picture;
    ASSERT_TRUE(read_image_rgba("@font.png", &picture));
    ASSERT_TRUE(font_cells_load_text(&m.font, &picture));
    start(nullptr, "C");

    Config config;
    config_defaults(&config);
    config_set_video_modes(&config, {"1280x720"});
    DemoList demos;
    TrackList tracks;
    tracks.folders = {"a"};
    tracks.names = {"Rabbit Hill"};
    int lineup[SLOTS] = {};
    MenuContext ctx;
    ctx.config = &config;
    ctx.demos = &demos;
    ctx.tracks = &tracks;
    ctx.lineup = lineup;
    Menus menus;
    menus_init(&menus, ctx, true);
    const MenuPage pages[] = {PAGE_MAIN,       PAGE_NEW_RACE,    PAGE_PLAYBACK,   PAGE_SERIES_LIST, PAGE_SERIES,
                              PAGE_TIME_TRIAL, PAGE_BIKE_SETUP,  PAGE_SUSPENSION, PAGE_STABILITY,   PAGE_CONTROLS,
                              PAGE_GRAPHICS,   PAGE_MULTIPLAYER, PAGE_HELP,       PAGE_RECORDS,     PAGE_OTHER_PLAYERS};
    const int sizes[][2] = {{640, 480}, {1280, 720}};
    int checked = 0;
    for (int l = 1; l < language_count; ++l) {
        language_choose(languages[l].code);
        std::string where_language = std::string(languages[l].code) + " ";
        for (MenuPage page : pages) {
            menu_set_page(&menus, page);
            for (const auto &size : sizes) {
                menu_layout(&menus, &ctx, size[0], size[1]);
                std::string where = where_language + std::to_string(size[0]) + "x" + std::to_string(size[1]) +
                                    " page " + std::to_string(page) + ": ";
                // The page's title over its rows.
                MenuGrid title_grid = menu_grid(size[0], size[1], 32);
                if (const char *title = menu_page_title(menus)) {
                    float room = title_grid.x(16) - title_grid.x(1) - title_grid.unit * 0.125f;
                    std::string shown = translate(title);
                    EXPECT_LE(m.width(shown, title_grid.unit), room) << where << "the title \"" << shown << "\"";
                }
                for (const MenuRow &row : menus.rows) {
                    MenuGrid g = menu_grid(size[0], size[1], row.grid);
                    float left = g.x(row.x), right = g.x(row.x + row.width), pad = g.unit * 0.125f;
                    std::string label = menu_label(row.label, row.label_number);
                    if (row.kind == ROW_BUTTON) {
                        EXPECT_LE(m.width(label, g.unit), right - left - pad)
                            << where << "the button \"" << label << "\"";
                        ++checked;
                        continue;
                    }
                    if (row.kind == ROW_LIST)
                        continue;
                    float split = left + (right - left) * row.label_fraction;
                    EXPECT_LE(m.width(label, g.unit), split - left - 2 * pad)
                        << where << "the label \"" << label << "\"";
                    ++checked;
                    float value_room = right - split - 2 * pad;
                    if (row.kind == ROW_NOTE) {
                        EXPECT_LE(m.width(row.text, g.unit), value_room) << where << "the help \"" << row.text << "\"";
                    }
                    if (row.kind == ROW_CHOICE && row.item) {
                        for (const std::string &name : row.item->names) {
                            std::string shown = translate(name.c_str());
                            if (shown != name) {
                                EXPECT_LE(m.width(shown, g.unit), value_room)
                                    << where << "the value \"" << shown << "\" of \"" << label << "\"";
                            }
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(checked, 1000);
}

} // namespace
