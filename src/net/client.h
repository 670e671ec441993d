// The network client: its connection to a race server, the state machine
// from contacting to racing, the datagrams it sends and accepts (listed in
// net/wire.h), reliable messages, time keeping and ping. net_poll runs once
// per simulation step, before the tick.
//
// The client simulates only its own rider; the other players' riders are
// remote slots of the race, moved by the snapshots the server relays.
#pragma once

#include "net/pake.h"
#include "net/records.h"
#include "net/transfer.h"
#include "net/wire.h"
#include "platform/datagram.h"
#include "race/remote.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

struct Sim;
struct TrackList;

// States of the connection.
enum NetState {
    NET_CONTACTING = 0,
    NET_WELCOMED = 3,
    NET_TRACK_KNOWN = 5,
    NET_RECEIVING_RIDERS = 7,
    NET_RACE_STARTED = 9,
    NET_RACING = 11,
    NET_NEW_RACE_ANNOUNCED = 14,
    NET_LEAVING = 15,
};

enum { NET_DELAY_QUEUE = 1024 };

struct ReliableOut {
    double resend_time = 0;
    uint32_t sequence = 0;
    std::vector<uint8_t> bytes;
};

struct DelayedDatagram {
    double arrival = 0;
    std::vector<uint8_t> bytes;
};

// Getting the race's track when the player has none of its folder and
// digest: its source asked for, then made by rutvale-trackgen or
// downloaded into the home folder's downloads (net/track_travel.h).
enum TrackFetchStage { FETCH_NONE, FETCH_SOURCE, FETCH_MAKING, FETCH_DOWNLOAD, FETCH_READY, FETCH_FAILED };

struct TrackFetch {
    int stage = FETCH_NONE;
    std::string folder; // the server's folder name
    uint8_t digest[20] = {};
    Transfer transfer;
    int child = -1;       // rutvale-trackgen while it makes the track
    double failed_at = 0; // when it last failed: tried again some seconds on
};

struct NetClient {
    // Set by the game: where to connect and how.
    std::string server;   // address text; empty: none
    std::string password; // empty: none
    double fake_lag = 0;  // seconds
    int fake_loss = 0;    // percent of received datagrams dropped
    bool record_demo = false;
    std::string player_name;
    bool description_changed = false; // the menus changed bike, graphics or number
    bool description_menu_open = false;

    // The connection.
    bool have_address = false;
    NetAddress address;
    int socket = -1;
    int state = NET_CONTACTING;
    uint32_t client_id = NET_NO_SLOT, key = 0, race_id = 0;
    uint32_t client_value = 0x52757476, random_value = 0;
    // The password proven by shares (net/pake.h): the server's share from
    // its welcome, and the client's side.
    uint8_t server_share[PAKE_SHARE_BYTES] = {};
    bool server_share_known = false;
    PakeSide pake;
    uint32_t server_value = 0; // from kind 13, echoed in the state datagrams
    int time_limit = 0, laps = 0, start_tick = 0;
    std::string track_folder; // the folder raced here: the server's, or its download
    uint8_t track_hash[20] = {};
    int server_tick = 0;
    int highest_slot = NET_NO_SLOT;
    int lineup[SLOTS] = {};
    int ping = 0; // ticks, the player's
    bool arcade_disabled = false;
    double last_send = 0;
    int reported_gates = 0;
    std::deque<ReliableOut> out;
    uint32_t next_out_sequence = 1, next_in_sequence = 1;
    std::deque<DelayedDatagram> delayed;
    uint64_t bytes_sent = 0, bytes_received = 0;

    // The server's lap records of the race's track, and the download of its
    // record lap: held in memory until all of it has come, then checked and
    // written whole (a download cut off leaves nothing behind).
    LapRecords records;
    bool records_known = false;
    Transfer ghost;
    std::string ghost_saved; // the file of the last record lap saved, or ""
    // Then the ride the server checked it from, kept beside it.
    Transfer ghost_ride;
    std::string ghost_ride_saved;

    // The player's ride from the race's start (race/ride.h) offered to the
    // server at each lap line, so that it can ride the lap again before it
    // counts: the newest offers, each a prefix of the packed ride.
    struct RideOffer {
        uint32_t race_id = 0;
        int end_tick = 0;
        uint32_t size = 0;
        uint8_t digest[20] = {};
    };
    std::deque<RideOffer> ride_offers;
    std::vector<uint8_t> offered_ride; // the packed ride of the newest offer
    double ride_offered_at = -1e9, ride_asked_at = -1e9;

    // The race's track: the last folder and digest found here, and the
    // fetch of one that was not.
    std::string matched_folder, matched_local;
    uint8_t matched_digest[20] = {};
    TrackFetch fetch;
};

// Whether the server may still want the player's ride: a lap line was
// crossed a few seconds ago, or it is fetching the ride. A client about to
// leave stays while it does, or the lap is never checked.
bool net_ride_wanted(const NetClient &client, double now);

// Whether a connection is open.
inline bool net_connected(const NetClient &c)
{
    return c.socket >= 0;
}

// One step's network work (connecting first when a server is set and no
// socket is open); `now` is the frame clock in seconds.
void net_poll(NetClient *client, Sim *sim, const TrackList &tracks, double now);

// Handles one datagram from the server (the receive path after the fake
// lag and loss).
void net_handle(NetClient *client, Sim *sim, const TrackList &tracks, const uint8_t *bytes, int length, double now);

// Sends the leave datagram, closes the socket and forgets the server.
void net_leave(NetClient *client, Sim *sim);

// Asks the server to restart the race.
void net_request_restart(NetClient *client);

// Asks the server for its record lap of the race's track, to race as a
// time trial's ghost (saved as server_ghost_demo(track) when whole).
void net_fetch_record_lap(NetClient *client, double now);

// Queues a chat line (sent reliably).
void net_chat(NetClient *client, const std::string &text, double now);

// The player's ping and the server tick's lead over the local tick, in ms.
int net_ping_ms(const NetClient &client, const Sim &sim, int slot);
int net_offset_ms(const NetClient &client, const Sim &sim);

// How much faster or slower game time runs to stay in step with a server
// whose newest tick is `lag` seconds ahead (negative: behind); up to four
// times while waiting at the gate.
double network_time_scale(double lag, bool before_start);
