// Track generation: the ground files, surfaces, course and objects of each
// track folder.
#pragma once

#include "course.h"

// Writes every track of the game.
void generate_tracks();

// Writes one track's folder under the output root.
void write_track(const TrackDesign &design);

// A feature placed by where it starts on the map (fractions of the extent)
// rather than by lap distance.
struct FeatureSpot {
    FeatureKind kind;
    float x, z;
};

// Adds features at the lap distances of the course nearest their spots.
void place_features(TrackDesign *design, const std::vector<FeatureSpot> &spots);
