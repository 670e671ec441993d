// Transfers: what a race server hands a client whole (the record lap's
// demo, how to get its track, the track itself) on a flow of its own, apart
// from the reliable channel, so that gate crossings and chat never wait
// behind a download.
//
// The client asks for a window of pieces; the server sends those it has
// and may send (each client gets at most 1024 pieces a second); the client
// asks again for whatever is still missing, from the first missing piece,
// as soon as the window is in or a quarter second after asking. Every
// piece carries the whole's size and digest: a whole that changes on the
// server while it is fetched (a new record) starts the download again, and
// the bytes are taken only when their digest is the one announced.
//
//   20 ask    (client) 16+ bytes: [1..4] id, [5..8] key, [9] what, [10]
//             pieces wanted (1..32), [11..14] the first piece, [15] the
//             name's length, then the name.
//   21 piece  (server) 31+ bytes: [1] what, [2..5] the whole's size (0:
//             the server has none), [6..9] the piece's number, [10..29]
//             the whole's digest, [30] the name's length, the name, then
//             the piece's bytes (1024, the last one what is left).
#pragma once

#include "net/wire.h"

#include <cstdint>
#include <string>
#include <vector>

enum TransferWhat {
    TRANSFER_RECORD_LAP = 1,   // the record lap's demo of a track
    TRANSFER_TRACK_SOURCE = 2, // how to get a track (net/track_travel.h)
    TRANSFER_TRACK = 3,        // a track's files as one archive
    TRANSFER_RECORD_RIDE = 4,  // the ride the record lap was checked from (older servers have none)
};

enum {
    NET_TRANSFER_ASK = 20,
    NET_TRANSFER_PIECE = 21,
    TRANSFER_PIECE_BYTES = 1024,
    TRANSFER_WINDOW = 32,
    TRANSFER_MAX_BYTES = 64 << 20,
    TRANSFER_ASK_BYTES = 16,
    TRANSFER_PIECE_HEADER = 31,
};

// A download in progress on the client.
struct Transfer {
    bool active = false;
    int what = 0;
    std::string name;
    uint32_t total = 0; // 0 until the first piece tells it
    uint8_t digest[20] = {};
    std::vector<uint8_t> bytes;
    std::vector<bool> have; // per piece
    uint32_t pieces_in = 0;
    uint32_t asked_from = 0, asked_count = 0;
    double next_ask = 0, last_progress = 0;
};

// What a piece did to a transfer.
enum TransferResult {
    TRANSFER_PASSED, // not this transfer's, or a piece it had
    TRANSFER_ADDED,  // a new piece
    TRANSFER_DONE,   // the last piece: `bytes` holds the whole, digest checked
    TRANSFER_NONE,   // the server has none of it
    TRANSFER_BROKEN, // too large, or the whole's digest is not the one sent
};

// Starts a download (the first ask goes out at once).
void transfer_begin(Transfer *transfer, int what, const std::string &name, double now);

// Stops a download and frees its bytes.
void transfer_end(Transfer *transfer);

// The ask due now, if any: the first missing piece and how many from it.
bool transfer_ask_due(Transfer *transfer, double now, uint32_t *first, int *count);

// The ask's datagram.
void transfer_write_ask(WireWriter *w, uint32_t id, uint32_t key, int what, const std::string &name, uint32_t first,
                        int count);

// Takes a piece datagram (its kind byte first).
int transfer_take(Transfer *transfer, const uint8_t *bytes, int length, double now);

// A whole of a size and digest known beforehand (a ride a client offered):
// its pieces are then taken one by one, each of the size its place in the
// whole asks for (TRANSFER_PASSED otherwise).
void transfer_expect(Transfer *transfer, uint32_t total, const uint8_t digest[20]);
int transfer_take_bytes(Transfer *transfer, uint32_t piece, const uint8_t *bytes, int size, double now);

// Seconds without a new piece after which a download is given up.
const double TRANSFER_TIMEOUT = 10;
inline bool transfer_timed_out(const Transfer &t, double now)
{
    return t.active && now - t.last_progress > TRANSFER_TIMEOUT;
}

// An ask read from a datagram (already checked to come from a client).
struct TransferAsk {
    int what = 0;
    std::string name;
    uint32_t first = 0;
    int count = 0;
};
bool transfer_read_ask(const uint8_t *bytes, int length, TransferAsk *ask);

// One piece of a whole (`piece` within it, or the size alone when the
// whole is empty) as a datagram.
void transfer_write_piece(WireWriter *w, int what, const std::string &name, const std::string &whole,
                          const uint8_t digest[20], uint32_t piece);

// Pieces in a whole of a size.
inline uint32_t transfer_pieces(uint32_t total)
{
    return (total + TRANSFER_PIECE_BYTES - 1) / TRANSFER_PIECE_BYTES;
}
