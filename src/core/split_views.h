// A split screen's frame and its hearing: each local player's view in its
// share of the window, and a listener at each player's camera.
#pragma once

#include "core/loop_state.h"
#include "race/race.h"

struct SceneCamera;

// A split screen's frame: each local player's view of their own rider,
// with its HUD, in its share of a window of the given size; a player still
// to join is asked to.
void draw_split_views(LoopState *state, const LoopParts &parts, int width, int height);

// Where the frame is heard from: the view's own camera first, then each
// other local player's over a split screen's race; with two side by side,
// each in its half of the stereo field (`sides`, null otherwise).
struct SplitListeners {
    float positions[MAX_LOCAL_PLAYERS][3] = {}, rights[MAX_LOCAL_PLAYERS][3] = {};
    const float *sides = nullptr;
    int count = 0; // 0: nothing is heard
};

// The listeners of the frame; `own` is the view's camera (null: nothing is
// heard).
SplitListeners split_listeners(LoopState *state, const LoopParts &parts, const SceneCamera *own);
