// What a frame shows under its overlays (the title picture, the editor, or
// the race through one view or a split screen's), and the render scale
// that follows the frame time under Auto.
#pragma once

#include "core/loop_state.h"

// Draws the frame's picture in a window of the given size (pixels): the
// window is cleared first unless one scaled view covers it.
void draw_frame_scene(LoopState *state, const LoopParts &parts, int width, int height, bool editing);

// Moves the render scale under Auto from the frame begun at clock time
// `began`: its work, the waits for its time (`state->slept`) left out;
// frames are due at the display's rate, or the frame cap's when lower.
void follow_frame_scale(LoopState *state, const LoopParts &parts, double began);
