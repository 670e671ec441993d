// A track's course: a closed racing line through control points, sampled
// every foot, with its width, jumps and banking, and the ground it shapes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum FeatureKind {
    TABLETOP,
    DOUBLE_JUMP,
    STEP_UP,
    WHOOPS,
    OFF_CAMBER,
    MUD,
    LONG_WHOOPS,    // a long run of whoops, as sand tracks wear them
    RHYTHM_DOUBLES, // a row of even humps, jumped two at a time
    RHYTHM_TRIPLES, // sets of a kicker, two small humps and a landing
};

// A track's character: what the land around the course is, what the course
// is cut into, and how it is lit.
enum TrackStyle {
    STYLE_HILL,    // grass hills, trees, dirt
    STYLE_QUARRY,  // the same, flatter and tighter
    STYLE_SAND,    // rolling dunes, deep soft sand, scrub
    STYLE_STADIUM, // a flat dirt floor walled in by stands, lit for night
};

struct Feature {
    FeatureKind kind;
    float s; // where along the lap it starts, feet
};

struct TrackDesign {
    std::string folder, name;
    int level;     // 2^level tiles per side
    float spacing; // feet between grid points
    uint32_t seed;
    std::vector<float> control; // x, z pairs in fractions of the extent
    float width;                // normal course width, feet
    float start_width;          // width at the starting gate
    float hill_height;          // height of the surrounding hills
    float hill_scale;           // feet per noise feature
    float berm_height;          // banking at the outside of sharp turns
    std::vector<Feature> features;
    TrackStyle style = STYLE_HILL;
    float follow = 0.6f;  // how much of the land's rise the course keeps
    float smoothing = 80; // feet either side over which the course's rise is evened
    float floor[4] = {};  // a stadium's floor: x0, z0, x1, z1 in fractions of the extent
};

struct PathPoint {
    float x, z;      // position
    float tx, tz;    // unit direction of travel
    float curvature; // positive turning left (towards +x of the direction's left)
    float base;      // ground height of the course before features
};

struct Course {
    const TrackDesign *design;
    float extent;
    std::vector<PathPoint> points; // one per foot along the lap
    float length;
    // Buckets of point indices for nearest-point queries.
    int buckets;
    float bucket_size;
    std::vector<std::vector<int>> bucket_points;
};

// Builds the course of a design over its terrain extent.
Course build_course(const TrackDesign &design);

// Where a point lies relative to the course: the nearest sample, its lap
// distance, and the signed distance to its left (negative: right).
struct CoursePlace {
    int index;
    float s, lateral, distance;
};
CoursePlace course_place(const Course &course, float x, float z, float search);

// Half the course width at a lap distance.
float course_half_width(const Course &course, float s);

// Height of the ground at a point: hills, with the course cut in.
float ground_height(const Course &course, float x, float z);

// The point at a lap distance (wrapping around the lap).
const PathPoint &course_at(const Course &course, float s);

// Height of the land without the course: hills, dunes or a stadium's stands.
float land_height(const Course &course, float x, float z);

// Whether a point lies in a stadium's stands, off its floor.
bool in_stands(const Course &course, float x, float z);

// Length of a feature of a kind, feet.
float feature_length(FeatureKind kind);

// Whether a lap distance lies inside a feature of a kind.
bool in_feature(const Course &course, FeatureKind kind, float s);
