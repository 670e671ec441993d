// The configuration as a race takes it: the bike setup and what a race
// needs of the player and the chosen track.
#pragma once

#include "physics/aids.h"
#include "physics/rider.h"
#include "race/slots.h"

struct Config;
struct Sim;
struct TrackList;

// The player's bike, number and skins as the configuration has them.
RiderOutfit player_outfit(const Config &config);

// A friend's (players 2 to 4 on a split screen) as the configuration has them.
struct FriendRider;
RiderOutfit friend_outfit(const FriendRider &rider);

// Copies the chosen track, the player's bike, number, skins and setup and
// the race switches into the simulation's settings for its next race.
void fill_race_settings(Sim *sim, const Config &config, const TrackList &tracks, bool practice, bool learning,
                        bool debug);

// The line-up's Human slots made as many as the players riding on this
// machine: those beyond are left empty; with two or more players, missing
// ones stand in the gates after the first Human (from the first gate when
// there is none; round to the first gates past the last). One player may
// watch a race of robots.
void lineup_players(int lineup[SLOTS], int players);
