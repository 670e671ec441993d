// The network client's own pieces shared by its protocol (client.cpp) and
// its transfers and track fetching (client_track.cpp).
#pragma once

#include "net/client.h"

// Sends a datagram to the server (counted in the traffic); false when it
// could not be sent.
bool send_bytes(NetClient *client, const WireWriter &datagram);

// The folder raced here for the server's track of a folder and digest: the
// player's own when it matches, else its download; while neither is here
// the track is fetched and the answer is empty (the announcement waits).
std::string race_track_here(NetClient *client, const std::string &folder, const uint8_t digest[20],
                            const TrackList &tracks, double now);

// The transfers' asks and timeouts and the track being made, each step.
void client_transfers_step(NetClient *client, double now);

// A piece of a transfer from the server.
void take_transfer_piece(NetClient *client, const uint8_t *bytes, int length, double now);
