// A password proven without giving it away. Both sides make a point of
// Curve25519 from the password and the connection (its key and the
// client's value), each sends the other a Diffie-Hellman share on that
// point, and each proves it reached the same key. Only someone who knows
// the password can give a proof that checks, and what goes over the wire
// lets no one test a guess offline: a guess can only be tried against the
// live peer, once a connection. A hostile server the player joins learns
// nothing it could crack.
#pragma once

#include <cstdint>
#include <string>

enum { PAKE_SHARE_BYTES = 32, PAKE_PROOF_BYTES = 16 };

// One side of a connection's proof.
struct PakeSide {
    uint8_t point[32] = {};  // the password's point for this connection
    uint8_t secret[32] = {}; // a random scalar, never sent
    uint8_t share[32] = {};  // secret x point: what the other side is sent
    bool server = false;     // the server's side
    bool started = false;
};

// Starts the client's or the server's side: the point of the password for
// the connection, a fresh random secret and the share to send. False when
// no randomness can be had.
bool pake_start(PakeSide *side, const std::string &password, uint32_t key, uint32_t client_value, bool server);

// The proof the client (`from_server` false) or the server gives, worked
// out on either side from that side and the other's share; false when
// that share is no share (a point of small order, which would make the key
// known).
bool pake_proof(const PakeSide &side, const uint8_t peer_share[PAKE_SHARE_BYTES], bool from_server,
                uint8_t proof[PAKE_PROOF_BYTES]);

// Whether a proof the other side gave checks against this side.
bool pake_check(const PakeSide &side, const uint8_t peer_share[PAKE_SHARE_BYTES], bool from_server,
                const uint8_t proof[PAKE_PROOF_BYTES]);
