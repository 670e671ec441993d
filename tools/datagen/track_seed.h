// Track designs made from a seed: a closed course of the style's character
// that keeps clear of itself, with the style's features where they fit.
#pragma once

#include "course.h"

#include <cstdint>
#include <string>

// The style of a name: "hill", "quarry", "sand" or "stadium"; false for
// any other.
bool style_from_name(const std::string &name, TrackStyle *style);

// What every track of a style shares: its size of map, grid, course width,
// berms, how the course follows the land, and a stadium's flat floor. The
// hills' size is the track's own.
TrackDesign style_defaults(TrackStyle style);

// The design of a seed and style, shown as `name` from `folder`; another
// `attempt` gives another design of the same seed, for when one turns out
// not to ride well. The same arguments give the same design on every
// machine.
TrackDesign seeded_design(uint32_t seed, TrackStyle style, int attempt, const std::string &name,
                          const std::string &folder);
