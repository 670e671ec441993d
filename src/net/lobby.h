// Finding races: the datagrams that ask a race server what it runs, and
// the ones between race servers, the list service and the players who ask
// it for the list. They are apart from the race protocol (their kinds, 64
// and up, are none of its), and a race server answers them on its own port.
//
// Every integer is 32-bit little-endian unless said; texts are a length
// byte and that many bytes.
//
//   64 query       160 bytes: [1..4] a nonce, zeros to the end. Asks a race
//                  server for its info. The padding keeps an answer from
//                  being larger than its question, so a forged sender
//                  address gains an attacker nothing.
//   65 info        [1..4] the nonce, [5..8] the server's id (random per
//                  process: one server reached two ways is listed once),
//                  riders, maximum, laps, minutes (0: laps), flags (1: a
//                  password is needed), then the name (at most 48 bytes)
//                  and the track's folder (at most 48 bytes).
//   66 register    13 bytes: [1..4] the server's id, [5..8] the challenge
//                  (0 the first time), [9..12] the protocol version. From
//                  the race server's own socket, every 30 s.
//   67 challenge   9 bytes: [1..4] the challenge for the sender's address:
//                  a registration listed carries it, so only an address
//                  that receives datagrams can be listed.
//   68 list query  1200 bytes: [1..4] a nonce, [5..8] the first entry
//                  wanted, zeros to the end.
//   69 list        [1..4] the nonce, [5..8] entries listed in all, [9..12]
//                  the first entry here, [13] entries here (at most 60), and
//                  per entry a family byte (4 or 6), the address (4 or 16
//                  bytes) and the port (2 bytes, network order). Never more
//                  than 1200 bytes.
#pragma once

#include "platform/datagram.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

enum LobbyKind {
    LOBBY_QUERY = 64,
    LOBBY_INFO = 65,
    LOBBY_REGISTER = 66,
    LOBBY_CHALLENGE = 67,
    LOBBY_LIST_QUERY = 68,
    LOBBY_LIST = 69,
    LOBBY_INFO_UPDATE = 70,
    LOBBY_INFO_LIST_QUERY = 71,
    LOBBY_INFO_LIST = 72,
};

enum {
    LOBBY_QUERY_BYTES = 160,
    LOBBY_LIST_QUERY_BYTES = 1200,
    LOBBY_REGISTER_BYTES = 13,
    LOBBY_CHALLENGE_BYTES = 9,
    LOBBY_LIST_PAGE = 60,
    LOBBY_TEXT_MAX = 48,
    LOBBY_DEFAULT_LIST_PORT = 19799,
    LOBBY_LAN_PORTS = 16, // the LAN is asked on 19800 and the 15 ports above it
};

// What a race server tells of itself.
struct ServerInfo {
    uint32_t id = 0;
    int riders = 0, max_riders = 0, laps = 0, minutes = 0;
    bool password = false;
    std::string name, track;
};

// A server found: where, what it runs, how far.
struct FoundServer {
    NetAddress address;
    ServerInfo info;
    double ping = 0; // seconds from question to answer; below 0: not asked
};

// Datagram builders: the bytes to send.
std::vector<uint8_t> lobby_query(uint32_t nonce);
std::vector<uint8_t> lobby_info(uint32_t nonce, const ServerInfo &info);
std::vector<uint8_t> lobby_register(uint32_t id, uint32_t challenge);
std::vector<uint8_t> lobby_challenge(uint32_t challenge);
std::vector<uint8_t> lobby_list_query(uint32_t nonce, int first);

// Readers: false when the datagram is not a whole one of its kind (every
// length and count checked before use).
bool lobby_read_query(const uint8_t *bytes, int length, uint32_t *nonce);
bool lobby_read_info(const uint8_t *bytes, int length, uint32_t *nonce, ServerInfo *info);
bool lobby_read_register(const uint8_t *bytes, int length, uint32_t *id, uint32_t *challenge);
bool lobby_read_challenge(const uint8_t *bytes, int length, uint32_t *challenge);
bool lobby_read_list_query(const uint8_t *bytes, int length, uint32_t *nonce, int *first);
struct ListPage {
    uint32_t nonce = 0;
    int total = 0, first = 0;
    std::vector<NetAddress> entries;
    std::vector<ServerInfo> infos; // an info list's: each entry's info
    std::vector<char> known;       // and whether the service knew it
};
bool lobby_read_list(const uint8_t *bytes, int length, ListPage *page);
bool lobby_read_info_list(const uint8_t *bytes, int length, ListPage *page);

// The list page of entries [first, first + LOBBY_LIST_PAGE) of a list.
std::vector<uint8_t> lobby_list(uint32_t nonce, const std::vector<NetAddress> &all, int first);

// The info list's page from entry `first`: as many as fit (null infos are
// entries whose info is not known).
std::vector<uint8_t> lobby_info_list(uint32_t nonce, const std::vector<NetAddress> &all,
                                     const std::vector<const ServerInfo *> &infos, int first);

// The info update (a server's info to the list service) and the info
// list's question.
std::vector<uint8_t> lobby_info_update(uint32_t challenge, const ServerInfo &info);
bool lobby_read_info_update(const uint8_t *bytes, int length, uint32_t *challenge, ServerInfo *info);
std::vector<uint8_t> lobby_info_list_query(uint32_t nonce, int first);
bool lobby_read_info_list_query(const uint8_t *bytes, int length, uint32_t *nonce, int *first);

// "name  track  riders/max  3 laps|10 min  [password]  ping ms  address": one
// server a line, as rutvale-sim --servers prints it.
std::string found_server_line(const FoundServer &server);

// Rates of senders: a token bucket per key (a network, or an address and
// port).
struct RateEntry {
    double tokens = 0, time = 0;
};
struct RateTable {
    std::unordered_map<uint64_t, RateEntry> entries;
    double last_sweep = -1e9;
    size_t size() const { return entries.size(); }
};

// Whether a sender may have one more datagram handled now. A full table
// (`max_entries`) first forgets the senders whose buckets have filled
// again (they would start full anyway), then the stalest of a sample: it
// is never emptied, so filling it with strangers frees no one's limit.
bool rate_allow(RateTable *table, uint64_t key, double now, double per_second, double burst, size_t max_entries);

// The bucket of one sender for a limit on everybody at once.
bool rate_take(RateEntry *entry, double now, double per_second, double burst);
