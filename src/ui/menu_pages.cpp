// The rows of every page and where they stand in the page's grid.
#include "ui/menu_local.h"

#include "net/browser.h"
#include "net/client.h"
#include "platform/language.h"
#include "platform/names.h"
#include "platform/pads.h"
#include "platform/utf8.h"
#include "track/track_list.h"
#include "ui/analysis.h"
#include "ui/lists.h"

#include <algorithm>
#include <cmath>

namespace
{

// Turns the open page into a flat list of rows and gives each one a rectangle in window pixels.
// menu_layout stores the window size, has menu_build_rows clear and refill the rows through the
// open page's function, then scales each row from its own grid with menu_grid. The page functions
// place rows with Column, which steps down the page as it appends. Rows point at the live menu
// items of the configuration or menu state. menu_title_picture reads the stored size and
// rectangles, so it needs a layout first.
const float row_pitch = 1.375f, group_gap = 0.5f, first_row = 3;
const float page_width = 32 * 4.0f / 3; // grid units across a page of 32 lines

// Appends rows down one column of a page.
struct Column {
    // Columns of one page append to the same vector, so the order of the calls, not the position
    // on the page, decides the order of the rows.
    std::vector<MenuRow> *rows;
    float x, y, width, grid = 32, fraction = 0.5f;

    // The returned reference lets a caller adjust the row just added. It is good only until the
    // next add on any column of the page, since push_back may move the vector.
    MenuRow &add(RowKind kind, const char *label, MenuItem *item = nullptr, int action = 0)
    {
        MenuRow r;
        r.kind = kind;
        // An empty label takes the item's own label and number. A label given along with an item
        // replaces both, and the number is then 0.
        r.label = item && !*label ? item->label : label;
        r.label_number = item && !*label ? item->label_number : 0;
        r.item = item;
        r.action = action;
        // The row copies the column's settings as they are now, so changing width or fraction
        // later in a page affects only the rows that follow.
        r.x = x, r.y = y, r.width = width, r.grid = grid, r.label_fraction = fraction;
        y += row_pitch;
        rows->push_back(r);
        return rows->back();
    }
    // The width comes from the argument and not from the column, so a button in a column of
    // another width needs its own passed in.
    MenuRow &button(const char *label, int action, float w = 15)
    {
        MenuRow &r = add(ROW_BUTTON, label, nullptr, action);
        r.width = w;
        return r;
    }
    MenuRow &item(MenuItem *item)
    {
        // Any kind other than slider, choice or text ends up as a binding row, so a new item kind
        // needs its own case here.
        RowKind kind = item->kind == ITEM_SLIDER   ? ROW_SLIDER
                       : item->kind == ITEM_CHOICE ? ROW_CHOICE
                       : item->kind == ITEM_TEXT   ? ROW_TEXT
                                                   : ROW_BINDING;
        return add(kind, "", item);
    }
    // The row kind is fixed here whatever the item's kind is; item() would derive it and make a
    // choice item an ordinary choice row.
    MenuRow &chooser(MenuItem *item) { return add(ROW_CHOOSER, "", item); }
    void gap() { y += group_gap; }
};

// A paged list: "Prev Page", 20 entries in two columns of ten, "Next Page".
void list_rows(std::vector<MenuRow> *rows, float y, const std::vector<std::string> &names, int list_page)
{
    // Centres the 42 units of the list: (42.67 - 42) / 2 leaves about 0.33 on either side.
    float x = (page_width - 42) / 2;
    Column c{rows, x, y, 42};
    c.button(N_("Prev Page"), ACT_PREV_PAGE, 42);
    c.gap();
    float top = c.y;
    // A full block of rows is added even when the names run out, so Next Page stays in the same
    // place. The spare rows keep their default entry and have no text.
    for (int i = 0; i < LIST_PAGE_ROWS; ++i) {
        // With blocks of 20, row 3 of list page 2 is entry 43.
        int entry = list_page * LIST_PAGE_ROWS + i;
        // Row 13 goes to the second column, 21.5 units right and 3 * 1.375 = 4.125 below top. Two
        // widths of 20.5 and the unit between them make up the 42 of the buttons.
        Column e{rows, i < 10 ? x : x + 21.5f, top + (float)(i % 10) * row_pitch, 20.5f};
        MenuRow &r = e.add(ROW_LIST, "", nullptr, ACT_LIST_ENTRY);
        if (entry < (int)names.size()) {
            r.entry = entry;
            r.text = names[entry];
        }
    }
    // The entries were placed by columns of their own, so c has not moved and must be set below
    // the ten lines by hand.
    c.y = top + 10 * row_pitch + group_gap;
    c.button(N_("Next Page"), ACT_NEXT_PAGE, 42);
}

void main_page(std::vector<MenuRow> *rows, const Menus &m, const MenuContext &ctx)
{
    Column c{rows, 1, 4.5f, 15};
    // The action of these buttons is the page to open; page numbers stay below ACT_FIRST so that
    // the two cannot be confused.
    c.button(N_("New Race"), PAGE_NEW_RACE);
    c.button(N_("Playback Race"), PAGE_PLAYBACK);
    c.button(N_("Points Series"), PAGE_SERIES_LIST);
    c.button(N_("Time Trial"), PAGE_TIME_TRIAL);
    c.button(N_("Multiplayer"), PAGE_MULTIPLAYER);
    c.button(N_("Bike Setup"), PAGE_BIKE_SETUP);
    c.button(N_("Graphics/Sound Setup"), PAGE_GRAPHICS);
    c.button(N_("Customize Controls"), PAGE_CONTROLS);
    c.button(N_("Help"), PAGE_HELP);
    c.gap();
    c.width = 17;
    c.fraction = 0.4f;
    c.item(&ctx.config->language);
    c.item(&ctx.config->colours);
    c.width = 15;
    // Over a race or time trial started offline: start it again (F5 in the
    // race does the same).
    if (m.last_race.known && !(ctx.net && net_connected(*ctx.net)))
        c.button(N_("Restart Race"), ACT_QUICK_RESTART);
    c.gap();
    c.button(N_("Quit"), ACT_QUIT);
}

// The two columns advance separately, and each gets the same number of rows and gaps so that their
// lines stay level down to the gate block.
void new_race_page(std::vector<MenuRow> *rows, Menus *m, Config *cfg)
{
    Column left{rows, 1, first_row, 20}, right{rows, 22, first_row, 20};
    left.fraction = 0.375f;
    right.fraction = 0.45f;
    left.button(N_("Back to Main Menu"), PAGE_MAIN);
    right.button(N_("Start"), ACT_START_RACE).green = true;
    left.gap(), right.gap();
    left.chooser(&m->track);
    right.item(&cfg->record);
    left.item(&cfg->skill);
    left.item(&cfg->players);
    right.item(&cfg->minutes);
    // Laps below Minutes: the row order keeps the settings before the gates.
    right.item(&cfg->laps);
    // The gate block in its own grid of 42 lines, two columns of 20.
    const float grid = 42, across = grid * 4 / 3;
    for (int i = 0; i < SLOTS; ++i) {
        Column g{rows, (across - 55) / 2 + (i < 20 ? 0 : 28), 12 + (float)(i % 20) * row_pitch, 27, grid, 0.33f};
        g.item(&cfg->slots[i]);
    }
}

void chooser_page(std::vector<MenuRow> *rows, Menus *m)
{
    Column c{rows, 1, first_row, 15};
    c.button(N_("Cancel"), ACT_CANCEL);
    c.gap();
    // Stands in for the names while no chooser is set; list_rows then makes a block of blank rows.
    static const std::vector<std::string> none;
    list_rows(rows, c.y, m->chooser ? m->chooser->names : none, m->chooser_list_page);
}

void playback_page(std::vector<MenuRow> *rows, Menus *m, MenuContext *ctx)
{
    Column c{rows, 1, first_row, 15};
    c.button(N_("Back to Main Menu"), PAGE_MAIN);
    c.gap();
    c.width = 28;
    c.item(&ctx->config->playback_mode);
    c.gap();
    static const std::vector<std::string> none;
    // Without a demo list the page still gets its mode setting and the paging buttons, around
    // blank entries.
    list_rows(rows, c.y, ctx->demos ? ctx->demos->names : none, m->demo_list_page);
}

void series_list_page(std::vector<MenuRow> *rows, Menus *m, MenuContext *ctx)
{
    Column c{rows, 1, first_row, 15};
    c.button(N_("Back to Main Menu"), PAGE_MAIN);
    c.gap();
    // The names are built afresh at each rebuild and may be a temporary, because list_rows copies
    // the text it needs into the rows.
    list_rows(rows, c.y, series_names(*ctx), m->series_list_page);
}

void series_page(std::vector<MenuRow> *rows, Config *cfg)
{
    Column c{rows, 1, first_row, 20}, right{rows, 22, first_row, 20};
    right.fraction = 0.45f;
    c.button(N_("Back to Points Series List"), PAGE_SERIES_LIST, 20);
    c.gap();
    // Brings the right column down past the back button, so that the players setting stands level
    // with Enter Next Event.
    right.y = c.y;
    c.button(N_("Enter Next Event"), ACT_SERIES_ENTER, 20).green = true;
    right.item(&cfg->players);
    c.button(N_("Practice Next Event"), ACT_SERIES_PRACTICE, 20);
    c.button(N_("Reset Points"), ACT_SERIES_RESET, 20);
}

void time_trial_page(std::vector<MenuRow> *rows, Menus *m, Config *cfg)
{
    Column c{rows, 1, first_row, 15};
    c.button(N_("Back to Main Menu"), PAGE_MAIN);
    c.button(N_("Start"), ACT_START_TRIAL).green = true;
    c.gap();
    c.width = 30;
    c.chooser(&m->track);
    c.item(&cfg->ghost_fade_distance);
    c.item(&cfg->time_trial_abort);
    c.item(&cfg->trial_ghost);
}

void bike_setup_page(std::vector<MenuRow> *rows, Config *c)
{
    // The right column ends at 41.67, one unit short of the page's right edge, as the left one
    // starts one unit in.
    Column left{rows, 1, first_row, 20, 32, 0.45f}, right{rows, 22, first_row, 19.67f, 32, 0.62f};
    left.button(N_("Back to Main Menu"), PAGE_MAIN);
    left.button(N_("Suspension and Gearing"), PAGE_SUSPENSION);
    left.button(N_("Advanced Stability Setup"), PAGE_STABILITY);
    left.button(N_("Other Players"), PAGE_OTHER_PLAYERS);
    left.gap();
    left.item(&c->bike);
    left.item(&c->name);
    left.item(&c->number);
    for (MenuItem *skin : {&c->rider_texture, &c->head_texture, &c->bike_texture, &c->wheel_texture})
        left.chooser(skin);
    left.gap();
    // The sliders below get a wider label part; the rows above keep 0.45, which they have already
    // copied.
    left.fraction = 0.6f;
    for (MenuItem *s :
         {&c->stability, &c->auto_clutch_rpms, &c->brake_torque, &c->rear_brake_torque, &c->max_dab_speed})
        left.item(s);
    for (MenuItem *s : {&c->arcade, &c->front_brake, &c->rear_brake, &c->stop_wheelies, &c->auto_shift, &c->auto_dab,
                        &c->sticky_dab, &c->reverse_steering, &c->lean_indicator})
        right.item(s);
}

// The riders of players 2 to 4 on a split screen, one at a time.
void other_players_page(std::vector<MenuRow> *rows, Menus *m, Config *c)
{
    Column col{rows, 1, first_row, 15};
    col.button(N_("Back to Bike Setup Menu"), PAGE_BIKE_SETUP);
    col.gap();
    col.width = 30;
    col.item(&m->friend_shown);
    col.gap();
    // The index is clamped before it selects a rider, so an odd value cannot reach past the array.
    // The rows below point into this rider, so edits land in the configuration directly, and a
    // change of the rider shown takes effect when the rows are next built.
    FriendRider &f = c->friends[std::clamp(m->friend_shown.index, 0, FRIENDS - 1)];
    col.item(&f.bike);
    col.item(&f.name);
    col.item(&f.number);
    for (MenuItem *skin : {&f.rider_texture, &f.head_texture, &f.bike_texture, &f.wheel_texture})
        col.chooser(skin);
}

// Serves both the suspension and the stability page. Rows start at 4.875, so the sixteen of the
// suspension page end at 26.625; nineteen are the most that fit in 32 lines.
void slider_page(std::vector<MenuRow> *rows, std::initializer_list<MenuItem *> items)
{
    Column c{rows, 1, first_row, 15};
    c.button(N_("Back to Bike Setup Menu"), PAGE_BIKE_SETUP);
    c.gap();
    c.width = 32;
    for (MenuItem *item : items)
        c.item(item);
}

// The keys in one column and the pad's beside them, each control under the
// other's name; then the rumble and each plugged-in device's dead zone. In
// a grid of 42 lines so the twenty rows of each set fit.
// A binding as the Controls page shows it: the device's own name for the
// part when the window knows it, an axis with its direction.
std::string binding_shown(const MenuContext &ctx, const ControlBinding &b)
{
    // A key name takes precedence over an axis name. With neither the control is unbound and the
    // result is empty, which help_page relies on to pick its dash.
    const char *name = b.key_name ? b.key_name : b.axis_name;
    if (!name)
        return "";
    // Only the sign of hi matters: a negative one means the axis is pushed the negative way. A
    // plain key has direction 0 and gets no suffix.
    int direction = b.axis_name ? (b.hi < 0 ? -1 : 1) : 0;
    if (ctx.window)
        return control_label(ctx.window, name, direction);
    // Without a window there is no device to ask, so the stored name is used, an axis with the
    // translated direction after it.
    return direction ? std::string(name) + " " + (direction < 0 ? _("(Negative)") : _("(Positive)")) : name;
}

// Help: every control with its key and pad binding as they are now, what
// the HUD shows, and the basics of riding.
void help_page(std::vector<MenuRow> *rows, MenuContext *ctx)
{
    const Config &cfg = *ctx->config;
    const float grid = 42;
    Column c{rows, 1, 3, 20, grid};
    c.button(N_("Back to Main Menu"), PAGE_MAIN, 20);
    const float top = 5.5f;
    // The first half of the controls goes left and the second right. BINDINGS has to be even: with
    // an odd count the last control would wrap round onto the right column's first row.
    for (int i = 0; i < BINDINGS; ++i) {
        Column b{rows, i < BINDINGS / 2 ? 1.0f : 28.5f, top + (float)(i % (BINDINGS / 2)) * row_pitch, 26.5f, grid,
                 0.4f};
        // The note carries no item, so the binding is shown here but the row gives no way to
        // change it.
        MenuRow &r = b.add(ROW_NOTE, cfg.bindings[i].label);
        std::string key = binding_shown(*ctx, cfg.bindings[i].binding);
        std::string pad = binding_shown(*ctx, cfg.pad_bindings[i].binding);
        // A missing key shows as a dash, but a missing pad binding is left out. A control bound
        // only on the pad thus reads "-   /   " and the pad's name.
        r.text = key.empty() ? "-" : key;
        if (!pad.empty())
            r.text += "   /   " + pad;
    }
    // The table is static and set up once, so its texts are only marked with N_ here. Translating
    // them in the loop below lets a change of language show at the next rebuild.
    static const char *const lines[][2] = {
        {N_("Riding"), N_("Hold the throttle as the gate drops; ease it where the back wheel spins.")},
        {"", N_("Lean forward up hills and out of turns, back for landings and braking.")},
        {"", N_("The front brake stops hardest; the rear locks and slides the bike round.")},
        {"", N_("Sit/Dab puts a foot down in tight turns; the clutch saves a stall.")},
        {N_("HUD"), N_("Pitboard (lower left): your number, lap L, place P, gap to the leader.")},
        {"", N_("Tachometer (lower right): engine speed and gear. Map: riders on the track.")},
        {N_("Keys"), N_("Esc: these menus. F5: the race again. F6: lap analysis. Tab: the next view. Pause: stop.")},
    };
    // Starts half a unit below the two halves of bindings; with twenty controls that is 5.5 +
    // 13.75 + 0.5 = 19.75. An empty label in the table continues the heading above it.
    Column t{rows, 1, top + (BINDINGS / 2) * row_pitch + group_gap, 54, grid, 0.14f};
    for (const auto &line : lines)
        t.add(ROW_NOTE, line[0]).text = _(line[1]);
}

void controls_page(std::vector<MenuRow> *rows, Menus *m, MenuContext *ctx)
{
    Config *cfg = ctx->config;
    // The first binding stands at 6, which leaves the line at 4.625 for the choice of key set,
    // between the back button and the bindings.
    const float grid = 42, width = 26.5f, top = 6;
    Column c{rows, 1, 3, 20, grid};
    c.button(N_("Back to Main Menu"), PAGE_MAIN, 20);
    // The left column shows player 1's keys or, for a friend sharing the
    // keyboard on a split screen, the second key set's riding controls.
    Column shown{rows, 1, top - row_pitch, width, grid, 0.4f};
    shown.item(&m->keys_shown);
    // Set 0 is player 1's keys, set 1 the pad and set 2 the second key set. Any index other than 1
    // falls back to player 1's keys.
    int key_set = m->keys_shown.index == 1 ? 2 : 0;
    for (int set : {key_set, 1})
        for (int i = 0; i < (set == 2 ? (int)RIDING_BINDINGS : (int)BINDINGS); ++i) {
            if (set == 1 && i == 0) {
                // Above the pad's column, reached after the keys.
                Column d{rows, 28.5f, 3, 20, grid};
                d.button(N_("Default Pad Layout"), ACT_PAD_DEFAULTS, 20);
            }
            // Only the pad's set goes to the right column, so either key set takes the same place
            // on the left.
            Column b{rows, set == 1 ? 28.5f : 1.0f, top + (float)i * row_pitch, width, grid, 0.4f};
            // The row points into the chosen set itself, so a new binding is stored in the set
            // that is shown.
            MenuRow &r = b.item(&binding_set(cfg, set)[i]);
            // With no window the text stays empty and the binding is reached only through the
            // row's item.
            if (ctx->window)
                r.text = binding_shown(*ctx, r.item->binding);
        }
    // Counted from BINDINGS even when the shorter second key set is shown, so the settings clear
    // the pad's column and do not jump when the set changes. With twenty bindings y is 6 + 27.5 +
    // 0.5 = 34.
    float y = top + BINDINGS * row_pitch + group_gap;
    Column settings{rows, 1, y, width, grid, 0.4f};
    settings.item(&cfg->rumble);
    Column zones{rows, 28.5f, y, width, grid, 0.55f};
    // The devices are asked of the window, so without one the page ends after the rumble setting.
    if (!ctx->window)
        return;
    for (const PadInfo &p : input_pads(ctx->window)) {
        PadSetting *setting = p.connected ? pad_setting(cfg, p.name) : nullptr;
        // Skips devices that are unplugged or have no setting, and those that would run off the
        // page. From 34 the rows reach 39.5 with the fifth device; a sixth would stand at 40.875,
        // past the limit of 40.
        if (!setting || zones.y > grid - 2)
            continue;
        std::string label = std::string(_("Dead Zone")) + " " + (p.product.empty() ? p.name : p.product);
        // The row keeps the label after this pass of the loop, when the local string is gone, so
        // it needs the interned text. The label given also replaces the item's own, which would
        // not tell the devices apart.
        zones.add(ROW_SLIDER, name_intern(label.c_str()), &setting->dead_zone);
    }
}

// Graphics/Sound Setup on a finer grid than the other pages (its rows
// would not fit in 32): display, ground and HUD on the left; models and
// sound on the right.
void graphics_page(std::vector<MenuRow> *rows, Config *c)
{
    // A grid of 38 lines is about 50.67 units across; the columns take 1 to 25 and 26.5 to 50.
    Column left{rows, 1, first_row, 24, graphics_grid}, right{rows, 26.5f, first_row, 23.5f, graphics_grid};
    left.button(N_("Back to Main Menu"), PAGE_MAIN);
    left.fraction = right.fraction = 0.58f;
    left.gap();
    // Sets this row alone and leaves the column at 0.58. The value part grows from 10.08 to 13.92
    // of the 24 units.
    left.item(&c->video_mode).label_fraction = 0.42f;
    left.item(&c->display).label_fraction = 0.42f;
    left.button(N_("Switch To Selected Mode Now"), ACT_SWITCH_MODE, 24);
    left.item(&c->vsync);
    left.item(&c->frame_cap);
    left.gap();
    left.item(&c->ground_detail);
    left.item(&c->ground_texture_detail);
    left.item(&c->ground_texture_dim);
    left.item(&c->ground_mipmaps);
    // Room beside these two for the "Detected" badge.
    for (MenuItem *s : {&c->use_fbo, &c->use_shader}) {
        MenuRow &r = left.item(s);
        // Narrower than the column's 24 by 6.5 units, which is the room kept for the badge.
        r.width = 17.5f;
        r.label_fraction = 0.72f;
    }
    left.gap();
    for (MenuItem *s :
         {&c->hud_map, &c->hud_pitboard, &c->hud_tachometer, &c->hud_messages, &c->hud_frame_rate, &c->hud_scale})
        left.item(s);
    // Skips as much as the back button and gap take on the left, so both columns of settings begin
    // at 4.875.
    right.y += row_pitch + group_gap;
    for (MenuItem *s :
         {&c->render_scale, &c->model_detail, &c->model_texture_detail, &c->roost_density, &c->lens_flare,
          &c->hide_rider, &c->rigid_camera, &c->fov, &c->first_person_height, &c->first_person_angle, &c->split_layout})
        right.item(s);
    right.gap();
    for (MenuItem *s :
         {&c->volume, &c->engine_volume, &c->effects_volume, &c->ambience_volume, &c->menu_volume, &c->sound_device})
        right.item(s);
}

void multiplayer_page(std::vector<MenuRow> *rows, MenuContext *ctx)
{
    Column c{rows, 1, first_row, 15};
    c.button(N_("Back to Main Menu"), PAGE_MAIN);
    c.gap();
    // Both labels carry the same action, so whatever handles ACT_CONNECT has to look at the
    // connection itself.
    c.button(ctx->net && net_connected(*ctx->net) ? N_("Disconnect") : N_("Connect"), ACT_CONNECT);
    c.button(N_("Request Restart"), ACT_RESTART);
    c.button(N_("Lap Records"), PAGE_RECORDS);
    c.gap();
    c.width = 40;
    c.fraction = 0.1875f;
    c.item(&ctx->config->server_name);
    c.item(&ctx->config->list_service);
    // The list of servers is offered only when there is a browser and no connection is up; the
    // rows above are there in either case.
    if (!ctx->browser || (ctx->net && net_connected(*ctx->net)))
        return;
    // The servers found, one a row: choosing one joins it. The heading and
    // the columns beside the names are drawn with the page.
    c.gap();
    // Leaves one line free for the heading. The servers then start at 14.125, and the twelfth ends
    // at 30.375, inside the 32 lines.
    c.y += row_pitch;
    std::vector<FoundServer> found = browser_servers(*ctx->browser);
    for (int i = 0; i < (int)found.size() && i < multiplayer_servers_shown; ++i) {
        MenuRow &r = c.add(ROW_LIST, "", nullptr, ACT_LIST_ENTRY);
        // This is the position in the list as browser_servers gave it at this rebuild, not a
        // lasting identity of the server.
        r.entry = i;
        r.text = utf8_cut(found[(size_t)i].info.name, 22);
    }
}

// The laps compared and the cursor; the picture is drawn with the page.
void analysis_page(std::vector<MenuRow> *rows, Menus *m)
{
    Column c{rows, 1, 2.5f, 13};
    c.button(N_("Back to Main Menu"), PAGE_MAIN);
    // With no laps to compare the page has just its back button, and the view is not touched.
    if (!m->analysis || m->analysis->entries.empty())
        return;
    AnalysisView &v = *m->analysis;
    Column right{rows, 15, 2.5f, 24, 32, 0.25f};
    right.item(&v.lap);
    right.item(&v.reference);
    // The cursor follows the back button in the left column, which puts it level with the
    // reference lap on the right. These rows point into the analysis view, so it must outlive
    // them.
    c.item(&v.cursor).label_fraction = 0.4f;
}

// The server's lap records of the race's track (drawn with the page) and
// the download of the record lap.
void records_page(std::vector<MenuRow> *rows)
{
    Column c{rows, 1, first_row, 15};
    c.button(N_("Back to Multiplayer"), PAGE_MULTIPLAYER);
    c.gap();
    c.button(N_("Download Record Lap"), ACT_FETCH_RECORD_LAP);
}

} // namespace

// Leaves the rectangles unset; menu_layout fills them in.
void menu_build_rows(Menus *m, MenuContext *ctx)
{
    std::vector<MenuRow> &rows = m->rows;
    // Pointers and references to rows from an earlier build are no longer valid after this.
    rows.clear();
    Config *c = ctx->config;
    switch (m->page) {
    case PAGE_MAIN:
        main_page(&rows, *m, *ctx);
        break;
    case PAGE_NEW_RACE:
        new_race_page(&rows, m, c);
        break;
    case PAGE_CHOOSER:
        chooser_page(&rows, m);
        break;
    case PAGE_PLAYBACK:
        playback_page(&rows, m, ctx);
        break;
    case PAGE_SERIES_LIST:
        series_list_page(&rows, m, ctx);
        break;
    case PAGE_SERIES:
        series_page(&rows, ctx->config);
        break;
    case PAGE_TIME_TRIAL:
        time_trial_page(&rows, m, c);
        break;
    case PAGE_BIKE_SETUP:
        bike_setup_page(&rows, c);
        break;
    case PAGE_SUSPENSION:
        slider_page(&rows,
                    {&c->fork_compression_adjustment, &c->fork_rebound_adjustment, &c->fork_spring_rate_adjustment,
                     &c->fork_preload_adjustment, &c->fork_oil_level_adjustment, &c->shock_compression_adjustment,
                     &c->shock_rebound_adjustment, &c->shock_spring_rate_adjustment, &c->shock_preload_adjustment,
                     &c->front_sprocket_adjustment, &c->rear_sprocket_adjustment, &c->rider_yspring, &c->rider_ydamping,
                     &c->rider_zspring, &c->rider_zdamping, &c->rider_mass_distribution});
        break;
    case PAGE_OTHER_PLAYERS:
        other_players_page(&rows, m, c);
        break;
    case PAGE_STABILITY:
        slider_page(&rows,
                    {&c->leveling, &c->roll_damping, &c->roll_limit_angle, &c->roll_limit_factor, &c->steering_damping,
                     &c->steering_strength, &c->max_steering_force, &c->direct_steering, &c->slow_damping_speed,
                     &c->slow_damping_factor, &c->land_damping_falloff, &c->land_damping_factor});
        break;
    case PAGE_CONTROLS:
        controls_page(&rows, m, ctx);
        break;
    case PAGE_HELP:
        help_page(&rows, ctx);
        break;
    case PAGE_GRAPHICS:
        graphics_page(&rows, c);
        break;
    case PAGE_MULTIPLAYER:
        multiplayer_page(&rows, ctx);
        break;
    case PAGE_RECORDS:
        records_page(&rows);
        break;
    case PAGE_ANALYSIS:
        analysis_page(&rows, m);
        break;
    // A closed menu, or a page without a case, is left with no rows.
    default:
        break;
    }
}

void menu_layout(Menus *m, MenuContext *ctx, int width, int height)
{
    // Kept for menu_title_picture, which has to work with the size the rectangles were made for.
    m->width = width, m->height = height;
    menu_build_rows(m, ctx);
    // Most pages use 32 lines, so this grid is worked out once; rows with another grid get their
    // own below.
    MenuGrid g32 = menu_grid(width, height, 32);
    for (MenuRow &r : m->rows) {
        MenuGrid g = r.grid == 32 ? g32 : menu_grid(width, height, r.grid);
        // The band reaches 1/8 unit beyond the text box on every side.
        r.rect[0] = (int)std::lround(g.x(r.x - 0.125f));
        // The band is 1.25 units tall against a pitch of 1.375, so neighbours stay 1/8 unit apart.
        // In a 1280x720 window (unit 22.5, left 160) a button at 1, 3 and 15 wide gets the
        // rectangle 180, 65, 523, 93.
        r.rect[1] = (int)std::lround(g.y(r.y - 0.125f));
        r.rect[2] = (int)std::lround(g.x(r.x + r.width + 0.125f));
        r.rect[3] = (int)std::lround(g.y(r.y + 1.125f));
        if (r.kind == ROW_SLIDER) {
            // The bar takes what is left of the row: it starts half a unit after the value box and
            // runs to the row's right edge. The box is measured from the item, so a slider row
            // must have one.
            float value_left = r.x + r.width * r.label_fraction;
            float box = slider_box_width(*r.item);
            r.bar_left = (int)std::lround(g.x(value_left + box + 0.5f));
            r.bar_right = (int)std::lround(g.x(r.x + r.width));
        }
    }
}

// Gives the square's left, top, right and bottom as fractions of the window, and leaves picture
// untouched when it returns false.
bool menu_title_picture(const Menus &m, float picture[4])
{
    if (m.page == PAGE_CLOSED || m.rows.empty() || m.width <= 0 || m.height <= 0)
        return false;
    MenuGrid g = menu_grid(m.width, m.height, 32);
    int rows_right = 0;
    // The widest row counts wherever it stands, so the picture clears the whole block of rows and
    // not just those beside it.
    for (const MenuRow &r : m.rows)
        rows_right = std::max(rows_right, r.rect[2]);
    // The room right of the rows, a unit clear of them and of the window's
    // edges, above the version label in the bottom corner.
    float left = (float)rows_right + g.unit, right = (float)m.width - g.unit;
    float top = g.unit, bottom = (float)m.height * (1 - 1.0f / 16) - g.unit;
    // The square is limited by the free width, the free height and half the window's height. On a
    // 1280x720 window with rows reaching to 568, these are 667, 630 and 360, so the side is 360.
    float side = std::min({right - left, bottom - top, (float)m.height / 2});
    // Also catches a negative side, which comes about when the rows leave no room on the right.
    if (side < (float)m.height / 6)
        return false;
    // Centred in the free width but on the whole window's height. As the side is at most half that
    // height, the square stays within the middle half.
    float centre_x = (left + right) / 2, centre_y = (float)m.height / 2;
    picture[0] = (centre_x - side / 2) / (float)m.width;
    picture[1] = (centre_y - side / 2) / (float)m.height;
    picture[2] = (centre_x + side / 2) / (float)m.width;
    picture[3] = (centre_y + side / 2) / (float)m.height;
    return true;
}

MenuGrid menu_grid(int width, int height, float lines)
{
    // The largest 4:3 rectangle centred in the window.
    float w = (float)width, h = (float)height;
    // Compares the proportions by cross-multiplying. A 1280x720 window is wider than 4:3 and gives
    // 960x720 with 160 left free at each side; 600x800 is narrower and gives 600x450 with 175
    // above and below.
    if (w * 3 > h * 4)
        w = h * 4 / 3;
    else
        h = w * 3 / 4;
    MenuGrid g;
    // One unit serves both directions, so a page is lines * 4 / 3 units across.
    g.unit = h / lines;
    g.left = ((float)width - w) / 2;
    g.top = ((float)height - h) / 2;
    return g;
}
