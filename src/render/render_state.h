// What the renderer keeps from frame to frame for the game's views, in one
// record its owner (the game, a benchmark, a test) passes to drawing.
#pragma once

#include "render/auto_scale.h"
#include "render/render_view.h"
#include "render/scene.h"

struct RenderState {
    ShownTrack shown;         // the track's billboards and lights as the views show them
    SceneTarget scene_target; // a scaled view's offscreen picture
    AutoScale auto_scale;     // the scale that holds the frame rate, under Auto
    float last_scale = 1;     // the scale the last view was drawn at
};

// Frees the GL objects of the record (the context must be current).
void render_state_free(RenderState *render);
