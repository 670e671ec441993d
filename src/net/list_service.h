// The list service: race servers on the internet register with it, and
// players ask it for the list. It keeps each server's address and the last
// info the server sent with its registration, so that a browser can show
// thousands of servers without asking each (it asks the ones it shows for
// their ping).
//
// A server is listed under the address its registration came from and no
// other: a registration must carry the challenge the service sent to that
// address, so an address that does not receive datagrams (a forged sender)
// is never listed. Entries not refreshed for 90 s expire. At most 16
// servers per host and 10,000 in all; each sender may send 20 datagrams a
// second (bursts of 60) and the logging of refusals is rate-limited too.
//
// One ListService record holds everything; list_service_handle takes one
// datagram, so tests and the fuzz target drive it without a socket.
#pragma once

#include "net/lobby.h"

#include <cstdint>
#include <string>
#include <vector>

struct ListEntry {
    NetAddress address;
    uint32_t id = 0;
    double last_seen = 0;
    bool info_known = false;
    ServerInfo info;
};

struct ListService {
    int socket = -1;
    int port = LOBBY_DEFAULT_LIST_PORT;
    uint64_t secret = 0; // the challenges' key, random per process
    std::vector<ListEntry> entries;
    std::vector<NetAddress> addresses; // the entries' addresses, as listed
    RateTable rates;
    double last_expiry = 0;
    // Rate-limited logging of refusals.
    double log_second = 0;
    int logs = 0;
    uint64_t registrations = 0, refused = 0, list_pages = 0, datagrams_dropped = 0;
    // Bounds (tests make them small).
    int max_entries = 10000, max_per_host = 16;
    double expiry = 90;
};

// Binds the port (when above 0) and draws the secret. False with a message
// when it cannot.
bool list_service_open(ListService *service, int port, std::string *error);

// The challenge a registration from an address must carry.
uint32_t list_service_challenge(const ListService &service, const NetAddress &from);

// Handles one datagram from an address.
void list_service_handle(ListService *service, const uint8_t *bytes, int length, const NetAddress &from, double now);

// Reads every waiting datagram (within each sender's rate) and handles it;
// drops expired entries.
void list_service_receive(ListService *service, double now);

void list_service_close(ListService *service);
