// The garage: the player's chosen bike and rider standing on a stand and
// turning slowly, drawn with the race's own models, skins and lights beside
// the Bike Setup page and the riding gear choosers.
#pragma once

#include "physics/rider.h"
#include "physics/world.h"
#include "render/rider_looks.h"

struct Lighting;

struct Garage {
    PhysicsWorld world;
    bool has_world = false;
    Rider *rider = nullptr;
    RiderOutfit outfit; // what the rider standing there was made from
    RiderLook look;
    int generation = -1; // the model generation its look was loaded in
};

// A rectangle of the window in pixels, y down.
struct GarageBox {
    float left, top, right, bottom;
};

// Draws the outfit's bike and rider turned `turn` radians about the
// vertical, in the box of a window of the given size, lit as the track
// lights its riders. A new outfit is built and its looks loaded on first
// sight, and its looks again after a new race may have freed their
// models; the view's matrices, viewport and depth buffer outside the box are
// left as they were.
void garage_draw(Garage *garage, const RiderOutfit &outfit, const Lighting &light, const GarageBox &box, int width,
                 int height, float turn);

// Frees the rider, its looks and its world.
void garage_free(Garage *garage);
