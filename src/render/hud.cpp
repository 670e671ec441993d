/*
 * Draws the overlay of one view in two calls: hud_draw_rider for the parts that follow a rider,
 * hud_draw_status for the results board and the text lines. Both load an identity modelview matrix
 * and draw on the plane z = -1, where the view's edges lie at plus and minus view_extents, so a
 * projection must be in place beforehand. Sizes derive from the half height y and keep their
 * proportion to the view's height. hud_draw_rider sets hud_scale, blending and the font before the
 * parts that rely on them. The angle, cell and text helpers use no GL and turn race or rider
 * values into what is drawn.
 */
#include "render/hud.h"

#include "platform/language.h"
#include "render/palette.h"

#include "files/texture.h"
#include "physics/engine.h"
#include "physics/rider.h"
#include "race/race.h"
#include "render/billboards.h"
#include "render/gl_caps.h"
#include "render/material.h"
#include "render/model.h"
#include "render/projection.h"
#include "render/quad_arrays.h"
#include "render/shaders.h"
#include "render/terrain_render.h"
#include "render/text.h"
#include "track/track.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace
{

// A textured rectangle on z = -1 with texture rows top..bottom.
void picture(unsigned texture, float left, float bottom, float right, float top, float s0 = 0, float t0 = 0,
             float s1 = 1, float t1 = 1)
{
    // Texture 0 means there is no picture: the part is left out and the GL state stays as it was.
    if (!texture)
        return;
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glColor4f(1, 1, 1, 1);
    // Four corners of x, y, s, t, counter-clockwise from the bottom left. The bottom edge takes t1
    // because texture rows run downwards while y runs up.
    const float corners[16] = {left, bottom, s0, t1, right, bottom, s1, t1, right, top, s1, t0, left, top, s0, t0};
    draw_textured_quads(corners, 1);
    // Texturing goes off again so that the plain triangles drawn after a picture, such as the
    // tachometer's needle, show their own colour.
    glDisable(GL_TEXTURE_2D);
}

// The size of the HUD's parts against their usual one (set for each draw).
float hud_scale = 1;

// Sits in the bottom right corner. The matrix makes the dial's radius 1 with its centre at the
// origin, so the shifter and needle below are measured in radii.
void draw_tach(const Rider *r, float x, float y)
{
    float radius = 0.2334025f * y * hud_scale;
    glPushMatrix();
    glTranslatef(x - radius, -y + radius, -1);
    glScalef(radius, radius, 1);
    picture(load_texture("!@tach.png"), -1, -1, 1, 1);
    int column, row;
    shifter_cell(r->gear, &column, &row);
    const float side = 1.0f / 3; // half of 2/3 of the radius
    // The shifter texture is a 3 x 3 grid of cells and one is cut out for the gear. Gear 4 gives
    // column 1, row 1, so s and t both run from 1/3 to 2/3.
    picture(load_texture("!@shifter.png"), -side, -side, side, side, column / 3.0f, row / 3.0f, (column + 1) / 3.0f,
            (row + 1) / 3.0f);
    // glRotatef turns counter-clockwise for positive angles, hence the minus: rising rpm swings
    // the needle clockwise. It comes after the pictures so that they stay upright.
    glRotatef(-tach_needle_degrees(engine_rpm(r)), 0, 0, 1);
    glColor4f(0.75f, 0, 0, 1);
    glBegin(GL_TRIANGLES);
    glVertex2f(0, 0.75f);
    glVertex2f(-0.1f, 0.25f);
    glVertex2f(0.1f, 0.25f);
    glEnd();
    glPopMatrix();
}

// Sits in the bottom left corner, with the texture's full width as the unit of length.
void draw_pitboard(const Sim &sim, int slot, float x, float y)
{
    const Rider *r = sim.race.slots[slot].rider;
    glPushMatrix();
    glTranslatef(-x, -y, -1);
    float scale = 0.6227179f * y * hud_scale;
    glScalef(scale, scale, 1);
    // Only rows 0.1875 to 0.875 of the texture are drawn, each at height 1 - t: row 0.1875 lands
    // at 0.8125. Positions on the board can therefore be read straight off the picture.
    picture(load_texture("!@pitboard.png"), 0, 0.125f, 1, 0.8125f, 0, 0.1875f, 1, 0.875f);
    const float height = 0.0703125f;
    glTranslatef(0.37109375f, 0.6796875f, 0);
    // The inner push keeps the number's letter scale out of the step down to the lines below,
    // which is counted in board units.
    glPushMatrix();
    glScalef(height, height, 1);
    text_draw(0, 0, 0, 1, r->number);
    glPopMatrix();
    const RaceState &race = sim.race;
    const TimingGates &g = sim_track(sim).objects.gates;
    int laps = laps_completed(g, race.slots[slot].next_gate);
    // A time trial shows its runs; a race the rider's own laps.
    int best = best_lap(sim, slot);
    int last_ticks = race.time_trial ? race.last_lap_time : lap_ticks(sim, slot, -1);
    // A best lap of 0 means there is none yet; the 0 ticks passed on make pitboard_text leave the
    // line out.
    int best_ticks = race.time_trial ? race.best_lap_time : best ? lap_ticks(sim, slot, best) : 0;
    std::string lines =
        pitboard_text(race.time_trial, laps, race_position(sim, slot), race_gap(sim, slot), last_ticks, best_ticks);
    glTranslatef(0, -2 * height, 0);
    glScalef(1.25f * height, 1.25f * height, 1);
    text_draw(0, 0, 0, 1, lines.c_str());
    glPopMatrix();
}

// Shows the lean against the ground as a faint sector round the middle of the view, from half the
// radius to the full radius.
void lean_indicator_draw(const Terrain &terrain, const Rider *r, float y)
{
    if (terrain.heights.empty())
        return;
    const dReal *p = dBodyGetPosition(r->bodies[FRAME]);
    Vec3 n = terrain_normal(terrain, (float)p[0], (float)p[2]);
    dVector3 local;
    // Bringing the ground's normal into the frame's axes measures the lean from the slope under
    // the bike, not from the vertical. A normal along the frame's y axis gives angle 0; the z part
    // is not used.
    dBodyVectorFromWorld(r->bodies[FRAME], n.x, n.y, n.z, local);
    LeanSector sector = lean_sector((float)std::atan2(local[0], local[1]));
    float colour = sector.warning ? 1.0f : 0.0f;
    glPushMatrix();
    glTranslatef(0, 0, -1);
    float scale = 0.9336100509462797f * y;
    glScalef(scale, scale, 1);
    // The sector sweeps clockwise for one side and counter-clockwise for the other, so its strip
    // winds both ways and culling would hide one of them.
    glDisable(GL_CULL_FACE);
    glBegin(GL_QUAD_STRIP);
    for (int i = 0; i <= sector.steps; ++i) {
        // Angles count clockwise from straight up, hence sine for x and cosine for y. The last
        // step lands exactly on sector.to.
        float angle = sector.from + (sector.to - sector.from) * (float)i / (float)sector.steps;
        float sx = std::sin(angle), sy = std::cos(angle);
        // Alpha runs from 0 at the inner edge to 0.25 at the outer one, fading the sector towards
        // the centre.
        glColor4f(colour, 0, 0, 0);
        glVertex2f(0.5f * sx, 0.5f * sy);
        glColor4f(colour, 0, 0, 0.25f);
        glVertex2f(sx, sy);
    }
    glEnd();
    glPopMatrix();
}

// There is no depth test, so the order of drawing sets the layers: picture, black squares,
// coloured marks, then the watched rider's arrow.
void draw_map(const Sim &sim, const Rider *watched, float x, float y, bool colour_safe)
{
    const Track &track = sim_track(sim);
    // Positions are divided by the extent below, so it must be above zero.
    if (!track.map_texture || track.terrain.extent <= 0)
        return;
    float extent = track.terrain.extent;
    glPushMatrix();
    glTranslatef(x, y, -1);
    float scale = 0.466805f * y * hud_scale;
    glScalef(scale, scale, 1);
    // The picture's square hangs from the top-right corner; world x runs
    // right and world z down it.
    glTranslatef(-1, -1, 0);
    picture(track.map_texture, 0, 0, 1, 1);
    // The riders' marks as coloured quads, into one array and one draw.
    struct Mark {
        // The layout matters: the GL pointers below step through these by sizeof(Mark), reading x
        // and y as one pair and rgba as four floats.
        float x, y, rgba[4];
    };
    std::vector<Mark> marks;
    float colour[4] = {0, 0, 0, 1};
    auto set_colour = [&colour](float r, float g, float b) { colour[0] = r, colour[1] = g, colour[2] = b; };
    // Copies the colour in force at this moment, so set_colour affects only the corners added
    // after it.
    auto corner = [&](float x, float y) { marks.push_back({x, y, {colour[0], colour[1], colour[2], colour[3]}}); };
    auto square = [&](float cx, float cy, float half) {
        corner(cx - half, cy - half);
        corner(cx + half, cy - half);
        corner(cx + half, cy + half);
        corner(cx - half, cy + half);
    };
    auto diamond = [&](float cx, float cy, float half) {
        corner(cx, cy - half);
        corner(cx + half, cy);
        corner(cx, cy + half);
        corner(cx - half, cy);
    };
    // Scales world x and z to the picture's unit square and flips z. With an extent of 1000, x =
    // 250 and z = 750 give (0.25, 0.25), in the lower left.
    auto map_point = [&](const Rider *r, float *mx, float *my) {
        const dReal *p = dBodyGetPosition(r->bodies[FRAME]);
        *mx = (float)p[0] / extent;
        *my = 1 - (float)p[2] / extent;
    };
    // The black squares go in before the coloured ones, which are half their size, leaving a dark
    // rim. A separate pass keeps one rider's rim from covering another's colour.
    for (const RiderSlot &slot : sim.race.slots)
        if (slot.rider) {
            float mx, my;
            map_point(slot.rider, &mx, &my);
            set_colour(0, 0, 0);
            square(mx, my, 1.0f / 64);
        }
    // From the last of the race order to the first: finished riders grey,
    // everyone else white; the leader on top, a larger diamond in the
    // palette's leader colour, told apart by its shape as well.
    const RaceOrder &order = sim.race.order;
    for (int k = order.count - 1; k >= 0; --k) {
        const RiderSlot &slot = sim.race.slots[order.entries[k].slot];
        if (!slot.rider)
            continue;
        float mx, my;
        map_point(slot.rider, &mx, &my);
        // A leader who has finished gets the grey square like other finishers. The diamond brings
        // its own black rim, added here so that it lies over the marks behind.
        if (k == 0 && !slot.finished) {
            const Rgb &c = palette(colour_safe).leader;
            set_colour(0, 0, 0);
            diamond(mx, my, 1.0f / 40);
            set_colour(c.r, c.g, c.b);
            diamond(mx, my, 1.0f / 64);
            continue;
        }
        if (slot.finished)
            set_colour(0.25f, 0.25f, 0.25f);
        else
            set_colour(1, 1, 1);
        square(mx, my, 1.0f / 128);
    }
    // With no marks there is no first element to point the arrays at.
    if (!marks.empty()) {
        glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
        // An array left enabled by other drawing would also be read by glDrawArrays, through a
        // pointer that does not belong to these marks. The pushed client state brings the earlier
        // setup back afterwards.
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glVertexPointer(2, GL_FLOAT, sizeof(Mark), &marks[0].x);
        glColorPointer(4, GL_FLOAT, sizeof(Mark), marks[0].rgba);
        glDrawArrays(GL_QUADS, 0, (GLsizei)marks.size());
        glPopClientAttrib();
        // Drawing with a colour array leaves the current colour undefined, so it is set to a known
        // value.
        glColor4fv(marks.back().rgba);
    }
    // The watched rider as an arrow along its heading.
    float mx, my;
    map_point(watched, &mx, &my);
    const dReal *R = dBodyGetRotation(watched->bodies[FRAME]);
    glTranslatef(mx, my, 0);
    glRotatef(map_arrow_degrees(R), 0, 0, 1);
    glBegin(GL_TRIANGLES);
    glColor4f(0, 0, 0, 1);
    glVertex2f(0, 0.05f);
    glVertex2f(-0.03f, -0.03f);
    glVertex2f(0.03f, -0.03f);
    glColor4f(1, 0, 0, 1);
    glVertex2f(0, 0.035f);
    glVertex2f(-0.018f, -0.02f);
    glVertex2f(0.018f, -0.02f);
    glEnd();
    glPopMatrix();
}

// The riders about to lap the watched one, on a dark box over the pitboard.
void draw_lapping_notice(const std::string &numbers, float x, float y)
{
    if (numbers.empty())
        return;
    // The box is one letter height wider than the text, which then starts half a height in,
    // leaving equal margins left and right.
    float height = y / 15, width = text_width(numbers.c_str()) * height;
    float left = -x, bottom = -y + 0.6227179f * y * 0.8125f;
    glPushMatrix();
    glTranslatef(left, bottom, -1);
    glDisable(GL_TEXTURE_2D);
    glColor4f(0, 0, 0, 0.5f);
    glBegin(GL_QUADS);
    glVertex2f(0, 0);
    glVertex2f(width + height, 0);
    glVertex2f(width + height, 1.25f * height);
    glVertex2f(0, 1.25f * height);
    glEnd();
    glTranslatef(height / 2, height / 8, 0);
    glScalef(height, height, 1);
    text_draw(1, 1, 1, 1, numbers.c_str());
    glPopMatrix();
}

void draw_introduction(const Sim &sim, float y)
{
    const RaceState &race = sim.race;
    const Track &track = sim_track(sim);
    float seconds = (float)race.tick / TICKS_PER_SECOND;
    if (seconds >= 3 || race.time_trial)
        return;
    // Opaque for the first two seconds, then fading out over the third: at 2.5 seconds alpha is
    // 0.5.
    float alpha = std::clamp(3 - seconds, 0.0f, 1.0f);
    const std::string &name = track.display_name.empty() ? track.folder : track.display_name;
    std::string length =
        race_length_text(race.time_limit ? race.laps : race.race_laps, race.time_limit / (60 * TICKS_PER_SECOND));
    glPushMatrix();
    float height = y / 8;
    glTranslatef(0, y * 0.4f, -1);
    glScalef(height, height, 1);
    const float half = 1; // centred on the screen's middle
    text_draw_centred(1, 1, 1, alpha, -half, half, name.c_str());
    glTranslatef(0, -1.5f, 0);
    text_draw_centred(1, 1, 1, alpha, -half, half, length.c_str());
    glPopMatrix();
}

} // namespace

// The sector starts on the horizontal, at the left for a >= 0 and at the right otherwise, and
// spans the lean angle. For a = 0.5 it runs from -1.571 to -1.071 in 6 steps without a warning.
LeanSector lean_sector(float a)
{
    const float half_turn = (float)M_PI / 2;
    LeanSector s;
    s.from = a >= 0 ? -half_turn : half_turn;
    s.to = a + s.from;
    // The added 2 keeps at least two steps even at angle 0; the drawing loop divides by this
    // count.
    s.steps = (int)std::floor(std::fabs(a) * 9.867606f) + 2;
    // The limit is 36 degrees in radians, to either side.
    s.warning = std::fabs(a) > 0.6283185f;
    return s;
}

// Degrees clockwise from straight up: 0 rpm gives -135, 8000 gives 0 and 16000 gives 135. Nothing
// is clamped, so higher values turn further.
float tach_needle_degrees(float rpm)
{
    return (rpm * 4.6875e-05f - 0.375f) * 360;
}

// Gears fill the grid row by row: gear 5 is column 2, row 1. Negative gears share cell 0, and the
// remainders keep gears from 9 up inside the grid by wrapping round.
void shifter_cell(int gear, int *column, int *row)
{
    int g = gear < 0 ? 0 : gear;
    *column = g % 3;
    *row = (g / 3) % 3;
}

// R is a 3 x 4 matrix stored by rows, so elements 2 and 10 are the x and z parts of the body's z
// axis. An unrotated body gives 0, up the map; one facing +x gives -90, to the right.
float map_arrow_degrees(const double R[12])
{
    // Forward is the negated z axis (fx, fz) = (-R[2], -R[10]); on the map x
    // runs right and z down, so forward is (fx, -fz), and the arrow, drawn
    // pointing up, turns counter-clockwise by atan2(-fx, -fz).
    return (float)(std::atan2(R[2], R[10]) * 180 / M_PI);
}

std::string race_time_text(int ticks)
{
    // Multiplying before dividing keeps the tenths, and the rest is cut off, not rounded. 75.38
    // seconds become 753 tenths and print as 1:15.3; minutes run on past 59.
    int tenths = ticks * 10 / TICKS_PER_SECOND;
    char text[32];
    snprintf(text, sizeof text, "%d:%02d.%d", tenths / 600, tenths / 10 % 60, tenths % 10);
    return text;
}

// Laps completed and position count from 0, hence the added 1s. Two laps done, position 0 and a
// gap of -1.26 give "L3 P1" and then "-1.3". Times of 0 or less leave their line out.
std::string pitboard_text(bool time_trial, int laps_completed, int position, float gap_seconds, int last_ticks,
                          int best_ticks)
{
    char line[64];
    if (time_trial)
        snprintf(line, sizeof line, "P%d\n", position + 1);
    else
        snprintf(line, sizeof line, "L%d P%d\n", laps_completed + 1, position + 1);
    std::string text = line;
    snprintf(line, sizeof line, "%+.1f \n", gap_seconds);
    text += line;
    if (last_ticks > 0)
        text += std::string(_("Last")) + " - " + race_time_text(last_ticks) + " \n";
    if (best_ticks > 0)
        text += std::string(_("Best")) + " - " + race_time_text(best_ticks);
    return text;
}

void hud_draw_rider(const Sim &sim, int slot, const HudParts &parts)
{
    // A slot out of range is treated like an empty one, so the array is not read and nothing is
    // drawn.
    const Rider *r = slot >= 0 && slot < SLOTS ? sim.race.slots[slot].rider : nullptr;
    if (!r)
        return;
    float x = view_extents.x, y = view_extents.y;
    hud_scale = std::clamp(parts.scale, 0.25f, 4.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    font_select(&text_font);
    if (parts.tachometer)
        draw_tach(r, x, y);
    if (parts.pitboard)
        draw_pitboard(sim, slot, x, y);
    if (parts.lean_indicator)
        lean_indicator_draw(sim_track(sim).terrain, r, y);
    if (parts.map)
        draw_map(sim, r, x, y, parts.colour_safe);
    // The notice and the introduction have no switch in parts; they decide for themselves whether
    // there is anything to show.
    draw_lapping_notice(lapping_notice(sim, slot), x, y);
    draw_introduction(sim, y);
    glDisable(GL_BLEND);
}

void render_stats_restart(RenderStats *stats)
{
    *stats = RenderStats();
    // Must follow the reset, which overwrites the whole struct along with the earlier maxima.
    stats->shown = true;
}

// Negative fps, race_ticks or ping_ms mean the line is not wanted. While the render statistics are
// shown, a call also updates their stored maxima, so it is not a pure query.
std::vector<std::string> status_lines(const StatusInfo &info)
{
    std::vector<std::string> lines;
    char line[96];
    if (info.fps >= 0) {
        snprintf(line, sizeof line, "FPS - %d", info.fps);
        lines.push_back(line);
    }
    if (info.race_ticks >= 0)
        lines.push_back(std::string(_("Time")) + " - " + race_time_text(info.race_ticks) + " ");
    if (info.ping_ms >= 0) {
        snprintf(line, sizeof line, "Ping - %dms (%dms offset)", info.ping_ms, info.offset_ms);
        lines.push_back(line);
    }
    if (info.render_stats && info.render_stats->shown) {
        int *largest = info.render_stats->largest;
        // Counts, names and maxima are matched by index, so a new statistic needs the same place
        // in both lists and a larger RENDER_STAT_LINES.
        const int counts[RENDER_STAT_LINES] = {ground.triangles, model_triangles_drawn,
                                               billboards_drawn, ground.textures.decals_painted,
                                               texture_changes,  shader_changes};
        const char *names[RENDER_STAT_LINES] = {"Ground polygons", "Model polygons",  "Billboards",
                                                "Decals",          "Texture Changes", "Shader Changes"};
        for (int i = 0; i < RENDER_STAT_LINES; ++i) {
            largest[i] = std::max(largest[i], counts[i]);
            snprintf(line, sizeof line, "%s - %d max=%d", names[i], counts[i], largest[i]);
            lines.push_back(line);
        }
        snprintf(line, sizeof line, "Render Scale - %d%%%s", (int)std::lround(info.render_scale * 100),
                 info.auto_scale ? " (Auto)" : "");
        lines.push_back(line);
    }
    lines.insert(lines.end(), info.messages.begin(), info.messages.end());
    return lines;
}

void hud_draw_status(const StatusInfo &info)
{
    // At text scale 1, fifty lines fill the view's height.
    float x = view_extents.x, y = view_extents.y, height = 2 * y / 50 * std::clamp(info.text_scale, 0.25f, 4.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    font_select(&text_font);
    // The results board in the middle of the view, the heading twice as
    // large, every other row on a dark band.
    float board_height = 2 * y / 30;
    for (size_t k = 0; k < info.board.size(); ++k) {
        const BoardLine &line = info.board[k];
        float h = k == 0 ? 2 * board_height : board_height;
        // The double-height heading takes two rows, so later ones sit one step lower: row 1 is 2
        // board heights below the heading and row 2 is 3.
        float top = y * 0.6f - board_height * (float)(k + (k > 0 ? 1 : 0));
        glPushMatrix();
        glTranslatef(-x * 0.6f, top, -1);
        if (k > 1 && k % 2 == 0) {
            glDisable(GL_TEXTURE_2D);
            glEnable(GL_BLEND);
            glColor4f(0, 0, 0, 0.35f);
            glBegin(GL_QUADS);
            // The band is drawn before the letter scale is applied, so its corners are in view
            // units: from the row's start at -0.6x, a width of 1.2x reaches 0.6x.
            glVertex2f(-0.5f * h, -0.2f * h);
            glVertex2f(1.2f * x, -0.2f * h);
            glVertex2f(1.2f * x, 0.9f * h);
            glVertex2f(-0.5f * h, 0.9f * h);
            glEnd();
        }
        glScalef(h, h, 1);
        // The first two rows and the watched rider are full white, the others dimmer; a penalty's
        // red overrides both.
        float grey = line.watched || k < 2 ? 1.0f : 0.75f;
        if (line.penalty)
            text_draw_shadowed(1, 0, 0, 1, line.text.c_str());
        else
            text_draw_shadowed(grey, grey, grey, 1, line.text.c_str());
        glPopMatrix();
    }
    int row = 1;
    for (const std::string &line : status_lines(info)) {
        glPushMatrix();
        // Rows count from 1 because text is placed by its lower edge, and the first line must fit
        // under the top. info.left is a fraction of the view's width: 0 is the left edge, 0.5 the
        // middle.
        glTranslatef(-x + 2 * x * info.left, y - height * (float)row++, -1);
        glScalef(height, height, 1);
        text_draw_shadowed(1, 1, 1, 1, line.c_str());
        glPopMatrix();
    }
    glDisable(GL_BLEND);
}
