// The render scale that holds the frame rate: the share of a view's width
// and height the 3-D scene is drawn at follows the measured frame time, so
// that frames keep to the display's rate on a machine that cannot shade
// every pixel of the window in time.
#pragma once

// The scales a view can be drawn at: 50 % to 100 % in steps of 5 %.
const float min_render_scale = 0.5f;
const float render_scale_step = 0.05f;

// The scale nearest to `scale` among the steps (0.5 to 1).
float render_scale_snap(float scale);

struct AutoScale {
    float scale = 1;
    double target = 1.0 / 60; // the seconds a frame may take
    // Frames wait for the display's refresh (v-sync), so they never show
    // time to spare: the scale tries a step up now and then instead.
    bool capped = false;
    double smoothed = 0;   // the frame time, smoothed (0: none measured yet)
    double changed_at = 0; // when the scale last changed
    // A scale that was too slow is not tried again until `ceiling_until`;
    // each failed try waits twice as long as the one before (`hold`).
    float ceiling = 1;
    double ceiling_until = 0, hold = 4;
};

// Starts the scale at full size for a display refreshing `hz` times a
// second (60 when not known, 0 or less).
void auto_scale_start(AutoScale *a, int hz);

// Takes the time the last frame took (seconds) at clock time `now` and
// returns the scale for the next one. The time is smoothed (one long frame,
// a track loading, counts as no more than four); the scale falls when
// frames run 2 % over the target, with a step sized to the overrun, and
// rises one step at a time when they have an eighth to spare (about what
// the step costs) or, capped by the display, after four seconds at its
// rate. It changes at most every quarter second, so that a new scale is
// measured before the next change.
float auto_scale_frame(AutoScale *a, double frame_seconds, double now);
