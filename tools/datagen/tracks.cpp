// The four tracks of the game.
#include "tracks.h"

#include "course.h"
#include "track_ground.h"
#include "track_objects.h"
#include "track_seed.h"

#include <algorithm>

namespace
{

// Rabbit Hill: a hilly circuit with big jumps, berms, whoops and a mud turn.
TrackDesign rabbit_hill()
{
    // Hill size isn't among the style's defaults, so the height and scale set below are the
    // track's own. They stay inside the ranges a seeded hill track draws from: 55 within 38 to 58,
    // 520 within 420 to 560.
    TrackDesign d = style_defaults(STYLE_HILL);
    d.folder = "rabbithill";
    d.name = "Rabbit Hill";
    d.seed = 1971;
    d.control = {0.30f, 0.22f, 0.52f, 0.20f, 0.70f, 0.24f, 0.78f, 0.36f, 0.70f, 0.46f, 0.56f,
                 0.44f, 0.50f, 0.54f, 0.62f, 0.64f, 0.76f, 0.70f, 0.72f, 0.80f, 0.56f, 0.80f,
                 0.42f, 0.70f, 0.28f, 0.76f, 0.20f, 0.62f, 0.26f, 0.48f, 0.22f, 0.34f};
    d.hill_height = 55;
    d.hill_scale = 520;
    // Each feature is a kind and its distance along the lap. The distances belong to the control
    // points above: reshaping the course slides every later feature onto another piece of track,
    // so the two are changed together.
    d.features = {{TABLETOP, 420}, {WHOOPS, 760}, {DOUBLE_JUMP, 1090}, {OFF_CAMBER, 1480},
                  {STEP_UP, 1760}, {MUD, 2050},   {TABLETOP, 2330},    {DOUBLE_JUMP, 2700}};
    return d;
}

// Quarry Flats: a flat, tight track in an old quarry floor.
TrackDesign quarry_flats()
{
    TrackDesign d = style_defaults(STYLE_QUARRY);
    d.folder = "quarry";
    d.name = "Quarry Flats";
    d.seed = 4242;
    d.control = {0.32f, 0.26f, 0.60f, 0.26f, 0.68f, 0.34f, 0.60f, 0.42f, 0.40f, 0.40f,
                 0.34f, 0.48f, 0.42f, 0.56f, 0.66f, 0.54f, 0.72f, 0.64f, 0.62f, 0.74f,
                 0.44f, 0.70f, 0.30f, 0.74f, 0.24f, 0.62f, 0.28f, 0.50f, 0.24f, 0.36f};
    d.hill_height = 14;
    d.hill_scale = 300;
    d.features = {{WHOOPS, 380}, {TABLETOP, 820}, {MUD, 1180}, {DOUBLE_JUMP, 1500}, {WHOOPS, 1900}};
    return d;
}

// Dune Run: deep sand over rolling dunes, long whoops, a tabletop and a
// double between the ridges.
TrackDesign dune_run()
{
    TrackDesign d = style_defaults(STYLE_SAND);
    d.folder = "dunes";
    d.name = "Dune Run";
    d.seed = 8117;
    d.control = {0.30f, 0.24f, 0.50f, 0.22f, 0.70f, 0.22f, 0.80f, 0.30f, 0.78f, 0.44f, 0.66f, 0.50f, 0.56f,
                 0.58f, 0.62f, 0.68f, 0.76f, 0.72f, 0.80f, 0.82f, 0.66f, 0.86f, 0.46f, 0.84f, 0.30f, 0.80f,
                 0.22f, 0.68f, 0.32f, 0.58f, 0.40f, 0.48f, 0.30f, 0.40f, 0.20f, 0.36f, 0.18f, 0.28f};
    d.hill_height = 26;
    d.hill_scale = 210;
    // These spots are map fractions, so they keep their place when the course is reshaped. The
    // call builds the course, so the control points must be set before it.
    place_features(&d, {{LONG_WHOOPS, 0.795f, 0.33f},
                        {TABLETOP, 0.64f, 0.52f},
                        {WHOOPS, 0.70f, 0.71f},
                        {LONG_WHOOPS, 0.74f, 0.86f},
                        {DOUBLE_JUMP, 0.34f, 0.81f},
                        {MUD, 0.22f, 0.37f}});
    return d;
}

// Night Stadium: a tight course on a flat dirt floor walled in by stands,
// rhythm sections of doubles and triples, tight berms, floodlit.
TrackDesign night_stadium()
{
    TrackDesign d = style_defaults(STYLE_STADIUM);
    d.folder = "stadium";
    d.name = "Night Stadium";
    d.seed = 6061;
    // The points keep well inside the floor of style_defaults, which runs from 0.10 to 0.90 in x
    // and 0.14 to 0.86 in z. Only seeded designs go through raceable, so nothing here checks an
    // edit to this list.
    d.control = {0.28f, 0.25f, 0.50f, 0.25f, 0.72f, 0.25f, 0.80f, 0.32f, 0.76f, 0.40f, 0.60f, 0.42f, 0.40f, 0.42f,
                 0.26f, 0.46f, 0.28f, 0.54f, 0.45f, 0.56f, 0.62f, 0.56f, 0.78f, 0.58f, 0.82f, 0.68f, 0.74f, 0.76f,
                 0.55f, 0.76f, 0.36f, 0.76f, 0.20f, 0.74f, 0.16f, 0.62f, 0.17f, 0.40f, 0.18f, 0.30f};
    place_features(&d, {{RHYTHM_DOUBLES, 0.66f, 0.42f},
                        {TABLETOP, 0.38f, 0.56f},
                        {WHOOPS, 0.58f, 0.56f},
                        {RHYTHM_TRIPLES, 0.66f, 0.76f},
                        {TABLETOP, 0.155f, 0.70f}});
    return d;
}

} // namespace

void place_features(TrackDesign *d, const std::vector<FeatureSpot> &spots)
{
    Course c = build_course(*d);
    for (const FeatureSpot &spot : spots) {
        // Spots are scaled to map units: on an extent of 2000, the spot 0.64, 0.52 is looked up at
        // 1280, 1040. A negative index drops the feature without a message.
        CoursePlace p = course_place(c, spot.x * c.extent, spot.z * c.extent, 400);
        if (p.index >= 0)
            d->features.push_back({spot.kind, p.s});
    }
}

void write_track(const TrackDesign &design)
{
    // The course keeps a pointer to its design, so the design must outlive it.
    Course course = build_course(design);
    Ground ground = build_ground(course);
    write_ground(course, ground);
    write_objects(course, ground);
}

void generate_tracks()
{
    // All four designs are built before the first is written, and the list lives as long as the
    // loop.
    for (const TrackDesign &design : {rabbit_hill(), quarry_flats(), dune_run(), night_stadium()})
        write_track(design);
}
