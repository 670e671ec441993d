// Drawing the open page: the cover, the rows with their widgets, the page's
// extras and the build label; and the chat page.
#include "net/browser.h"
#include "net/client.h"
#include "platform/language.h"
#include "platform/messages.h"
#include "platform/tick_math.h"
#include "platform/utf8.h"
#include "race/race.h"
#include "race/series.h"
#include "race/timing.h"
#include "render/gl_caps.h"
#include "render/projection.h"
#include "render/text.h"
#include "track/track.h"
#include "ui/analysis.h"
#include "ui/chat.h"
#include "ui/config.h"
#include "ui/garage.h"
#include "ui/menu_local.h"
#include "ui/race_setup.h"

#include <algorithm>
#include <cstdio>

namespace
{

// Aggregates so that calls can pass a colour as a bare brace list; the components run from 0 to 1,
// alpha last.
struct Rgba {
    float r, g, b, a;
};

// The bands are translucent, so two that overlap would show a stronger strip where they meet.
const Rgba label_band = {0, 0, 0, 0.25f}, label_text = {0.9f, 0.9f, 0.9f, 1};
const Rgba value_band = {0.5f, 0.5f, 0.5f, 0.25f}, value_text = {0.9f, 0.9f, 0.9f, 0.8f};
// Selection inverts the row: a light band with black text, while a selected green button keeps
// light text on a stronger green.
const Rgba selected_band = {0.9f, 0.9f, 0.9f, 0.8f}, selected_text = {0, 0, 0, 1};
const Rgba even_band = {0.3f, 0.3f, 0.3f, 0.25f}, odd_band = {0.2f, 0.2f, 0.2f, 0.25f};
const Rgba green_band = {0, 1, 0, 0.3f}, green_selected_band = {0, 1, 0, 0.8f},
           green_selected_text = {0.9f, 0.9f, 0.9f, 1};

void fill(float l, float t, float r, float b, Rgba c)
{
    pixel_rect(l, t, r, b, c.r, c.g, c.b, c.a);
}

// Texturing goes off first, or the lines would take their colour from whatever texture is bound,
// and it is still off on return. The half pixel insets put the line on pixel centres just inside
// the box: for edges 10 and 20 it runs at 10.5 and 19.5.
void outline(float l, float t, float r, float b, Rgba c)
{
    glDisable(GL_TEXTURE_2D);
    glColor4f(c.r, c.g, c.b, c.a);
    glBegin(GL_LINE_LOOP);
    glVertex2f(l + 0.5f, t + 0.5f);
    glVertex2f(r - 0.5f, t + 0.5f);
    glVertex2f(r - 0.5f, b - 0.5f);
    glVertex2f(l + 0.5f, b - 0.5f);
    glEnd();
}

// Callers with a limited width pass it in pixels as room; the others leave it at 0.
void text_at(float x, float y, float size, Rgba c, const char *text, float room = 0)
{
    text_draw_box(x, y, size, c.r, c.g, c.b, c.a, text, room);
}

// text_width measures in multiples of the text size, hence the product: a width of 10 at size 20
// is 200 pixels, so the text starts 100 left of the centre.
void text_centred(float centre, float y, float size, Rgba c, const char *text)
{
    text_at(centre - text_width(text) * size / 2, y, size, c, text);
}

// A row's text box: its band less the 1/8 unit margin.
struct Box {
    // All five are in pixels. unit is the text size, which need not be a whole grid cell:
    // graphics_extras uses three quarters of one.
    float l, t, r, b, unit;
};

// Rows are placed in grid units and are one unit tall, so g must be the grid made from the row's
// own grid number.
Box row_box(const MenuRow &row, const MenuGrid &g)
{
    return {g.x(row.x), g.y(row.y), g.x(row.x + row.width), g.y(row.y + 1), g.unit};
}

// The band reaches pad beyond the box on all four sides and the text starts pad inside its left
// edge. With a box from 100 to 300 and a pad of 4, the band spans 96 to 304 and the text has 196
// pixels from 104.
void draw_band_text(Box b, float pad, Rgba band, Rgba text, const char *s)
{
    fill(b.l - pad, b.t - pad, b.r + pad, b.b + pad, band);
    text_at(b.l + pad, b.t, b.unit, text, s, b.r - b.l - pad);
}

// index is the row's place in m.rows and is what m.selected is compared with. Buttons, notes and
// list rows return early because they need no item; the kinds after them read row.item, which must
// then be set.
void draw_row(const Menus &m, const MenuRow &row, int index)
{
    MenuGrid g = menu_grid(m.width, m.height, row.grid);
    Box box = row_box(row, g);
    float pad = g.unit * 0.125f;
    bool selected = index == m.selected;
    Rgba band = selected ? selected_band : value_band, text = selected ? selected_text : value_text;
    if (row.kind == ROW_BUTTON) {
        if (row.green) {
            band = selected ? green_selected_band : green_band;
            text = selected ? green_selected_text : value_text;
        }
        draw_band_text(box, pad, band, text, menu_label(row.label, row.label_number).c_str());
        return;
    }
    if (row.kind == ROW_NOTE) {
        // Splits like the label and value rows below, but both parts keep their plain colours even
        // when the row is selected.
        float split = box.l + (box.r - box.l) * row.label_fraction;
        draw_band_text({box.l, box.t, split - pad, box.b, box.unit}, pad, label_band, label_text,
                       menu_label(row.label, row.label_number).c_str());
        draw_band_text({split + pad, box.t, box.r, box.b, box.unit}, pad, value_band, value_text, row.text.c_str());
        return;
    }
    if (row.kind == ROW_LIST) {
        // Stripes follow the row's place on the page and not the entry it holds. A row with a
        // negative entry still gets its band, with no text.
        int position = index % 2;
        Rgba list_band = selected ? selected_band : position ? odd_band : even_band;
        draw_band_text(box, pad, list_band, text, row.entry >= 0 ? row.text.c_str() : "");
        return;
    }
    // A label part and a value part.
    float split = box.l + (box.r - box.l) * row.label_fraction;
    // Each part stops pad short of the split because draw_band_text widens it again by pad. With a
    // split at 160 and a pad of 5, the label box ends at 155 and the value box starts at 165, so
    // the two bands meet at 160 without overlapping.
    Box label = {box.l, box.t, split - pad, box.b, box.unit}, value = {split + pad, box.t, box.r, box.b, box.unit};
    draw_band_text(label, pad, label_band, label_text, menu_label(row.label, row.label_number).c_str());
    const MenuItem &item = *row.item;
    // Declared outside the switch because the binding case keeps a pointer into it until its text
    // is drawn. snprintf cuts longer text to fit.
    char buffer[96];
    switch (row.kind) {
    case ROW_CHOICE:
    case ROW_CHOOSER:
        draw_band_text(value, pad, band, text, translate(choice_name(item)));
        break;
    case ROW_SLIDER: {
        fill(value.l - pad, value.t - pad, value.r + pad, value.b + pad, band);
        snprintf(buffer, sizeof buffer, "%.2f", item.value);
        // The number's room ends pad before the bar, whose ends are already fixed in the row in
        // pixels.
        text_at(value.l, value.t, value.unit, text, buffer, (float)row.bar_left - value.l - pad);
        float bl = (float)row.bar_left, br = (float)row.bar_right;
        // An empty range gives 0 instead of a division by zero, and a value outside the range is
        // held to the bar's ends. For a range of 0 to 4, a value of 1 gives 0.25, which fills 50
        // pixels of a 200 pixel bar.
        float f = item.maximum > item.minimum
                      ? std::clamp((float)((item.value - item.minimum) / (item.maximum - item.minimum)), 0.0f, 1.0f)
                      : 0;
        float inset = value.unit * 0.2f;
        fill(bl, value.t + inset, bl + (br - bl) * f, value.b - inset, text);
        outline(bl, value.t + inset, br, value.b - inset, text);
        break;
    }
    case ROW_TEXT: {
        fill(value.l - pad, value.t - pad, value.r + pad, value.b + pad, band);
        outline(value.l - pad, value.t - pad, value.r + pad, value.b + pad, text);
        // Drawn before the text so that the character under the cursor stays visible on top of the
        // block.
        if (selected) {
            // The cursor over the whole character at its byte offset.
            size_t cursor = (size_t)std::clamp(item.cursor, 0, (int)item.text.size());
            // The offset counts bytes, not characters, and its clamp keeps both substr calls in
            // range: for "ab" with the cursor at 5 it becomes 2, before is "ab" and the character
            // at the cursor is empty.
            std::string before = item.text.substr(0, cursor);
            float x = value.l + text_width(before.c_str()) * value.unit;
            // Taking the bytes up to the next character keeps a multi-byte letter whole, so its
            // width can be measured.
            std::string at = item.text.substr(cursor, utf8_following(item.text, cursor) - cursor);
            // At the end of the text or on a space there is no visible glyph to measure, so a
            // stock width is used. Other characters get at least 0.3 of the text size, which keeps
            // the block visible on a thin letter.
            float w =
                (at.empty() || at == " " ? MISSING_GLYPH_WIDTH : std::max(text_width(at.c_str()), 0.3f)) * value.unit;
            fill(x, value.t, x + w, value.b, {0.5f, 0.5f, 0.5f, 1});
        }
        text_at(value.l, value.t, value.unit, text, item.text.c_str(), value.r - value.l);
        break;
    }
    case ROW_BINDING: {
        // This must stay a reference: the test against m.capturing compares addresses, and a copy
        // would never match.
        const ControlBinding &b = item.binding;
        // The first match wins: the capture prompt, the text stored in the row, the key name, then
        // the axis name with its direction. With none of these, "None" stays.
        const char *shown = _("None");
        if (&b == m.capturing)
            shown = _("<<PRESS A KEY>>");
        else if (!row.text.empty())
            shown = row.text.c_str(); // the device's own names for its parts
        else if (b.key_name)
            shown = b.key_name;
        else if (b.axis_name) {
            // The sign of hi picks the direction shown, with zero counted as positive.
            snprintf(buffer, sizeof buffer, "%s %s", b.axis_name, b.hi < 0 ? _("(Negative)") : _("(Positive)"));
            shown = buffer;
        }
        draw_band_text(value, pad, band, text, shown);
        break;
    }
    // Other kinds show just their label part, drawn above.
    default:
        break;
    }
}

// The title goes through translate here, and that includes the series names menu_draw passes in.
void draw_title(const Menus &m, const char *title)
{
    MenuGrid g = menu_grid(m.width, m.height, 32);
    Box b = {g.x(1), g.y(1), g.x(16), g.y(2), g.unit};
    draw_band_text(b, g.unit * 0.125f, label_band, label_text, translate(title));
}

// Adds a green or red mark beside two settings, then the restart notice and the driver strings.
// The rows are found by comparing item addresses with the config's fields, so the marks follow
// them wherever the layout puts them; ctx.config must be set.
void graphics_extras(const Menus &m, const MenuContext &ctx)
{
    MenuGrid g = menu_grid(m.width, m.height, graphics_grid);
    for (const MenuRow &row : m.rows) {
        if (row.item != &ctx.config->use_fbo && row.item != &ctx.config->use_shader)
            continue;
        bool found = row.item == &ctx.config->use_fbo ? ctx.detected_fbo : ctx.detected_shaders;
        // The mark starts half a unit past the row's end and stops 24 units from the row's start,
        // so a wider row leaves a narrower mark.
        Box b = {g.x(row.x + row.width + 0.5f), g.y(row.y), g.x(row.x + 24), g.y(row.y + 1), g.unit * 0.75f};
        fill(b.l, b.t, b.r, b.b, found ? Rgba{0, 1, 0, 0.5f} : Rgba{1, 0, 0, 0.5f});
        text_at(b.l + g.unit * 0.2f, b.t + g.unit * 0.125f, b.unit,
                found ? Rgba{0.9f, 0.9f, 0.9f, 1} : Rgba{0, 0, 0, 1}, found ? _("Detected") : _("Not Detected"));
    }
    float centre = g.x(graphics_grid * 2 / 3);
    text_centred(centre, g.y(29.75f), g.unit, {1, 0, 0, 1}, _("Some settings will not take effect until next restart"));
    text_centred(centre, g.y(31.25f), g.unit * 0.75f, label_text, _("Driver info:"));
    const std::string *info[] = {&gl_caps.vendor, &gl_caps.renderer, &gl_caps.version};
    for (int i = 0; i < 3; ++i)
        text_centred(centre, g.y(32.25f + 0.9f * (float)i), g.unit * 0.75f, label_text, info[i]->c_str());
}

// The standings of the selected series below its buttons, at two thirds of
// the text size.
void series_extras(const Menus &m, const MenuContext &ctx)
{
    const SeriesList &list = *ctx.series;
    // Covers an empty list as well as a selection past its end.
    if (list.selected >= (int)list.series.size())
        return;
    // A series not yet begun shows as many players as the Players row.
    SeriesList shown_list;
    // This temporary list carries just the player count to series_event_players. The chooser's
    // index starts at 0, so index 3 means 4 players; without a config it is 1.
    shown_list.players = ctx.config ? ctx.config->players.index + 1 : 1;
    // A copy, so that setting the player count for display leaves the stored series as it was.
    Series shown = list.series[list.selected];
    shown.players = series_event_players(shown_list, shown);
    Standings st = series_standings(shown);
    MenuGrid g = menu_grid(m.width, m.height, 32);
    // y and pitch are in grid units while size is in pixels. The pitch is about 0.73 of a unit,
    // the reduced text height plus a tenth for spacing.
    float y = 9.5f, size = g.unit * 2 / 3, pitch = 2.0f / 3 * 1.1f;
    text_at(g.x(1), g.y(y), g.unit, label_text, st.heading.c_str());
    y += 1.5f;
    for (const std::vector<StandingsRow> &block : st.blocks) {
        for (size_t i = 0; i < block.size(); ++i) {
            const StandingsRow &row = block[i];
            // Shades the third, fifth and later odd lines of a block; its first line stays bare.
            if (i > 0 && i % 2 == 0)
                fill(g.x(1), g.y(y), g.x(41.5f), g.y(y + pitch), {1, 1, 1, 0.25f});
            for (size_t c = 0; c < row.cells.size(); ++c) {
                // The first two cells sit at 1 and 4, the rest every 4.3 units from 7: 7, 11.3,
                // 15.6. The 4.1 units of room leave a small gap between those.
                float x = c == 0 ? 1 : c == 1 ? 4 : 7 + 4.3f * (float)(c - 2);
                // A player's row is marked by a blue tint on its first cell alone.
                Rgba colour = row.player && c == 0 ? Rgba{0.75f, 0.75f, 1, 1} : Rgba{1, 1, 1, 1};
                text_at(g.x(x), g.y(y), size, colour, row.cells[c].c_str(), 4.1f * g.unit);
            }
            y += pitch;
        }
        y += 0.5f;
    }
}

// The server's ten best laps of the race's track, and how the record
// lap's download is going.
void records_extras(const Menus &m, const MenuContext &ctx)
{
    MenuGrid g = menu_grid(m.width, m.height, 32);
    const NetClient *net = ctx.net;
    float y = 8.5f;
    // Tested in this order because net may be null, and the records are read below only once they
    // are known to have come in.
    if (!net || !net_connected(*net) || !net->records_known) {
        text_at(g.x(1), g.y(y), g.unit, label_text, _("Join a race server to see its lap records."));
        return;
    }
    std::string heading = std::string(_("Lap records of")) + " " + net->records.track;
    text_at(g.x(1), g.y(y), g.unit, label_text, heading.c_str());
    // In grid units, shared by headings and cells. The first column holds the place and has no
    // heading, so the heading loop starts at 1.
    const float columns[] = {1, 3, 9, 22, 32};
    const char *headings[] = {"", N_("Time"), N_("Rider"), N_("Bike"), N_("Date")};
    y += 1.5f;
    for (int i = 1; i < 5; ++i)
        text_at(g.x(columns[i]), g.y(y), g.unit, label_text, translate(headings[i]));
    if (net->records.laps.empty())
        text_at(g.x(columns[1]), g.y(y + 1.25f), g.unit, value_text, _("No laps timed yet"));
    for (size_t i = 0; i < net->records.laps.size(); ++i) {
        const LapRecord &lap = net->records.laps[i];
        y += 1.25f;
        if (i % 2)
            fill(g.x(0.5f), g.y(y), g.x(40), g.y(y + 1), {1, 1, 1, 0.15f});
        // Both strings need names because cells keeps raw pointers into them until the row is
        // drawn.
        std::string place = std::to_string(i + 1), time = lap_time_text(lap.ticks);
        const char *cells[] = {place.c_str(), time.c_str(), lap.name.c_str(), lap.bike.c_str(), lap.date.c_str()};
        for (int k = 0; k < 5; ++k)
            text_at(g.x(columns[k]), g.y(y), g.unit, value_text, cells[k]);
    }
    // Starts empty so that the draw at the end puts out nothing when no case below applies.
    char status[96] = "";
    const Transfer &ghost = net->ghost;
    // Until a total is known the text says the lap is being asked for. After that, progress counts
    // pieces: 30 in out of 120 gives 25 %. The max guards against dividing by zero while have is
    // empty.
    if (ghost.active && ghost.total > 0)
        snprintf(status, sizeof status, _("Downloading the record lap: %d %%"),
                 (int)(100.0 * ghost.pieces_in / std::max<size_t>(ghost.have.size(), 1)));
    else if (ghost.active)
        snprintf(status, sizeof status, "%s", _("Asking for the record lap..."));
    else if (!net->ghost_saved.empty())
        snprintf(status, sizeof status, "%s", _("Record lap saved: Time Trial, Ghost \"Server Record\""));
    text_at(g.x(17), g.y(4.875f), g.unit, value_text, status);
}

// Beside each server's name on the Multiplayer page: its track, riders,
// race length, password and ping; above them, the heading.
void server_list_extras(const Menus &m, const MenuContext &ctx)
{
    // A local copy of the list for this draw; row entries index into it, and the cell pointers
    // below point into its strings.
    std::vector<FoundServer> found = browser_servers(*ctx.browser);
    MenuGrid g = menu_grid(m.width, m.height, 32);
    const MenuRow *first = nullptr;
    for (const MenuRow &r : m.rows)
        if (r.kind == ROW_LIST && !first)
            first = &r;
    // Shares of the row's width, for headings and cells alike. The server name at 0 is drawn by
    // draw_row as the list row's own text, so the cells here begin at the second fraction.
    const float fractions[] = {0, 0.31f, 0.53f, 0.63f, 0.74f, 0.9f};
    const char *headings[] = {N_("Server"), N_("Track"), N_("Riders"), N_("Race"), N_("Entry"), N_("Ping")};
    // Headings span grid columns 1 to 41 while the cells use each row's own rect, so they line up
    // only while list rows keep about that span.
    float left = g.x(1), right = g.x(41);
    float heading_y = first ? (float)first->rect[1] - g.unit * 1.25f : g.y(12);
    if (found.empty()) {
        text_at(left, heading_y, g.unit, label_text, _("Looking for servers on the LAN and the list service..."));
        return;
    }
    for (int i = 0; i < 6; ++i)
        text_at(left + (right - left) * fractions[i], heading_y, g.unit, label_text, translate(headings[i]));
    for (const MenuRow &r : m.rows) {
        // Skips rows that are not list rows, blank ones, and entries past the end of the list just
        // fetched.
        if (r.kind != ROW_LIST || r.entry < 0 || r.entry >= (int)found.size())
            continue;
        const FoundServer &f = found[(size_t)r.entry];
        char riders[16], length[24], ping[16];
        snprintf(riders, sizeof riders, "%d/%d", f.info.riders, f.info.max_riders);
        // Positive minutes mark a timed race; otherwise the lap count is shown, with the plural
        // form chosen for the language.
        if (f.info.minutes > 0)
            snprintf(length, sizeof length, _("%d min"), f.info.minutes);
        else
            snprintf(length, sizeof length, translate_plural("%d lap", "%d laps", (unsigned long)f.info.laps),
                     f.info.laps);
        // Seconds become milliseconds, rounded to the nearest: 0.0427 gives 42.7, plus 0.5 is
        // 43.2, shown as 43.
        if (f.ping >= 0)
            snprintf(ping, sizeof ping, "%d ms", (int)(f.ping * 1000 + 0.5));
        else
            snprintf(ping, sizeof ping, "-"); // listed with its info, not asked yet
        const char *cells[] = {f.info.track.c_str(), riders, length, f.info.password ? _("Password") : _("Open"), ping};
        float x0 = (float)r.rect[0], x1 = (float)r.rect[2];
        float y = (float)r.rect[1] + g.unit * 0.125f;
        for (int i = 0; i < 5; ++i)
            text_at(x0 + (x1 - x0) * fractions[i + 1], y, g.unit, value_text, cells[i]);
    }
}

// Shows the server list until the client is connected, then a table of the riders while racing.
// Connected but not yet racing, or without a sim, it draws nothing.
void multiplayer_extras(const Menus &m, const MenuContext &ctx)
{
    const NetClient *net = ctx.net;
    if (ctx.browser && !(net && net_connected(*net))) {
        server_list_extras(m, ctx);
        return;
    }
    if (!net || !net_connected(*net) || net->state != NET_RACING || !ctx.sim)
        return;
    MenuGrid g = menu_grid(m.width, m.height, 32);
    const float columns[] = {0.5f, 4, 8, 12, 20};
    const char *headings[] = {N_("Slot"), N_("Ping"), N_("No."), N_("Bike"), N_("Name")};
    float y = 10;
    for (int i = 0; i < 5; ++i)
        text_at(g.x(columns[i]), g.y(y), g.unit, label_text, translate(headings[i]));
    int shown = 0;
    for (int slot = 0; slot < SLOTS; ++slot) {
        // Skipped slots take up no line, because y moves on after this test.
        if (net->lineup[slot] != 1 && net->lineup[slot] != 5)
            continue;
        y += 1.125f;
        // Stripes count the lines drawn and not the slots, so they alternate even where slots are
        // skipped.
        if (shown++ % 2)
            fill(g.x(0.5f), g.y(y), g.x(39.5f), g.y(y + 1), {1, 1, 1, 0.15f});
        const RiderDescription &d = ctx.sim->network.riders[slot];
        char slot_text[16], ping_text[16];
        snprintf(slot_text, sizeof slot_text, "%d", slot);
        // Ticks to milliseconds. Multiplying first keeps the integer division from dropping the
        // fraction: at 100 ticks a second, 7 ticks would show 70, where dividing first would give
        // 0.
        snprintf(ping_text, sizeof ping_text, "%d", ctx.sim->network.ping[slot] * 1000 / TICKS_PER_SECOND);
        const char *cells[] = {slot_text, ping_text, d.number.c_str(), d.bike.c_str(), d.name.c_str()};
        for (int i = 0; i < 5; ++i)
            text_at(g.x(columns[i]), g.y(y), g.unit, value_text, cells[i]);
    }
}

// The garage beside Bike Setup (right of its left column, below the
// switches) and below a riding gear chooser's list, where it shows the
// entry under the cursor.
void garage_extras(const Menus &m, MenuContext &ctx, int width, int height)
{
    if (!ctx.garage || !ctx.config)
        return;
    Config &c = *ctx.config;
    // Player 1's rider, or on Other Players and its gear choosers a friend's.
    const FriendRider *shown = nullptr;
    if (m.page == PAGE_OTHER_PLAYERS)
        shown = &c.friends[std::clamp(m.friend_shown.index, 0, FRIENDS - 1)];
    bool chooser = false;
    // Finds whose gear the open chooser edits by comparing its address with each rider's five gear
    // items. Pass -1 is player 1, for whom shown stays null; later passes are the friends. On
    // other pages the loop does not run.
    for (int p = -1; p < FRIENDS && m.page == PAGE_CHOOSER && !chooser; ++p) {
        const FriendRider *f = p < 0 ? nullptr : &c.friends[p];
        const MenuItem *skins[] = {f ? &f->rider_texture : &c.rider_texture, f ? &f->head_texture : &c.head_texture,
                                   f ? &f->bike_texture : &c.bike_texture, f ? &f->wheel_texture : &c.wheel_texture,
                                   f ? &f->bike : &c.bike};
        chooser = std::find(std::begin(skins), std::end(skins), m.chooser) != std::end(skins);
        if (chooser)
            shown = f;
    }
    // A chooser for anything but gear ends here, without a garage.
    if (m.page != PAGE_BIKE_SETUP && m.page != PAGE_OTHER_PLAYERS && !chooser)
        return;
    MenuGrid g = menu_grid(width, height, 32);
    // The chooser's box starts lower than that of Other Players, leaving space for the list above
    // it.
    GarageBox box = m.page == PAGE_BIKE_SETUP      ? GarageBox{g.x(22), g.y(16), g.x(41.5f), g.y(31)}
                    : m.page == PAGE_OTHER_PLAYERS ? GarageBox{g.x(8), g.y(17.5f), g.x(34.7f), g.y(31.5f)}
                                                   : GarageBox{g.x(8), g.y(22.6f), g.x(34.7f), g.y(31.5f)};
    // Reads the config at the moment it is called, which the preview below depends on.
    auto outfit_now = [&] { return shown ? friend_outfit(*shown) : player_outfit(c); };
    RiderOutfit outfit;
    if (chooser && m.selected >= 0 && m.selected < (int)m.rows.size() && m.rows[m.selected].entry >= 0) {
        // Previews the entry under the cursor by putting it in the chooser just while the outfit
        // is built. The old index must go back at once, or moving the cursor would change the
        // setting itself.
        int kept = m.chooser->index;
        m.chooser->index = m.rows[m.selected].entry;
        outfit = outfit_now();
        m.chooser->index = kept;
    } else {
        outfit = outfit_now();
    }
    // Fallback light for when there is no sim or its track has a zero serial. It is declared at
    // function level because light may refer to it through the draw.
    Lighting daylight;
    const float sun[3] = {0.4f, 0.8f, 0.45f};
    std::copy(sun, sun + 3, daylight.sun_vector);
    const Lighting &light = ctx.sim && sim_track(*ctx.sim).serial ? sim_track(*ctx.sim).objects.lighting : daylight;
    fill(box.left, box.top, box.right, box.bottom, {0.08f, 0.08f, 0.09f, 0.6f});
    // The scene is drawn outside pixel drawing, so that mode is closed and reopened around it and
    // the font selected again. The backing goes in before the scene and the frame after it, so the
    // frame stays on top.
    end_pixel_drawing();
    garage_draw(ctx.garage, outfit, light, box, width, height, (float)message_log.clock * 0.4f);
    begin_pixel_drawing(width, height);
    font_select(&text_font);
    outline(box.left, box.top, box.right, box.bottom, {0.5f, 0.5f, 0.5f, 0.8f});
}

} // namespace

// Draws one frame of the open page, back to front: veil, title, rows, the page's extras, build
// label. A closed page returns before any layout or GL state is touched.
void menu_draw(Menus *m, MenuContext *ctx, int width, int height)
{
    if (m->page == PAGE_CLOSED)
        return;
    // Must come before the drawing, which uses the rows this call lays out.
    menu_layout(m, ctx, width, height);
    begin_pixel_drawing(width, height);
    font_select(&text_font);

    float w = (float)width, h = (float)height;
    if (m->page == PAGE_CHAT) {
        // Runs inside the pixel drawing begun above and must leave it open, since the build label
        // and the closing call follow.
        chat_draw(m, ctx, width, height);
    } else {
        fill(0, 0, w, h, {0.2f, 0.2f, 0.2f, 0.5f});
        const SeriesList *series = ctx->series;
        // An open series shows its own name; a selection past the end of the list falls back to
        // the page's title.
        if (m->page == PAGE_SERIES && series && series->selected < (int)series->series.size())
            draw_title(*m, series->series[series->selected].name.c_str());
        else if (const char *title = menu_page_title(*m))
            draw_title(*m, title);
        for (size_t i = 0; i < m->rows.size(); ++i)
            draw_row(*m, m->rows[i], (int)i);
        if (m->page == PAGE_MAIN) {
            MenuGrid g = menu_grid(width, height, 40);
            // The notice is solid until the clock reaches 9, then fades out by 10: at 9.25 alpha
            // is 0.75. Once it is 0 the text is skipped.
            float alpha = std::clamp(10 - (float)message_log.clock, 0.0f, 1.0f);
            if (alpha > 0) {
                text_centred(w / 2, h - 3 * g.unit, g.unit, {1, 1, 1, alpha},
                             _("Although this software depicts real objects and places, it is not"));
                text_centred(w / 2, h - 2 * g.unit, g.unit, {1, 1, 1, alpha},
                             _("endorsed by or affiliated with any of the subjects depicted."));
            }
        } else if (m->page == PAGE_GRAPHICS) {
            graphics_extras(*m, *ctx);
        } else if (m->page == PAGE_SERIES && ctx->sim) {
            series_extras(*m, *ctx);
        } else if (m->page == PAGE_MULTIPLAYER) {
            multiplayer_extras(*m, *ctx);
        } else if (m->page == PAGE_RECORDS) {
            records_extras(*m, *ctx);
        } else if (m->page == PAGE_ANALYSIS) {
            analysis_draw(m, width, height, config_colour_safe(*ctx->config));
            // An analysis error is written after the page is drawn, so it lands on top.
            if (m->analysis && !m->analysis->error.empty()) {
                MenuGrid g = menu_grid(width, height, 32);
                text_at(g.x(1), g.y(6), g.unit, label_text, m->analysis->error.c_str());
            }
        } else if (m->page == PAGE_CONTROLS) {
            MenuGrid g = menu_grid(width, height, 42);
            text_at(g.x(28.5f), g.y(4.5f), g.unit, label_text, _("Pad"));
        } else if (m->page == PAGE_BIKE_SETUP || m->page == PAGE_OTHER_PLAYERS || m->page == PAGE_CHOOSER) {
            garage_extras(*m, *ctx, width, height);
        } else if (m->page == PAGE_EXIT) {
            MenuGrid g = menu_grid(width, height, 25);
            text_centred(w / 2, g.y(10), g.unit, {1, 1, 1, 1}, "Rutvale");
            text_centred(w / 2, g.y(11.5f), g.unit, {1, 1, 1, 1}, _("Press any key to exit or ESC to keep playing"));
        }
    }
    // The build label at the bottom right.
    const char *label = "Rutvale " RUTVALE_VERSION;
    float size = h / 32;
    // Starting one text width in from the right edge makes the label end there. Its size comes
    // from the window height alone, so it is the same on every page.
    text_at(w - text_width(label) * size, h - size, size, {0.75f, 0.75f, 0.75f, 1}, label);
    end_pixel_drawing();
}

// Relies on menu_draw having begun pixel drawing and selected the font; the context is unused.
void chat_draw(Menus *m, MenuContext *, int width, int height)
{
    float w = (float)width, h = (float)height;
    fill(0, 0, w, h, {0, 0, 0, 0.75f});
    // 50 lines of the message log and the field below them.
    float size = h / 53;
    Rgba grey = {0.75f, 0.75f, 0.75f, 1};
    for (int line = 0; line < 50; ++line) {
        float y = size * (float)line;
        // While scrolled back, the bottom line gives way to a row of carets, so the message that
        // would be there is hidden.
        if (line == 49 && m->scrollback > 0) {
            text_at(size, y, size, grey, "^    ^    ^    ^    ^");
            continue;
        }
        text_at(size, y, size, grey, message_log_line(49 - line + m->scrollback));
    }
    const MenuItem &f = m->chat_field;
    float y = size * 51, x = size;
    text_at(x, y, size, {0.9f, 0.9f, 0.9f, 1}, f.label);
    // The label gets a fixed 1.5 text sizes, so a longer one would run into the typed text.
    x += size * 1.5f;
    // The cursor is a byte offset held within the text, so substr cannot throw.
    std::string before = f.text.substr(0, (size_t)std::clamp(f.cursor, 0, (int)f.text.size()));
    float cx = x + text_width(before.c_str()) * size;
    // Unlike the text rows, the block has one width whatever character it covers. It is drawn
    // first so that the text stays on top.
    fill(cx, y, cx + MISSING_GLYPH_WIDTH * size, y + size, {0.5f, 0.5f, 0.5f, 1});
    text_at(x, y, size, {0.9f, 0.9f, 0.9f, 1}, f.text.c_str());
}
