// The server browser: finds race servers on the local network (a query
// broadcast on the LAN's ports, and sent to this machine's own loopback)
// and, when one is named, through a list service, whose list carries each
// server's last info. browser_poll runs while the list is shown. The LAN
// is asked every three seconds. A listed server whose info the list
// carries is shown at once and asked for its ping only when it is among
// the first `shown` by name; the others are asked for their info; each
// once a refresh, at most 200 questions a second spread over the refresh,
// which takes three seconds or as long as that pace needs. A list service
// that does not answer with info lists is asked for plain ones. A server
// neither answering nor listed for two refreshes and ten seconds is taken
// off.
#pragma once

#include "net/lobby.h"

#include <string>
#include <vector>

struct ServerBrowser {
    // Set before browser_open.
    int lan_first_port = 19800, lan_ports = LOBBY_LAN_PORTS;
    std::string list_service; // "host[:port]"; empty: none

    int socket = -1, broadcast = -1;
    bool have_list_address = false;
    NetAddress list_address;
    std::string list_error;                 // why the list service cannot be asked, or ""
    uint32_t nonce = 0, previous_nonce = 0; // of the latest round of questions, and the one before
    double asked = -1e9;                    // when that round was sent
    size_t shown = 64;                      // rows the list can show: the listed servers asked for a ping
    bool plain_lists = false;               // the list service gives lists without info
    int info_lists_unanswered = 0;          // rounds since its last info list
    std::vector<NetAddress> listed;         // from the list service
    std::vector<double> listed_asked;       // when each listed server was asked
    std::vector<char> listed_known;         // whether each one's info was listed
    std::vector<char> listed_wanted;        // whether this refresh asks it
    size_t next_listed = 0;                 // the next listed server to ask
    double refresh_started = -1e9;          // when the listed servers' refresh began
    double refresh_seconds = 3;             // how long the last refresh took
    double pace_tokens = 0, pace_time = 0;
    uint64_t queries_sent = 0; // info questions sent to listed servers
    struct Found {
        FoundServer server;
        double last_heard = 0;     // an answer, or a list carrying it
        double last_answer = -1e9; // its own answer
    };
    std::vector<Found> found;
};

// Opens the sockets and resolves the list service. False (with
// browser.list_error) only when there is no socket at all.
bool browser_open(ServerBrowser *browser);

// Sends the questions when a round is due, reads the answers.
void browser_poll(ServerBrowser *browser, double now);

// Takes one datagram that came to the browser (`broadcast`: on the socket
// the LAN's broadcast went out on): a server's info answering this round or
// the last, from an address that was asked, or a page of the list service.
// False when it was none of these and changed nothing.
bool browser_take(ServerBrowser *browser, const uint8_t *bytes, int length, const NetAddress &from, bool broadcast,
                  double now);

// The servers found, by name: one row for each address that answered (a
// server on this machine once, at its loopback address).
std::vector<FoundServer> browser_servers(const ServerBrowser &browser);

void browser_close(ServerBrowser *browser);
