// The race server: decides the races (track rotation, laps or time, who
// rides in which slot, when the gate drops, the next race), welcomes
// clients with or without a password, relays every player's rider state,
// gate crossings and chat, keeps the race clock the clients follow,
// measures pings and drops clients that go silent. Its datagrams are the
// client's (net/wire.h); the server's own rules are documented at the top
// of server.cpp.
//
// One Server record holds everything; server_handle takes one datagram and
// server_step runs one 1/128 s step, so tests and the fuzz target drive it
// without a socket.
#pragma once

#include "net/lobby.h"
#include "net/pake.h"
#include "net/records.h"
#include "net/transfer.h"
#include "net/wire.h"
#include "platform/datagram.h"
#include "race/slots.h"
#include "race/snapshot.h"
#include "track/objects.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

struct ServerConfig {
    int port = NET_DEFAULT_PORT;
    std::vector<std::string> tracks; // the rotation; empty: every track found
    int laps = 3;
    int minutes = 0; // a time limit instead of laps when above 0
    std::string password;
    int max_players = SLOTS;
    double gate_delay = 20;                         // seconds from the first player's arrival to the gate drop
    double results_time = 10;                       // seconds the results stand before the next race
    double timeout = 5;                             // seconds of silence before a client is dropped
    bool no_arcade = false;                         // riders may not use the arcade steering aid
    std::string name = "Rutvale race server";       // as the server lists show it
    std::string list_service;                       // "host[:port]" to register with; empty: none
    std::string admin_password;                     // empty: no admin in the chat
    std::string ban_file = "@server-bans.txt";      // banned hosts, one a line
    std::string records_folder = "@server-records"; // lap records and record laps' demos
};

// Something the server sends whole on the transfer flow, and its digest.
struct ServerWhole {
    bool made = false;
    std::string bytes; // empty: none
    uint8_t digest[20] = {};
};

// What the server knows of a track of its rotation.
struct ServerTrack {
    std::string folder;
    uint8_t digest[20] = {};
    int first_lap_count = 0, normal_lap_count = 0;
    // The course as riders' snapshots are checked against it: the
    // terrain's side, the gates and the order they are ridden in.
    float side = 1;
    std::vector<Checkpoint> checkpoints;
    std::vector<int> gates;
    ServerWhole source, bundle; // how to get it, and its files (made ahead, off the loop)
};

struct ServerReliable {
    uint32_t sequence = 0;
    double resend_time = 0;
    std::vector<uint8_t> bytes;
};

struct Crossing {
    int slot, position, tick;
};

enum ServerPhase { PHASE_WELCOMED, PHASE_IN_RACE_SETUP, PHASE_READY };

struct ServerClient {
    bool used = false;
    NetAddress address;
    uint32_t key = 0, client_value = 0;
    int phase = PHASE_WELCOMED;
    double last_heard = 0;
    RiderDescription description;
    std::string description_text;
    uint32_t race_id = 0;             // the race it has been announced
    int start_position = NET_NO_SLOT; // in the current race; NET_NO_SLOT: watching
    bool has_snapshot = false;
    int snapshot_tick = -1;
    RiderSnapshot snapshot;
    uint32_t echo = 0;       // its newest local tick not yet echoed (0: none)
    uint32_t last_value = 0; // the newest server value it echoed
    int ping = 0;            // ticks
    int relayed_tick[SLOTS]; // per slot, the newest snapshot tick sent to it
    int gates = 0;           // sequence positions passed in this race
    int last_crossing_tick = -1;
    bool finished = false;
    bool restart_wanted = false;
    // The lap being ridden: from its lap line (-1: none yet).
    int lap_start_tick = -1;
    // The lap as the server sees it in the rider's snapshots, on its own
    // clock: the next gate of a lap expected (-1: waiting for the lap
    // line), the tick it began, the newest point (to catch a jump no bike
    // makes), and the last lap seen whole and in order (-1: none).
    int seen_gate = -1, seen_start = 0, seen_tick = -1;
    float seen_x = 0, seen_z = 0;
    bool seen_spoiled = false;
    int seen_lap = -1;
    double seen_at = 0;
    // A lap the client says it rode that may be a record: a record only
    // once the server has seen it in the snapshots (gates in order, the
    // time agreeing) and ridden it again from the ride the client offered.
    struct ClaimedLap {
        bool active = false;
        LapRecord lap;
        int begin_tick = 0, end_tick = 0; // its lap lines
        // Its race: the track, the id, the gate's drop and where the
        // rider started (a ride must begin there).
        size_t track = 0;
        uint32_t race_id = 0;
        int race_start_tick = 0, gate_position = 0;
        double at = 0;
        bool seen = false;    // the server's sight agreed
        bool offered = false; // the client offered its ride up to the lap's end
        uint32_t ride_size = 0;
        uint8_t ride_digest[20] = {};
        Transfer ride; // the ride being fetched, when active
        double next_ask = 0, fetch_deadline = 0;
    } claimed;
    bool admin = false; // gave the admin password
    std::deque<ServerReliable> out;
    uint32_t next_out_sequence = 1, next_in_sequence = 1;
    std::vector<Crossing> pending_crossings;
    uint64_t bytes_sent = 0;
    bool admitted = false; // gave the password (or none is asked): may fetch transfers
    PakeSide pake;         // the server's side of the password's proof
    int proven = 0;        // the client's proof: 0 none yet, 1 right, -1 wrong
};

// A track's archive being made on a thread of its own, so that reading and
// digesting its files (up to 64 MB) never holds up the races.
struct BundleJob {
    std::thread thread;
    std::atomic<bool> done{false};
    size_t track = 0;
    ServerWhole whole;
    ~BundleJob()
    {
        if (thread.joinable())
            thread.join();
    }
};

// A client's ride being ridden again on a thread of its own, so that the
// race never waits on it: what it must show, and what it showed.
struct RideCheck {
    std::thread thread;
    std::atomic<bool> done{false};
    bool started = false;
    // The claim: the lap, its rider (and the network it rode from) and
    // race, and the packed ride.
    int slot = 0;
    uint64_t network = 0;
    size_t track = 0;
    std::string folder, file; // the track's folder; where the ride is put while checked
    LapRecord lap;
    RiderDescription description;
    int race_start_tick = 0, gate_slot = 0, gate_position = 0, begin_tick = 0, end_tick = 0;
    std::vector<uint8_t> packed;
    // The verdict: why the lap does not count (empty: it does), and for a
    // lap that counts its ghost's snapshots and the whole ride.
    std::string refused;
    std::vector<uint8_t> snapshots;
    std::string ride;
    uint8_t ride_digest[20] = {};
    ~RideCheck()
    {
        if (thread.joinable())
            thread.join();
    }
};

enum RacePhase { RACE_LOBBY, RACE_RUNNING, RACE_RESULTS };

struct Server {
    ServerConfig config;
    std::vector<ServerTrack> tracks;
    int socket = -1;
    ServerClient clients[SLOTS];
    uint32_t race_id = 1;
    int track_index = 0;
    int race_phase = RACE_LOBBY;
    int tick = 0; // the race clock; 0 while nobody is there
    int start_tick = 0, time_limit = 0;
    int leader_finish_tick = -1;
    double results_since = 0;
    int next_start_position = 0;
    uint32_t random = 0x2545f491;
    RateTable rates; // by address and port
    // Rate-limited logging of dropped datagrams.
    double drop_log_second = 0;
    int drop_logs = 0, drops_unlogged = 0;
    uint64_t bytes_sent = 0, bytes_received = 0, datagrams_dropped = 0;
    // Being found: the id in the servers' lists, the answers' own rate, and
    // the registration with the list service.
    uint32_t id = 0;
    RateTable info_rates; // info answers by network
    RateEntry info_rate;  // info answers in all
    bool have_list_address = false;
    NetAddress list_address;
    uint32_t list_challenge = 0;
    double last_registration = -1e9;
    bool listed = false;
    std::vector<NetAddress> bans; // hosts refused, as in the ban file
    // Wrong admin and join passwords by network, across reconnects: five,
    // then refused for a minute, doubling with each wrong one after.
    struct WrongTries {
        int failures = 0;
        double last = 0, refused_until = 0;
    };
    using TriesTable = std::unordered_map<uint64_t, WrongTries>;
    TriesTable admin_tries, password_tries;
    // Per track of the rotation: the lap records and the record lap's demo.
    std::vector<LapRecords> records;
    std::vector<std::string> record_demos;
    std::vector<ServerWhole> record_wholes; // the record demos as sent, with their digests
    std::vector<ServerWhole> record_rides;  // the record laps' rides, read when first asked for
    RateEntry transfer_rate;                // transfer pieces sent to anyone
    RateTable transfer_rates;               // transfer pieces by network
    std::unique_ptr<BundleJob> bundle_job;  // the track archive being made, if any
    // Rides being checked, one at a time, the first running.
    std::deque<std::unique_ptr<RideCheck>> ride_checks;
    uint32_t rides_checked = 0, rides_refused = 0; // rides ridden again, and those that did not ride the same
};

// Reads the rotation's tracks (their digests and lap gates) and, with a
// port above 0, binds the socket. False with a message when it cannot.
bool server_open(Server *server, const ServerConfig &config, std::string *error);

// Handles one datagram from an address.
void server_handle(Server *server, const uint8_t *bytes, int length, const NetAddress &from, double now);

// Reads every waiting datagram (within each address's rate) and handles it.
void server_receive(Server *server, double now);

// One 1/128 s step: the race clock and flow, relaying, resends, timeouts.
void server_step(Server *server, double now);

// The admin's commands: "kick N", "ban N" (N a slot), "next" (the next
// track now), "restart" (this track again now), "laps L", "minutes M" (from
// the next race), "bans" and "help"; a leading '/' is allowed. `slot` is
// the admin's client, or -1 for the server's console. The answer is for the
// admin alone; the action is logged.
std::string server_admin_command(Server *server, const std::string &line, int slot, double now);

// A chat line starting with '/' from a client: "/admin PASSWORD" gives the
// client the admin's rights (the password is never logged or echoed), the
// admin's commands act for an admin; the answer goes to that client only.
void server_chat_command(Server *server, int slot, const std::string &line, double now);

// The ban file's text: one host address a line ("10.0.0.7", "2001:db8::2";
// '#' starts a comment). Lines that are no address are skipped; at most
// 10,000 hosts are read.
std::vector<NetAddress> ban_list_parse(const std::string &text);

// Reads the ban file (none is an empty list); writes it whole (a new file
// renamed over the old). False with a message when it cannot.
bool ban_list_read(Server *server, std::string *error);
bool ban_list_write(const Server &server, std::string *error);

// Tells every client the server is going and closes the socket.
void server_close(Server *server);

// Clients connected.
int server_clients(const Server &server);

// A log line on standard output, stamped with the time of day (nothing
// while server_log_quiet is set).
extern bool server_log_quiet;
void server_log(const char *format, ...) __attribute__((format(printf, 1, 2)));
