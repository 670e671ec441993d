// The sounds of a race beyond the engines, synthesised at start from small
// models of what makes them (struck metal, a thump through suspension,
// filtered noise for dirt, sand, mud, water, wind, a crowd's voices):
// deterministic, nothing recorded. One-shots end in silence; loops join
// their end to their start without a seam.
#pragma once

#include <vector>

enum EffectKind {
    FX_GATE,    // the starting gate's bars dropping
    FX_LANDING, // a bike touching down after a jump
    FX_CRASH,   // rider and bike hitting the ground
    FX_TOUCH,   // two bikes touching
    FX_WHISTLE, // a flagger's whistle
    FX_CLICK,   // a menu's cursor moving
    FX_CHOOSE,  // a menu's row chosen
    FX_SLIDE_DIRT,
    FX_SLIDE_SAND,
    FX_SLIDE_MUD,
    FX_SLIDE_WATER,
    FX_WIND,
    FX_CROWD,
    FX_KINDS
};

enum { EFFECT_RATE = 44100 };

// Whether a kind is a loop.
bool effect_loops(EffectKind kind);

// A kind's samples at EFFECT_RATE (peaks at 0.9).
std::vector<float> effect_synthesise(EffectKind kind);
