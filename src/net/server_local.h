// The race server's own pieces shared by its datagram handling
// (server.cpp) and its race flow (server_race.cpp).
#pragma once

#include "net/server.h"

#include <string>

// Sends a datagram to an address (counted in a client's traffic when
// given).
void send_to(Server *server, const NetAddress &to, const WireWriter &datagram, ServerClient *client);

// Sends a datagram to a client (counted in its traffic); a kind and one value.
void send_client(Server *server, int slot, const WireWriter &datagram);
void send_kind(Server *server, int slot, int kind, uint32_t value);

// Queues a reliable message to a client (sent by server_step, resent every
// 0.5 s until acknowledged); a text to every client in a race.
void queue_reliable(Server *server, int slot, int sub_kind, const WireWriter &data, double now);
void send_text_all(Server *server, const std::string &text, double now);

// The track of the current race.
const ServerTrack &current_track(const Server &server);

// Announces the current race to a client (and makes it the client's race).
void announce(Server *server, int slot);

// Whether players arriving now still get a start position.
bool entry_open(const Server &server);

// Whether a client rides a race with a start position.
bool racing(const ServerClient &client, uint32_t race_id);

// Starts the race clock: the gate drops gate_delay seconds on.
void start_clock(Server *server);

// Starts a new race at once on a track of the rotation.
void start_new_race(Server *server, int track_index, double now);

// Lap records: each track's table and record lap read at start; a lap line
// crossed (the lap ended may be a record: it is claimed); the table sent
// to a client.
void server_records_open(Server *server);
void server_lap_line(Server *server, int slot, int tick, double now);
// The server's own sight of a rider's laps from each snapshot, and a
// claimed lap settled (seen, or given up after three seconds unseen).
void server_watch_lap(Server *server, int slot, const uint8_t *snapshot, double now);
void settle_claimed_lap(Server *server, int slot, double now);
void send_records(Server *server, int slot, double now);
// A lap ridden again and found true: on its track's table (the ghost and
// the ride kept when it is the best), told to the race's riders.
void keep_lap_record(Server *server, int slot, size_t track, const LapRecord &lap, const RiderDescription &rider,
                     const std::vector<uint8_t> &snapshots, const std::string &ride, const uint8_t ride_digest[20],
                     double now);
// Where a track's record lap and the ride it was checked from are kept.
std::string record_demo_file(const Server &server, const std::string &track);
std::string record_ride_file(const Server &server, const std::string &track);

// Rides offered for claimed laps (net/server_rides.cpp): the offer taken,
// a piece taken, the fetches asked on and the rides ridden again, once a
// step.
void take_ride_offer(Server *server, int slot, const uint8_t *bytes, int length);
void take_ride_piece(Server *server, int slot, const uint8_t *bytes, int length, double now);
void server_rides_step(Server *server, double now);

// Transfers: each track's source read at start; a client's ask answered
// with the pieces of its window that its share allows.
void server_sources_open(Server *server);
// Wrong passwords by network (Server::admin_tries, password_tries):
// whether the network is refused for now, and one more wrong try counted:
// the seconds it is refused from now on (0: not yet), its count so far in
// `failures`.
bool wrong_tries_refused(Server::TriesTable *table, const NetAddress &from, double now);
double wrong_try(Server::TriesTable *table, const NetAddress &from, double now, int *failures);

// A track archive made on its thread is taken in, and the current track's
// made when it has none; once a step.
void server_bundles_step(Server *server);
void take_transfer_ask(Server *server, int slot, const uint8_t *data, int length, double now);

// Whether a host is on the ban list.
bool server_banned(const Server &server, const NetAddress &from);

// Ends a client's connection with a text it is shown ("Kicked ...").
void send_off(Server *server, int slot, const char *text, const char *why, double now);

// Frees a client's slot and tells the others.
void free_client(Server *server, int slot, const char *why, double now);

// Whether a sequence position of the track is a lap line (1) or not (0).
int lap_line(const ServerTrack &track, int position);

// A player's own gate crossing: its progress, its finish, and the crossing
// queued for every other client.
void take_crossing(Server *server, int slot, int position, int tick);

// The lobby datagrams (net/lobby.h) a race server answers: queries for its
// info and the list service's challenges. False when the datagram is not
// one of them.
bool server_lobby_handle(Server *server, const uint8_t *bytes, int length, const NetAddress &from, double now);

// The registration with the list service, renewed every 30 s.
void server_lobby_step(Server *server, double now);
