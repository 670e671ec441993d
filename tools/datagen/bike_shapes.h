// The shapes of a bike family's parts at three levels of detail, built in
// the bike's own coordinates (forward is -z, feet) and placed in the frame
// of the physics body that carries each part.
#pragma once

#include "mesh.h"

#include <vector>

// Texture atlas regions (u0, v0, u1, v1) of a bike texture; v counts from
// the picture's bottom row, as the model reader takes it.
extern const float BIKE_PLASTIC[4], BIKE_GRAPHIC[4], BIKE_BLACK[4], BIKE_METAL[4], BIKE_ENGINE[4], BIKE_PLATE[4],
    BIKE_SEAT[4], BIKE_FRAME_PAINT[4], BIKE_RADIATOR[4];

// What sets one family's bike apart from another's.
struct BikeShape {
    bool two_stroke;
    float tank_roundness;  // superellipse roundness of the tank and seat
    int shroud;            // which of the shroud outlines
    int panel;             // which of the side panel outlines
    float silencer_round;  // roundness of the silencer's section
    float silencer_radius; // its half-height
    float fender_kick;     // how far the rear fender's tip rises
    bool painted_frame;    // a painted frame rather than bare metal
    bool twin_spar;        // twin spars rather than a single backbone
};

enum Detail { DETAIL_NEAR, DETAIL_MID, DETAIL_FAR };

std::vector<Mesh> bike_frame_model(const BikeShape &shape, Detail detail);
std::vector<Mesh> bike_fork_upper_model(const BikeShape &shape, Detail detail);
std::vector<Mesh> bike_fork_lower_model(Detail detail);
std::vector<Mesh> bike_swingarm_model(Detail detail);
std::vector<Mesh> bike_side_plates_model(const BikeShape &shape, Detail detail);
std::vector<Mesh> bike_front_plate_model(Detail detail);
// A wheel with its hub, spokes, rim, knobby tyre and brake disc (on the
// left for the front wheel, the right for the rear, with the rear sprocket
// on the left).
std::vector<Mesh> bike_wheel_model(bool front, Detail detail);
