// The Lap Analysis page.
#include "ui/analysis.h"

#include "files/image.h"
#include "platform/language.h"
#include "platform/messages.h"
#include "race/timing.h"
#include "render/gl_caps.h"
#include "render/lap_plot.h"
#include "render/text.h"
#include "render/texture_gl.h"
#include "ui/menu.h"

#include <algorithm>
#include <cstdio>

namespace
{

// Compares two laps of a demo, or a lap with one from a ghost demo, as a plotted picture with a
// movable cursor. analysis_open reads the telemetry, lists the finished laps as entries and
// chooses the first pair to show. analysis_draw has the picture made again when the choice or
// colour scheme differs from what the texture holds, then draws it with the cursor on top. Both
// lap choices are indices into the same entries, so entries and menu names must keep the same
// order.
const int picture_width = 1600, picture_height = 1000;

std::string lap_name(const AnalysisView &v, const AnalysisEntry &e, const LapTelemetry &l)
{
    // demo is 0 for the opened demo and nonzero for the ghost, and also the index into v.demos.
    // The slot is used directly as the index into that demo's riders.
    return (e.demo ? std::string(_("Ghost")) + " " : "") + "#" + v.demos[(size_t)e.demo].riders[(size_t)e.slot].number +
           " " + _("lap") + " " + std::to_string(l.lap) + "  " + lap_time_text(l.ticks());
}

// Gives null for an index outside the entries, so callers can pass a menu choice unchecked but
// must test the result.
const LapTelemetry *entry_lap(const AnalysisView &v, int index)
{
    if (index < 0 || index >= (int)v.entries.size())
        return nullptr;
    const AnalysisEntry &e = v.entries[(size_t)index];
    std::string unused;
    return telemetry_lap(v.demos[(size_t)e.demo], e.slot, e.lap, &unused);
}

void make_picture(AnalysisView *v, bool colour_safe)
{
    const LapTelemetry *lap = entry_lap(*v, v->lap.index), *reference = entry_lap(*v, v->reference.index);
    if (!lap || !reference)
        return;
    LapPlotLabels labels;
    labels.title = v->demos.front().track_name;
    // The picture's title gives the times.
    auto label = [&](int index) {
        const AnalysisEntry &e = v->entries[(size_t)index];
        return (e.demo ? std::string(_("ghost")) + " " : "") + "#" +
               v->demos[(size_t)e.demo].riders[(size_t)e.slot].number + " " + _("lap") + " " + std::to_string(e.lap);
    };
    labels.lap = label(v->lap.index);
    labels.reference = label(v->reference.index);
    labels.colour_safe = colour_safe;
    Canvas canvas;
    lap_plot(&canvas, picture_width, picture_height, v->font, *lap, *reference, labels);
    Image image;
    image.width = canvas.width, image.height = canvas.height, image.channels = 3;
    image.pixels = canvas_rgb8(canvas);
    // The old texture is deleted before its id is overwritten; otherwise each new choice of laps
    // would leak one.
    if (v->texture)
        texture_gl_delete(v->texture);
    v->texture = texture_gl_upload(image, 0, false, false);
    // One level, drawn at about its size: no mipmaps to filter with.
    glBindTexture(GL_TEXTURE_2D, v->texture);
    // OpenGL's default minifying filter needs mipmaps, and a texture lacking them would be
    // incomplete and not show.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    v->texture_width = canvas.width, v->texture_height = canvas.height;
    // Noted only after the upload, for analysis_draw to compare with the current choices.
    v->drawn_lap = v->lap.index, v->drawn_reference = v->reference.index;
    v->drawn_colour_safe = colour_safe;
}

} // namespace

void analysis_open(Menus *m, const std::string &demo, const std::string &ghost)
{
    // The view is created once and reused each time the page is opened.
    if (!m->analysis)
        m->analysis = std::make_shared<AnalysisView>();
    AnalysisView &v = *m->analysis;
    // The texture and font are lifted out over the reset below: losing the id would leak the
    // texture, and the font would have to be loaded again.
    unsigned texture = v.texture;
    CanvasFont font = std::move(v.font);
    v = AnalysisView();
    v.texture = texture, v.font = std::move(font);
    // No entry has index -1, so the first draw makes a new picture even though the kept texture
    // still shows the previous laps.
    v.drawn_lap = v.drawn_reference = -1;
    for (MenuItem *item : {&v.lap, &v.reference})
        item->kind = ITEM_CHOICE;
    v.lap.label = N_("Lap");
    v.reference.label = N_("Against");
    v.cursor.label = N_("Cursor");
    // The cursor is a percentage of the lap, which analysis_draw divides by 100.
    v.cursor.kind = ITEM_SLIDER, v.cursor.minimum = 0, v.cursor.maximum = 100, v.cursor.step = 0.5;
    if (!v.font.loaded)
        canvas_font_load(&v.font);
    show_message(_("Analysing the laps...\n"));
    v.demos.resize(1);
    // On failure the page still opens with the error set, and analysis_draw then draws nothing.
    if (!telemetry_from_demo(demo, &v.demos[0], &v.error)) {
        menu_set_page(m, PAGE_ANALYSIS);
        return;
    }
    // A ghost that cannot be read leaves the demo's own laps.
    DemoTelemetry other;
    std::string unused;
    if (!ghost.empty() && telemetry_from_demo(ghost, &other, &unused))
        v.demos.push_back(std::move(other));
    // Every finished lap of every rider, slot by slot. Laps after the first
    // (which has the start in it) are compared, unless it is the only one.
    std::vector<bool> flying;
    for (int d = 0; d < (int)v.demos.size(); ++d)
        for (const RiderTelemetry &r : v.demos[(size_t)d].riders)
            for (const LapTelemetry &l : r.laps) {
                // The entry, its name and its flying flag are pushed together, so one index means
                // the same lap in all three.
                AnalysisEntry e{d, r.slot, l.lap};
                v.entries.push_back(e);
                v.lap.names.push_back(lap_name(v, e, l));
                // A rider with laps 1, 2 and 3 gets false, true, true; a rider with lap 1 alone
                // gets true.
                flying.push_back(l.lap > 1 || r.laps.size() == 1);
            }
    v.reference.names = v.lap.names;
    // The first rider listed in the demo is taken as the player.
    int player = v.demos[0].riders.empty() ? 0 : v.demos[0].riders.front().slot;
    // Returns the index of the quickest entry that `wanted` accepts, or -1 for none. The best < 0
    // test must come first, as entry_lap gives null for -1. On equal times the earlier entry
    // stays.
    auto fastest = [&](auto wanted) {
        int best = -1;
        for (int i = 0; i < (int)v.entries.size(); ++i)
            if (wanted(v.entries[(size_t)i], i) && (best < 0 || entry_lap(v, i)->ticks() < entry_lap(v, best)->ticks()))
                best = i;
        return best;
    };
    // The player's fastest lap (else the demo's) against the ghost's, else
    // another rider's fastest, else the player's next best.
    int lap =
        fastest([&](const AnalysisEntry &e, int i) { return e.demo == 0 && e.slot == player && flying[(size_t)i]; });
    if (lap < 0)
        lap = fastest([&](const AnalysisEntry &e, int i) { return e.demo == 0 && flying[(size_t)i]; });
    // Reached when the demo itself has no finished lap, even if the ghost has some.
    if (lap < 0) {
        v.entries.clear();
        v.error = _("No rider finished a lap in this demo");
        menu_set_page(m, PAGE_ANALYSIS);
        return;
    }
    int lap_slot = v.entries[(size_t)lap].slot;
    // Demo 1 exists only when a ghost was read, so without one this finds nothing and the next
    // choices are tried.
    int reference = fastest([&](const AnalysisEntry &e, int i) { return e.demo == 1 && flying[(size_t)i]; });
    if (reference < 0)
        reference = fastest(
            [&](const AnalysisEntry &e, int i) { return e.demo == 0 && e.slot != lap_slot && flying[(size_t)i]; });
    // First laps are allowed here, as only the chosen lap itself is excluded.
    if (reference < 0)
        reference = fastest([&](const AnalysisEntry &e, int i) { return e.demo == 0 && i != lap; });
    v.lap.index = lap;
    // With a single lap in all, it is compared with itself.
    v.reference.index = reference < 0 ? lap : reference;
    menu_set_page(m, PAGE_ANALYSIS);
}

void analysis_draw(Menus *m, int width, int height, bool colour_safe)
{
    // There is no view until analysis_open has run.
    AnalysisView *v = m->analysis.get();
    if (!v)
        return;
    if (!v->error.empty() || v->entries.empty())
        return;
    // The cursor is not part of this test: it is drawn over the picture, so moving it does not
    // plot the laps again.
    if (v->lap.index != v->drawn_lap || v->reference.index != v->drawn_reference ||
        v->drawn_colour_safe != colour_safe || !v->texture)
        make_picture(v, colour_safe);
    if (!v->texture)
        return;
    // The picture fills the window below the rows, keeping its shape.
    float top = 0;
    for (const MenuRow &r : m->rows)
        top = std::max(top, (float)r.rect[3]);
    top += height * 0.01f;
    float room_w = (float)width * 0.98f, room_h = (float)height - top - height * 0.01f;
    // The smaller ratio lets the whole picture fit. In a 1600 by 1000 window with rows ending at
    // 200, top is 210 and the room 1568 by 780; a 1600 by 1000 picture gets min(0.98, 0.78) = 0.78
    // and is drawn 1248 by 780 with left at 176.
    float scale = std::min(room_w / (float)v->texture_width, room_h / (float)v->texture_height);
    float w = v->texture_width * scale, h = v->texture_height * scale;
    float left = ((float)width - w) / 2;
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, v->texture);
    glColor4f(1, 1, 1, 1);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0), glVertex2f(left, top);
    glTexCoord2f(1, 0), glVertex2f(left + w, top);
    glTexCoord2f(1, 1), glVertex2f(left + w, top + h);
    glTexCoord2f(0, 1), glVertex2f(left, top + h);
    glEnd();
    // Switched off so that the cursor line and marker take their plain colour.
    glDisable(GL_TEXTURE_2D);

    // The cursor: a line across the traces and both laps' values there.
    const LapTelemetry *lap = entry_lap(*v, v->lap.index), *reference = entry_lap(*v, v->reference.index);
    // The picture stays on screen without a cursor when there is nothing to read values from.
    if (!lap || !reference || lap->samples.empty())
        return;
    float fraction = (float)(v->cursor.value / 100);
    // Takes the same picture size that make_picture gave lap_plot. The results are in picture
    // pixels, and left, top and scale carry them to the window; a different size would move the
    // cursor off the traces.
    LapPlotCursor c = lap_plot_cursor(*lap, *reference, fraction, picture_width, picture_height);
    glColor4f(1, 1, 1, 0.85f);
    glBegin(GL_LINES);
    glVertex2f(left + c.x * scale, top + c.top * scale);
    glVertex2f(left + c.x * scale, top + c.bottom * scale);
    glEnd();
    // The marker on the map is a square of half-width r. The added 2 keeps it visible when the
    // picture is scaled far down: at scale 0.5 r is 5.5.
    float mx = left + c.map_x * scale, my = top + c.map_y * scale, r = 7 * scale + 2;
    glBegin(GL_QUADS);
    glVertex2f(mx - r, my - r), glVertex2f(mx + r, my - r), glVertex2f(mx + r, my + r), glVertex2f(mx - r, my + r);
    glEnd();
    // Position and text size are in picture pixels too, so the values keep their place in the
    // picture at any window size.
    text_draw_box(left + 120 * scale, top + 50 * scale, 20 * scale, 1, 1, 1, 1, c.text.c_str(), 0);
}
