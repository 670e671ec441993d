// The lap analysis as a picture: a lap's speed against distance over a
// reference lap's, the running time difference, throttle and brake bands,
// the stretches in the air, the gate splits (gains green, losses red) and
// the map with both lines, the lap's coloured by speed.
#pragma once

#include "race/telemetry.h"
#include "render/canvas.h"

struct LapPlotLabels {
    std::string title;          // "Rabbit Hill"
    std::string lap, reference; // "#11 lap 3", "#11 lap 2 (best)"
    bool colour_safe = false;   // the palette for red-green colour blindness
};

// Where a cursor at a fraction of the lap falls on a picture of the given
// size (its line across the traces, its spot on the map) and what both
// laps were doing there.
struct LapPlotCursor {
    float x = 0, top = 0, bottom = 0; // the line across the traces
    float map_x = 0, map_y = 0;       // the spot on the map
    std::string text;                 // "412 m: 61 km/h, gear 3, ... | reference ... | +0.214 s"
};
LapPlotCursor lap_plot_cursor(const LapTelemetry &lap, const LapTelemetry &reference, float cursor, int width,
                              int height);

// Draws the analysis on a canvas of the given size (at least 960 x 600).
// `cursor` in 0..1 marks a point along the lap with both laps' values there
// (below 0: none).
void lap_plot(Canvas *canvas, int width, int height, const CanvasFont &font, const LapTelemetry &lap,
              const LapTelemetry &reference, const LapPlotLabels &labels, float cursor = -1);
