// The Lap Analysis page: a demo's lap against a reference lap, drawn as
// rutvale-sim --analyse draws it, with a cursor along the lap that the keys
// (or the mouse on its slider) move. Opened from Playback Race (its "Lap
// Analysis" mode) and with the analysis key over the results board.
#pragma once

#include "race/telemetry.h"
#include "render/canvas.h"
#include "ui/config.h"

#include <string>
#include <vector>

struct Menus;

// A lap to choose: of which demo (0 the one analysed, 1 the ghost's),
// which slot, which lap.
struct AnalysisEntry {
    int demo = 0, slot = 0, lap = 0;
};

struct AnalysisView {
    std::string error;                // why there is nothing to show, or ""
    std::vector<DemoTelemetry> demos; // the demo analysed, and the ghost's when there is one
    MenuItem lap, reference, cursor;  // the laps chosen, and where the cursor is (0..100 %)
    std::vector<AnalysisEntry> entries;
    int drawn_lap = -1, drawn_reference = -1;
    bool drawn_colour_safe = false;
    unsigned texture = 0;
    int texture_width = 0, texture_height = 0;
    CanvasFont font;
};

// Reads a demo's laps and opens the page on the player's fastest lap
// against the ghost's fastest (a time trial's ghost demo, whose laps are
// choices too), else another rider's fastest, else the player's next best.
// A demo without a finished lap opens the page with its message.
void analysis_open(Menus *menus, const std::string &demo, const std::string &ghost = "");

// The page's picture (made again when the laps chosen or the colours
// change) and the cursor over it, in the window's pixels below the rows.
void analysis_draw(Menus *menus, int width, int height, bool colour_safe);
