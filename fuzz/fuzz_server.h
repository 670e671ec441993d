// The race server as the server targets drive it: bound to no port, its
// log quiet, with a rotation of `tracks` races on "quarry" (three laps in
// the first race, five after).
#pragma once

#include "net/server.h"

inline void fuzz_server_setup(Server *server, int tracks)
{
    server_log_quiet = true;
    ServerTrack track;
    track.folder = "quarry";
    track.first_lap_count = 3;
    track.normal_lap_count = 5;
    server->tracks.assign(tracks, track);
}
