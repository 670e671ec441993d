// The Lap Analysis page.
#include "ui/analysis.h"

#include "files/image.h"
#include "platform/messages.h"
#include "race/lap_plot.h"
#include "render/gl_caps.h"
#include "render/text.h"
#include "render/texture_gl.h"
#include "ui/menu.h"

#include <algorithm>
#include <cstdio>

namespace
{

const int picture_width = 1600, picture_height = 1000;

std::string lap_name(const DemoTelemetry &t, int slot, const LapTelemetry &l)
{
    int ms = l.ticks() * 1000 / TICKS_PER_SECOND;
    char text[96];
    snprintf(text, sizeof text, "#%s lap %d  %d:%02d.%03d", t.riders[(size_t)slot].number.c_str(), l.lap, ms / 60000,
             ms / 1000 % 60, ms % 1000);
    return text;
}

const LapTelemetry *entry_lap(const AnalysisView &v, int index)
{
    if (index < 0 || index >= (int)v.entries.size())
        return nullptr;
    std::string unused;
    return telemetry_lap(v.telemetry, v.entries[(size_t)index].first, v.entries[(size_t)index].second, &unused);
}

void make_picture(AnalysisView *v)
{
    const LapTelemetry *lap = entry_lap(*v, v->lap.index), *reference = entry_lap(*v, v->reference.index);
    if (!lap || !reference)
        return;
    LapPlotLabels labels;
    labels.title = v->telemetry.track_name;
    // The picture's title gives the times.
    auto label = [&](const LapTelemetry &l) {
        return "#" + v->telemetry.riders[(size_t)l.slot].number + " lap " + std::to_string(l.lap);
    };
    labels.lap = label(*lap);
    labels.reference = label(*reference);
    Canvas canvas;
    lap_plot(&canvas, picture_width, picture_height, v->font, *lap, *reference, labels);
    Image image;
    image.width = canvas.width, image.height = canvas.height, image.channels = 3;
    image.pixels = canvas_rgb8(canvas);
    if (v->texture)
        texture_gl_delete(v->texture);
    v->texture = texture_gl_upload(image, 0, false, false);
    // One level, drawn at about its size: no mipmaps to filter with.
    glBindTexture(GL_TEXTURE_2D, v->texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    v->texture_width = canvas.width, v->texture_height = canvas.height;
    v->drawn_lap = v->lap.index, v->drawn_reference = v->reference.index;
}

} // namespace

void analysis_open(Menus *m, const std::string &demo)
{
    if (!m->analysis)
        m->analysis = std::make_shared<AnalysisView>();
    AnalysisView &v = *m->analysis;
    unsigned texture = v.texture;
    CanvasFont font = std::move(v.font);
    v = AnalysisView();
    v.texture = texture, v.font = std::move(font);
    v.demo = demo;
    v.drawn_lap = v.drawn_reference = -1;
    for (MenuItem *item : {&v.lap, &v.reference})
        item->kind = ITEM_CHOICE;
    v.lap.label = "Lap";
    v.reference.label = "Against";
    v.cursor.label = "Cursor";
    v.cursor.kind = ITEM_SLIDER, v.cursor.minimum = 0, v.cursor.maximum = 100, v.cursor.step = 0.5;
    if (!v.font.loaded)
        canvas_font_load(&v.font);
    show_message("Analysing the laps...\n");
    if (!telemetry_from_demo(demo, &v.telemetry, &v.error)) {
        menu_set_page(m, PAGE_ANALYSIS);
        return;
    }
    // Every finished lap of every rider, slot by slot.
    int fastest_entry = -1, fastest_ticks = 0, player_entry = -1;
    for (const RiderTelemetry &r : v.telemetry.riders)
        for (const LapTelemetry &l : r.laps) {
            v.entries.push_back({r.slot, l.lap});
            v.lap.names.push_back(lap_name(v.telemetry, r.slot, l));
            int index = (int)v.entries.size() - 1;
            // Laps after the first (which has the start in it) are compared.
            bool flying = l.lap > 1 || r.laps.size() == 1;
            if (flying && (fastest_entry < 0 || l.ticks() < fastest_ticks))
                fastest_entry = index, fastest_ticks = l.ticks();
            if (r.slot == v.telemetry.riders.front().slot && flying &&
                (player_entry < 0 || l.ticks() < entry_lap(v, player_entry)->ticks()))
                player_entry = index;
        }
    v.reference.names = v.lap.names;
    if (v.entries.empty()) {
        v.error = "No rider finished a lap in this demo";
    } else {
        v.lap.index = std::max(player_entry, 0);
        v.reference.index = std::max(fastest_entry, 0);
    }
    menu_set_page(m, PAGE_ANALYSIS);
}

void analysis_draw(Menus *m, int width, int height)
{
    AnalysisView *v = m->analysis.get();
    if (!v)
        return;
    if (!v->error.empty() || v->entries.empty())
        return;
    if (v->lap.index != v->drawn_lap || v->reference.index != v->drawn_reference || !v->texture)
        make_picture(v);
    if (!v->texture)
        return;
    // The picture fills the window below the rows, keeping its shape.
    float top = 0;
    for (const MenuRow &r : m->rows)
        top = std::max(top, (float)r.rect[3]);
    top += height * 0.01f;
    float room_w = (float)width * 0.98f, room_h = (float)height - top - height * 0.01f;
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
    glDisable(GL_TEXTURE_2D);

    // The cursor: a line across the traces and both laps' values there.
    const LapTelemetry *lap = entry_lap(*v, v->lap.index), *reference = entry_lap(*v, v->reference.index);
    if (!lap || !reference || lap->samples.empty())
        return;
    float fraction = (float)(v->cursor.value / 100);
    LapPlotCursor c = lap_plot_cursor(*lap, *reference, fraction, picture_width, picture_height);
    glColor4f(1, 1, 1, 0.85f);
    glBegin(GL_LINES);
    glVertex2f(left + c.x * scale, top + c.top * scale);
    glVertex2f(left + c.x * scale, top + c.bottom * scale);
    glEnd();
    float mx = left + c.map_x * scale, my = top + c.map_y * scale, r = 7 * scale + 2;
    glBegin(GL_QUADS);
    glVertex2f(mx - r, my - r), glVertex2f(mx + r, my - r), glVertex2f(mx + r, my + r), glVertex2f(mx - r, my + r);
    glEnd();
    text_draw_box(left + 120 * scale, top + 50 * scale, 20 * scale, 1, 1, 1, 1, c.text.c_str(), 0);
}
