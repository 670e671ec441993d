/*
 * Sends key codes to the menus and the chat line with no window open, then reads back the
 * configuration, the laid-out rows and, where a Sim is attached, the race that the keys started.
 * MenuFixture owns the state and hands it to the menu functions through a MenuContext of pointers.
 * Rows exist as of the latest menu_layout, so tests open a page or ask for row() again before they
 * trust what is shown. A key that changes the page sets page_changed, which stays set until
 * frame() or open() clears it. The message log is shared by the whole process, so chat tests clear
 * it before reading its newest line.
 */
#include "net/browser.h"
#include "physics/rider.h"
#include "platform/messages.h"
#include "platform/names.h"
#include "platform/utf8.h"
#include "race/series.h"
#include "race/sim_fixture.h"
#include "render/hud.h"
#include "test_folders.h"
#include "track/track.h"
#include "track/track_list.h"
#include "ui/chat.h"
#include "ui/config.h"
#include "ui/lists.h"
#include "ui/menu.h"

#include "net/browser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

// Codes of the menu keys as the tests send them (any distinct values do).
MenuKeys test_keys()
{
    // Every code is 4096 or more, well clear of the plain characters such as ' ', 8 and 127 that
    // the tests send through the same functions.
    MenuKeys k;
    k.up = 4096 + 0x148, k.down = 4096 + 0x150, k.left = 4096 + 0x14b, k.right = 4096 + 0x14d;
    k.enter = 4096 + 0x1c, k.keypad_enter = 4096 + 0x11c, k.esc = 4096 + 1, k.pause = 4096 + 0x45;
    k.cursor_left = 8192, k.cursor_right = 8194, k.page_up = 4096 + 0x149, k.page_down = 4096 + 0x151;
    return k;
}

// The menus over a configuration, with no window, race or server.
struct MenuFixture {
    Config config;
    DemoList demos;
    TrackList tracks;
    int lineup[SLOTS] = {};
    // Holds the addresses of the members above, so a copied fixture would still work on the
    // original's configuration and lists.
    MenuContext ctx;
    Menus menus;

    // The defaults and lists are filled and the context is wired before menus_init receives it;
    // the layout comes last so that rows exist before the first key is sent.
    explicit MenuFixture(Sim *sim = nullptr)
    {
        config_defaults(&config);
        tracks.folders = {"a", "b"};
        tracks.names = {"Track A", "Track B"};
        ctx.config = &config;
        ctx.demos = &demos;
        ctx.tracks = &tracks;
        ctx.lineup = lineup;
        ctx.sim = sim;
        menus_init(&menus, ctx, true);
        menus.keys = test_keys();
        menu_layout(&menus, &ctx, 1024, 768);
    }
    void key(int code)
    {
        // The page is noted before the call because menu_key itself may change it; comparing
        // afterwards is how a change is noticed.
        int page = menus.page;
        menu_key(&menus, &ctx, code);
        // As the main loop does: a page change blocks the rest of the frame.
        if (menus.page != page)
            menus.page_changed = true;
    }
    // Starts the next frame: keys that were held back after a page change count again.
    void frame() { menus.page_changed = false; }
    void open(int page, int row = 0)
    {
        // A block left by an earlier key is lifted first. The row is set last, so the caller's
        // choice stands whatever the page change selected.
        frame();
        menu_set_page(&menus, page);
        menu_layout(&menus, &ctx, 1024, 768);
        menus.selected = row;
    }
    // Lays the page out again so that the row shows current values. The reference points into
    // menus.rows, so take it afresh after a later layout.
    const MenuRow &row()
    {
        menu_layout(&menus, &ctx, 1024, 768);
        return menus.rows[menus.selected];
    }
};

TEST(Menu, SelectionStopsAtTheFirstAndLastRow)
{
    MenuFixture f;
    f.key(f.menus.keys.up);
    EXPECT_EQ(f.menus.selected, 0);
    // Eleven presses go from row 0 to row 11; the other nine must leave the selection there.
    for (int i = 0; i < 20; ++i)
        f.key(f.menus.keys.down);
    EXPECT_EQ(f.menus.selected, 11);
    EXPECT_STREQ(f.row().label, "Quit");
}

TEST(Menu, ChoicesWrapBothWays)
{
    MenuFixture f;
    f.open(PAGE_NEW_RACE, 4); // Robot Skill: Novice, Amateur, Expert
    ASSERT_EQ(f.row().item, &f.config.skill);
    // With three choices the index runs from 0 to 2: right from 2 gives 0, left from 0 gives 2,
    // and the space bar steps forward as right does, giving 0 again.
    f.config.skill.index = 2;
    f.key(f.menus.keys.right);
    EXPECT_EQ(f.config.skill.index, 0);
    f.key(f.menus.keys.left);
    EXPECT_EQ(f.config.skill.index, 2);
    f.key(' ');
    EXPECT_EQ(f.config.skill.index, 0);
}

TEST(Menu, SliderFollowsClicksOnItsBar)
{
    MenuFixture f;
    f.open(PAGE_GRAPHICS);
    int row = 0;
    // The row is found by the address of the setting it edits, so the test does not depend on
    // where the slider stands on the page.
    for (; row < (int)f.menus.rows.size(); ++row)
        if (f.menus.rows[row].item == &f.config.roost_density) // 0..1000, step 10
            break;
    ASSERT_LT(row, (int)f.menus.rows.size());
    f.menus.selected = row;
    const MenuRow &r = f.row();
    ASSERT_GT(r.bar_right, r.bar_left);
    // The middle of the row's height, so that only the x position decides what a click does.
    f.menus.cursor_y = (float)(r.rect[1] + r.rect[3]) / 2;
    struct {
        float x;
        double expected;
    } cases[] = {
        {r.bar_left + 0.37f * (r.bar_right - r.bar_left), 370},
        {(float)r.bar_left - 10, 0}, // within 15 pixels of the bar: its minimum
        {(float)r.bar_left - 20, 0}, // further out: unchanged (still 0)
        {(float)r.bar_right + 1, 1000},
    };
    // The cases run in order on one setting: the third expects 0 because the second left it there.
    // The tolerance of 10 is one step of the slider.
    for (const auto &c : cases) {
        f.menus.cursor_x = c.x;
        f.key(f.menus.keys.cursor_left);
        EXPECT_NEAR(f.config.roost_density.value, c.expected, 10) << "clicked at x " << c.x;
    }
    // Starting from 500 tells an ignored click from one that sets the minimum, which the loop
    // could not do with the value already at 0.
    f.config.roost_density.value = 500;
    f.menus.cursor_x = (float)r.bar_left - 20;
    f.key(f.menus.keys.cursor_left);
    EXPECT_EQ(f.config.roost_density.value, 500);
    f.key(f.menus.keys.right);
    EXPECT_EQ(f.config.roost_density.value, 510);
    // A further step would give 1010; the value must stop at the maximum instead.
    f.config.roost_density.value = 1000;
    f.key(f.menus.keys.right);
    EXPECT_EQ(f.config.roost_density.value, 1000);
}

TEST(Menu, DemoListPagesSkipEmptyRows)
{
    MenuFixture f;
    // At 20 names to a page, d0 to d19 fill page 0 and d20 to d22 are left for page 1.
    for (int i = 0; i < 23; ++i) {
        f.demos.files.push_back("demos/d" + std::to_string(i) + ".rvdemo");
        f.demos.names.push_back("d" + std::to_string(i));
    }
    f.open(PAGE_PLAYBACK, 23); // Next Page
    f.key(f.menus.keys.enter);
    EXPECT_EQ(f.menus.demo_list_page, 1);
    int shown = 0;
    for (const MenuRow &r : f.menus.rows)
        shown += r.kind == ROW_LIST && r.entry >= 0;
    // The key press changed the page number; this layout rebuilds the rows for that page before
    // they are counted. A list row that holds a demo has an entry of 0 or more.
    menu_layout(&f.menus, &f.ctx, 1024, 768);
    shown = 0;
    for (const MenuRow &r : f.menus.rows)
        shown += r.kind == ROW_LIST && r.entry >= 0;
    EXPECT_EQ(shown, 3);
    // The entries start at row 3 and Next Page stays at row 23 even on a short page, so down from
    // row 5 has to pass over the blank rows 6 to 22, and up has to come back over them.
    f.menus.selected = 5; // the third entry
    f.key(f.menus.keys.down);
    EXPECT_EQ(f.menus.selected, 23);
    f.key(f.menus.keys.up);
    EXPECT_EQ(f.menus.selected, 5);
    f.menus.selected = 23;
    f.key(f.menus.keys.enter); // Next Page on the last page keeps it
    EXPECT_EQ(f.menus.demo_list_page, 1);
}

// The first Enter opens the exit page and so sets page_changed. The second falls in the same frame
// and must not quit; after frame() even a plain 'x' does. Without this block one press handled
// twice could end the program.
TEST(Menu, QuitNeedsAKeyInALaterFrame)
{
    MenuFixture f;
    f.open(PAGE_MAIN, 11); // Quit
    f.key(f.menus.keys.enter);
    EXPECT_EQ(f.menus.page, PAGE_EXIT);
    f.key(f.menus.keys.enter);
    EXPECT_FALSE(f.menus.quit);
    f.frame();
    f.key('x');
    EXPECT_TRUE(f.menus.quit);
}

TEST(Menu, ChooserReturnsToItsPageWithTheChoice)
{
    MenuFixture f;
    f.open(PAGE_TIME_TRIAL, 2); // Track
    f.key(f.menus.keys.enter);
    EXPECT_EQ(f.menus.page, PAGE_CHOOSER);
    EXPECT_STREQ(f.menus.chooser_title, "Choose Track");
    // Opening the chooser was itself a page change, so a new frame is needed before the choice can
    // be made.
    f.frame();
    // The tracks start at row 2 of the chooser, so row 3 is index 1 of the fixture's two tracks.
    f.menus.selected = 3; // the second track
    f.key(f.menus.keys.enter);
    EXPECT_EQ(f.menus.page, PAGE_TIME_TRIAL);
    EXPECT_EQ(f.menus.selected, 0);
    EXPECT_EQ(f.tracks.selected, 1);
}

// Page up walks to older entries and page down back to newer ones, with history_browse holding the
// index shown: -1, 0, 1, then 1 again because entry 2 is empty, then 0 and -1. The value -1 means
// that no history entry is being shown.
TEST(Menu, ServerHistoryBrowsing)
{
    MenuFixture f;
    f.config.server_name.text = "new.example";
    f.config.server_name_hist[0].text = "one.example";
    f.config.server_name_hist[1].text = "two.example";
    f.open(PAGE_MULTIPLAYER, 4); // below Back, Connect, Request Restart and Lap Records
    ASSERT_EQ(f.row().item, &f.config.server_name);
    f.key(f.menus.keys.page_up);
    EXPECT_EQ(f.config.server_name.text, "one.example");
    f.key(f.menus.keys.page_up);
    EXPECT_EQ(f.config.server_name.text, "two.example");
    f.key(f.menus.keys.page_up); // entry 2 is empty: nothing changes
    EXPECT_EQ(f.config.server_name.text, "two.example");
    EXPECT_EQ(f.menus.history_browse, 1);
    f.key(f.menus.keys.page_down);
    EXPECT_EQ(f.config.server_name.text, "one.example");
    f.key(f.menus.keys.page_down);
    EXPECT_EQ(f.menus.history_browse, -1);
}

// A server's name in the browser's list is cut to its column by whole
// characters, never inside one.
TEST(Menu, ServerNamesAreCutByWholeCharacters)
{
    MenuFixture f;
    ServerBrowser browser;
    ServerBrowser::Found found;
    // The name is 35 bytes long, with one-byte characters among two-byte ones, so it cannot fit
    // the 22 bytes allowed. A plain cut after 21 bytes, for example, would split the fourth letter
    // of the second word.
    found.server.info.name = "A\xd0\x9a\xd1\x80\xd1\x83\xd1\x82\xd0\xbe\xd0\xb9 "
                             "\xd0\xa1\xd0\xb5\xd1\x80\xd0\xb2\xd0\xb5\xd1\x80 \xd0\x9c\xd0\xbe\xd1\x82\xd0\xbe";
    browser.found.push_back(found);
    f.ctx.browser = &browser;
    f.open(PAGE_MULTIPLAYER);
    std::string shown;
    for (const MenuRow &r : f.menus.rows)
        if (r.kind == ROW_LIST)
            shown = r.text;
    ASSERT_FALSE(shown.empty());
    EXPECT_LE(shown.size(), 22u);
    EXPECT_TRUE(utf8_valid(shown)) << "cut inside a character";
    // The browser is declared after the fixture and so is destroyed first; the context must not be
    // left with its address.
    f.ctx.browser = nullptr;
}

TEST(Menu, TextFieldsKeepTheirCapacity)
{
    MenuKeys k = test_keys();
    MenuItem number;
    number.kind = ITEM_TEXT;
    number.max_length = 3;
    // With insert off, a typed character replaces the one under the cursor. At the end of the text
    // it is appended while there is room, so '4' and '5' are refused after three bytes.
    number.insert = false;
    for (char c : std::string("12345"))
        text_field_key(&number, k, c);
    EXPECT_EQ(number.text, "123");
    // Left moves the cursor from 3 to 2, so '9' overwrites the '3' and leaves the cursor at the
    // end again.
    text_field_key(&number, k, k.left);
    text_field_key(&number, k, '9');
    EXPECT_EQ(number.text, "129");
    text_field_key(&number, k, '\t'); // refused
    // Code 8 deletes the character before the cursor; 127, used below, deletes the one at the
    // cursor.
    text_field_key(&number, k, 8);
    EXPECT_EQ(number.text, "12");

    MenuItem name;
    name.kind = ITEM_TEXT;
    name.max_length = 5;
    name.text = "abcde";
    name.cursor = 0;
    text_field_key(&name, k, 'X'); // inserting pushes the last one out
    EXPECT_EQ(name.text, "Xabcd");
    // The insertion left the cursor at 1, just after 'X', so this removes the 'a'.
    text_field_key(&name, k, 127);
    EXPECT_EQ(name.text, "Xbcd");
    text_field_key(&name, k, 300); // not a character
    EXPECT_EQ(name.text, "Xbcd");

    // UTF-8: the cursor moves, deletes and overwrites whole characters, and
    // the byte limit never cuts one in half.
    MenuItem utf;
    utf.kind = ITEM_TEXT;
    // The limit counts bytes, not characters: three two-byte letters take 6, the three-byte euro
    // sign would make 9 and is refused whole, and 'a' then fills the seventh byte.
    utf.max_length = 7;
    for (uint32_t c : {0xfcu, 0x3a9u, 0x414u}) // ü Ω Д: two bytes each
        text_field_key(&utf, k, utf8_typed_code(c));
    EXPECT_EQ(utf.text, "\xc3\xbc\xce\xa9\xd0\x94");
    text_field_key(&utf, k, utf8_typed_code(0x20ac)); // € is three bytes: past the limit
    EXPECT_EQ(utf.text, "\xc3\xbc\xce\xa9\xd0\x94");
    text_field_key(&utf, k, 'a');
    EXPECT_EQ(utf.text, "\xc3\xbc\xce\xa9\xd0\x94"
                        "a");
    // The cursor goes from 7 to 6 over the 'a', then to 4 over the last two-byte letter, which
    // puts it just behind the Omega at bytes 2 and 3.
    text_field_key(&utf, k, k.left);
    text_field_key(&utf, k, k.left);
    text_field_key(&utf, k, 8); // the Omega goes whole
    EXPECT_EQ(utf.text, "\xc3\xbc\xd0\x94"
                        "a");
    EXPECT_EQ(utf.cursor, 2);
    text_field_key(&utf, k, 127); // and the De
    EXPECT_EQ(utf.text, "\xc3\xbc"
                        "a");
    // Taken as position 0, a step right over the two-byte letter lands on 2; counting from 1 by
    // bytes or by one letter's length would give another offset or end inside the text wrongly.
    utf.cursor = 1; // inside the u-umlaut: taken as its start
    text_field_key(&utf, k, k.right);
    EXPECT_EQ(utf.cursor, 2);
}

TEST(Menu, BindingRowsStartACaptureAndShowTheirKey)
{
    MenuFixture f;
    f.open(PAGE_CONTROLS, 2);
    ASSERT_EQ(f.row().item, &f.config.bindings[BIND_THROTTLE]);
    f.key(f.menus.keys.enter);
    EXPECT_EQ(f.menus.capturing, &f.config.bindings[BIND_THROTTLE].binding);
    // Without a window no key has a name: the capture waits on.
    EXPECT_FALSE(capture_key(&f.menus, &f.ctx, 4096 + 0x11));
    // The refused key left the capture open, so it has to be ended by hand before the menu keys
    // are used again.
    capture_end(&f.menus, f.ctx);
    EXPECT_EQ(f.menus.capturing, nullptr);

    // The row above shows the second key set instead: its riding controls
    // only, the pad's column as it was.
    f.key(f.menus.keys.up);
    ASSERT_EQ(f.row().item, &f.menus.keys_shown);
    f.key(f.menus.keys.right);
    ASSERT_EQ(f.menus.keys_shown.index, 1);
    f.row();
    int second = 0, pad = 0;
    for (const MenuRow &r : f.menus.rows) {
        // The address of a row's item tells which binding set it belongs to, whatever its label
        // says.
        second += r.item >= f.config.second_bindings && r.item < f.config.second_bindings + BINDINGS;
        pad += r.item >= f.config.pad_bindings && r.item < f.config.pad_bindings + BINDINGS;
        EXPECT_FALSE(r.item >= f.config.bindings && r.item < f.config.bindings + BINDINGS) << r.label;
    }
    // The second key set lists RIDING_BINDINGS rows while the pad's column still lists all
    // BINDINGS, and none of the first set's items may remain.
    EXPECT_EQ(second, RIDING_BINDINGS);
    EXPECT_EQ(pad, BINDINGS);
    f.key(f.menus.keys.down);
    ASSERT_EQ(f.row().item, &f.config.second_bindings[BIND_THROTTLE]);
    f.key(f.menus.keys.enter);
    EXPECT_EQ(f.menus.capturing, &f.config.second_bindings[BIND_THROTTLE].binding);
    capture_end(&f.menus, f.ctx);
}

// The Help page lists every control with its key and pad binding as they
// are now, follows a rebind, and its notes are never selected.
TEST(Menu, HelpListsTheControlsAsTheyAreBound)
{
    MenuFixture f;
    f.open(PAGE_HELP);
    // Finds a note by its label and returns its text, or "(none)" so that a failed check prints
    // something readable.
    auto note = [&](const char *label) -> std::string {
        for (const MenuRow &r : f.menus.rows)
            if (r.kind == ROW_NOTE && std::string(r.label) == label)
                return r.text;
        return "(none)";
    };
    // rfind with position 0 matches only at the start of the string, so this asks whether the text
    // begins with the key's name.
    EXPECT_EQ(note("Throttle").rfind("x", 0), 0u) << note("Throttle");
    EXPECT_NE(note("Throttle").find(" / "), std::string::npos) << "the pad's binding beside the key";
    int notes = 0;
    // Notes with a blank label or no text and the "Riding" heading are not counted, so that the
    // total stands for notes that tell something.
    for (const MenuRow &r : f.menus.rows)
        notes += r.kind == ROW_NOTE && *r.label && r.text != "" && r.label != std::string("Riding");
    EXPECT_GE(notes, BINDINGS);
    // The binding is changed directly, without a capture; reopening the page rebuilds its notes
    // from the configuration.
    f.config.bindings[BIND_THROTTLE].binding.key_name = name_intern("w");
    f.open(PAGE_HELP);
    EXPECT_EQ(note("Throttle").rfind("w", 0), 0u) << note("Throttle");
    // Down from "Back to Main Menu": nothing else to select.
    f.key(f.menus.keys.down);
    EXPECT_EQ(f.menus.selected, 0);
    f.key(f.menus.keys.enter);
    EXPECT_EQ(f.menus.page, PAGE_MAIN);
}

// The main page at the window sizes players use: the title picture keeps
// clear of every row (with "Restart Race" among them) and stays a good size.
TEST(Menus, TheTitlePictureKeepsClearOfTheMainPagesRows)
{
    MenuFixture f;
    // Makes the main page show its Restart Race row without a race having been run.
    f.menus.last_race.known = true;
    for (auto [width, height] : {std::pair{640, 480}, {1280, 720}, {1920, 1080}, {1024, 768}}) {
        f.open(PAGE_MAIN);
        // open() lays the page out at 1024 by 768, so it is laid out again at the size under test
        // before the picture is asked for.
        menu_layout(&f.menus, &f.ctx, width, height);
        float picture[4];
        ASSERT_TRUE(menu_title_picture(f.menus, picture)) << width << "x" << height;
        // The picture comes as left, top, right and bottom in fractions of the window and is
        // scaled to pixels to compare with the rows. At 640 by 480 its bottom may reach 450 and
        // its height must be at least 120.
        float box[4] = {picture[0] * width, picture[1] * height, picture[2] * width, picture[3] * height};
        EXPECT_GE(box[0], 0);
        EXPECT_GE(box[1], 0);
        EXPECT_LE(box[2], width);
        EXPECT_LE(box[3], height * 15 / 16) << "clear of the version label";
        EXPECT_GE(box[3] - box[1], height / 4.0f) << width << "x" << height;
        // Two boxes are apart when one lies wholly to the left, right, above or below the other;
        // touching edges are allowed.
        for (const MenuRow &r : f.menus.rows)
            EXPECT_TRUE(r.rect[2] <= box[0] || r.rect[0] >= box[2] || r.rect[3] <= box[1] || r.rect[1] >= box[3])
                << r.label << " at " << width << "x" << height;
    }
    // A page whose rows fill the window leaves the picture out.
    f.open(PAGE_NEW_RACE);
    float picture[4];
    EXPECT_FALSE(menu_title_picture(f.menus, picture));
}

// Adds nothing to GameRaceTest, whose sim and home the tests use, but gives them a suite name of
// their own.
class MenuRaceTest : public GameRaceTest
{
};

TEST_F(MenuRaceTest, NewRaceRotatesTheLineUp)
{
    MenuFixture f(&sim);
    f.tracks = build_track_list(false);
    track_list_select(&f.tracks, "rabbithill");
    f.ctx.rotate_lineup = 1;
    // The default line-up is cleared first, so that the two slots set below are the only ones in
    // use.
    for (MenuItem &slot : f.config.slots)
        slot.index = 0;
    f.config.slots[19].index = 1; // Human in Gate 20
    f.config.slots[0].index = 2;
    f.open(PAGE_NEW_RACE, 1);
    f.key(f.menus.keys.enter);
    EXPECT_EQ(f.menus.page, PAGE_CLOSED);
    // The race takes the line-up as it was set and the menu then shows it moved on by one: the
    // configuration has the player in slot 20 while the running race has him in slot 19.
    EXPECT_EQ(f.config.slots[20].index, 1) << "the Human of Gate 20 shows in Gate 21";
    EXPECT_EQ(f.config.slots[1].index, 2);
    ASSERT_NE(sim.race.slots[19].rider, nullptr) << "the race started with the player in slot 19";
    EXPECT_EQ(sim.race.slots[19].kind, KIND_LOCAL);
}

// A quick restart puts the player back on the gate of the same track with
// the same line-up (robots and all), not the rotated one of the next race;
// Restart Race shows on the main page once there is a race to restart.
TEST_F(MenuRaceTest, QuickRestartPutsThePlayerBackOnTheGateWithTheSameLineUp)
{
    MenuFixture f(&sim);
    f.tracks = build_track_list(false);
    track_list_select(&f.tracks, "rabbithill");
    f.ctx.rotate_lineup = 1;
    EXPECT_FALSE(quick_restart(&f.menus, &f.ctx)) << "nothing to restart yet";
    f.open(PAGE_MAIN);
    for (const MenuRow &r : f.menus.rows)
        EXPECT_STRNE(r.label, "Restart Race");
    for (MenuItem &slot : f.config.slots)
        slot.index = 0;
    f.config.slots[19].index = 1;
    f.config.slots[0].index = f.config.slots[5].index = 2;
    f.open(PAGE_NEW_RACE, 1);
    f.key(f.menus.keys.enter);
    ASSERT_NE(sim.race.slots[19].rider, nullptr);
    // The riders' numbers are noted slot by slot, with "" for a slot without a rider, to compare
    // the whole line-up after the restart.
    std::string numbers[SLOTS];
    for (int k = 0; k < SLOTS; ++k)
        numbers[k] = sim.race.slots[k].rider ? sim.race.slots[k].rider->number : "";
    // Runs 384 ticks, so that a tick of 0 further down can only come from a race started again.
    for (int t = 0; t < 3 * 128; ++t)
        sim_tick(&sim);
    // A restart that read the current selection would load quarry, and the track folder check
    // below would fail.
    track_list_select(&f.tracks, "quarry"); // the New Race page moved on
    f.open(PAGE_MAIN);
    auto restart = std::find_if(f.menus.rows.begin(), f.menus.rows.end(),
                                [](const MenuRow &r) { return std::string(r.label) == "Restart Race"; });
    ASSERT_NE(restart, f.menus.rows.end());
    f.menus.selected = (int)(restart - f.menus.rows.begin());
    f.key(f.menus.keys.enter);
    EXPECT_EQ(f.menus.page, PAGE_CLOSED);
    EXPECT_EQ(sim.race.tick, 0) << "back on the gate";
    EXPECT_EQ(sim.settings.track_folder, "rabbithill");
    // The configured line-up was rotated when the race began; a restart that took it from there
    // would put the riders in slots 1, 6 and 20 instead of 0, 5 and 19.
    for (int k = 0; k < SLOTS; ++k)
        EXPECT_EQ(sim.race.slots[k].rider ? sim.race.slots[k].rider->number : "", numbers[k]) << k;
    EXPECT_EQ(sim.race.slots[19].kind, KIND_LOCAL);
}

// Restart Race during a points-series event starts that event again: the
// series keeps it entered, the standings take nothing from the race left,
// and once its result is in the standings it cannot be restarted.
TEST_F(MenuRaceTest, RestartDuringASeriesEventStartsTheEventAgain)
{
    MenuFixture f(&sim);
    f.tracks = build_track_list(false);
    SeriesList list;
    series_load_all(&list, f.tracks, false);
    f.ctx.series = &list;
    // The iterator is read again after the restarts below, so it relies on list.series not being
    // resized meanwhile.
    auto sprint =
        std::find_if(list.series.begin(), list.series.end(), [](const Series &s) { return s.file == "sprint.series"; });
    ASSERT_NE(sprint, list.series.end());
    list.selected = (int)(sprint - list.series.begin());
    // A New Race first: the restart must not go back to it.
    track_list_select(&f.tracks, "quarry");
    f.open(PAGE_NEW_RACE, 1);
    f.key(f.menus.keys.enter);
    ASSERT_EQ(sim.settings.track_folder, "quarry");
    // Opens a page, which also lifts the block of an earlier page change, and presses Enter on the
    // row with the given label. A failed ASSERT inside leaves only the lambda; the test itself
    // goes on.
    auto press = [&](int page, const char *label) {
        f.open(page);
        auto row = std::find_if(f.menus.rows.begin(), f.menus.rows.end(),
                                [&](const MenuRow &r) { return std::string(r.label) == label; });
        ASSERT_NE(row, f.menus.rows.end()) << label;
        f.menus.selected = (int)(row - f.menus.rows.begin());
        f.key(f.menus.keys.enter);
    };
    press(PAGE_SERIES, "Enter Next Event");
    // Copied before the restart, to compare the track loaded afterwards with the one the event
    // started on.
    const std::string event_track = sprint->events[0].folder;
    ASSERT_EQ(sim.settings.track_folder, event_track);
    ASSERT_EQ(list.entered_series, list.selected);
    sim_run(&sim, 20);
    press(PAGE_MAIN, "Restart Race");
    EXPECT_EQ(sim.race.tick, 0) << "back on the gate";
    EXPECT_EQ(sim.settings.track_folder, event_track);
    EXPECT_EQ(sprint->completed, 0) << "the race left was recorded as a result";
    EXPECT_EQ(list.entered_series, list.selected) << "the event is no longer entered";
    EXPECT_EQ(read_file(home.path + "/Rutvale/sprint.series_standings"), "");
    // F5 does the same.
    sim_run(&sim, 5);
    EXPECT_TRUE(quick_restart(&f.menus, &f.ctx));
    EXPECT_EQ(sim.race.tick, 0);
    EXPECT_EQ(sprint->completed, 0);
    // Left for another race, the event counts as it stood; then it is over.
    int lineup[SLOTS] = {2};
    // Starting a race by another way than the restart closes the event, so completed goes from 0
    // to 1 here and not in the restarts above.
    race_start(&sim, lineup, false, false, 0, 1, 0, 1);
    EXPECT_EQ(sprint->completed, 1);
    message_log_clear();
    EXPECT_FALSE(quick_restart(&f.menus, &f.ctx));
    EXPECT_EQ(std::string(message_log_line(0)),
              "The event's result is in the standings: the next starts from Points Series");
    EXPECT_EQ(sprint->completed, 1);
}

TEST_F(MenuRaceTest, SetupChangesReachThePlayersRider)
{
    MenuFixture f(&sim);
    f.tracks = build_track_list(false);
    track_list_select(&f.tracks, "rabbithill");
    for (MenuItem &slot : f.config.slots)
        slot.index = 0;
    f.config.slots[0].index = 1;
    f.open(PAGE_TIME_TRIAL, 1);
    f.key(f.menus.keys.enter);
    // The pointer is kept across the setup change: the new value must reach the rider already in
    // the race, without a restart.
    Rider *rider = sim.race.slots[sim.race.watched_slot].rider;
    ASSERT_NE(rider, nullptr);
    float before = rider->max_dab_speed;
    f.open(PAGE_BIKE_SETUP);
    for (int i = 0; i < (int)f.menus.rows.size(); ++i)
        if (f.menus.rows[i].item == &f.config.max_dab_speed)
            f.menus.selected = i;
    // One step right from 11 gives 12, and 12 * 1.46666666 is about 17.6, above the floor of 16.
    // At 10 the product would be about 14.7 and the floor would hide whether the setting arrived.
    f.config.max_dab_speed.value = 11;
    f.key(f.menus.keys.right); // 12 mph
    EXPECT_NE(rider->max_dab_speed, before);
    EXPECT_FLOAT_EQ(rider->max_dab_speed, std::max(12 * 1.46666666f, 16.0f));
}

// The console and chat lines.
struct ChatFixture : MenuFixture {
    // The log outlives each fixture, so it is cleared here or a test could read a message left by
    // an earlier one.
    ChatFixture()
    {
        menu_set_page(&menus, PAGE_CHAT);
        message_log_clear();
    }
    // Puts the whole line in the field with the cursor at its end and sends Enter straight to
    // chat_key. A handled line empties the field; one left in it was not accepted.
    void type(const std::string &line)
    {
        menus.chat_field.text = line;
        menus.chat_field.cursor = (int)line.size();
        chat_key(&menus, &ctx, menus.keys.enter);
    }
    std::string last_message() { return message_log_line(0); }
};

TEST(Chat, CommandsMatchExactlyOrAsPrefixes)
{
    ChatFixture f;
    f.type("/savetrackinfo now");
    EXPECT_EQ(f.menus.chat_field.text, "/savetrackinfo now") << "not a command: the line stays";
    // A command that takes a number matches as a prefix, so the 12 may follow without a space.
    f.type("/bbopt12");
    EXPECT_EQ(f.config.billboard_optimize_lookahead, 12);
    EXPECT_EQ(f.menus.chat_field.text, "");
    EXPECT_EQ(f.last_message(), "Billboard optimization window is now 12");
    struct {
        const char *line;
        double fov;
        const char *message;
    } fov_cases[] = {{"/fov 200", 170, "fov set"}, {"/fov 5", 10, "fov set"}, {"\\fov", 10, "Usage: fov <degrees>"}};
    for (const auto &c : fov_cases) {
        f.type(c.line);
        EXPECT_EQ(f.config.fov.value, c.fov) << c.line;
        EXPECT_EQ(f.last_message(), c.message) << c.line;
    }
    f.type("/togglespy");
    EXPECT_EQ(f.last_message(), f.config.spy ? "Spy mode ON" : "Spy mode OFF");
    f.type("/namedemo fast");
    EXPECT_EQ(f.last_message(), "Not currently recording a demo");
    f.type("/nosuchcommand");
    EXPECT_EQ(f.menus.chat_field.text, "/nosuchcommand");
}

// "/renderstats" shows the render statistics with their maxima started
// afresh, and the frame times too; "/savetrackinfo" says so once.
TEST(Chat, RenderStatsRestartAndTrackInfoIsReportedOnce)
{
    TempDir home;
    use_game_folders(home.path, GAME_DIR);
    Track track;
    track.folder = "quarry";
    Sim sim;
    sim_create(&sim, &track);
    ChatFixture f;
    f.ctx.sim = &sim;
    RenderStats stats;
    // A stale maximum, planted so that the lines shown after the command can prove that it was
    // dropped.
    stats.largest[0] = 99999;
    double shortest = 0.5, longest = 0.5;
    f.ctx.render_stats = &stats;
    f.ctx.min_frame_time = &shortest, f.ctx.max_frame_time = &longest;
    StatusInfo info;
    info.render_stats = &stats;
    EXPECT_TRUE(status_lines(info).empty());
    f.type("/renderstats");
    EXPECT_TRUE(stats.shown);
    // Both times began at 0.5; the shortest restarts high and the longest at zero, so that later
    // frames can replace them.
    EXPECT_EQ(shortest, 1);
    EXPECT_EQ(longest, 0);
    std::vector<std::string> lines = status_lines(info);
    // The counts, then the render scale.
    ASSERT_EQ(lines.size(), (size_t)RENDER_STAT_LINES + 1);
    EXPECT_EQ(lines[0].find("max=99999"), std::string::npos) << lines[0];

    // The write index moves on by one for a message, so the difference shows that the command
    // reported once and not twice.
    int before = message_log.write_index;
    f.type("/savetrackinfo");
    EXPECT_EQ(message_log.write_index, before + 1);
    EXPECT_EQ(f.last_message(), "Track info saved to quarry.trackinfo");
    EXPECT_TRUE(path_exists(home.path + "/Rutvale/quarry.trackinfo"));
    sim_destroy(&sim);
}

TEST(Chat, FloodGuardAndNoServer)
{
    ChatFixture f;
    // The test sets the log's clock itself, so the gap between lines does not depend on how fast
    // it runs.
    message_log.clock = 100;
    f.type("hello");
    EXPECT_EQ(f.last_message(), "Not connected to server");
    EXPECT_EQ(f.menus.chat_field.text, "");
    message_log.clock = 101;
    f.type("again");
    EXPECT_EQ(f.last_message(), "No one likes a spammer");
    EXPECT_EQ(f.menus.chat_field.text, "again") << "kept for another try";
    // At 101, one unit after the first line, the second was refused; at 103, three after the first
    // and two after the refusal, the same text goes through.
    message_log.clock = 103;
    f.type("again");
    EXPECT_EQ(f.menus.chat_field.text, "");
}

TEST(Chat, HistoryKeepsTheLatestLines)
{
    ChatFixture f;
    // Types "/fov 20" to "/fov 139". The history keeps CHAT_HISTORY - 1 lines, so with 41 as the
    // oldest left there are 99 of them and the first 21 have dropped out.
    for (int i = 0; i < 120; ++i)
        f.type("/fov " + std::to_string(20 + i));
    EXPECT_EQ(f.menus.history_count, CHAT_HISTORY - 1);
    f.key(f.menus.keys.up);
    EXPECT_EQ(f.menus.chat_field.text, "/fov 139");
    // Far more presses than there are lines: going up must stop at the oldest one and not wrap
    // round to the newest.
    for (int i = 0; i < 200; ++i)
        f.key(f.menus.keys.up);
    EXPECT_EQ(f.menus.chat_field.text, "/fov 41") << "the oldest line kept";
    f.key(f.menus.keys.down);
    EXPECT_EQ(f.menus.chat_field.text, "/fov 42");
}

} // namespace
