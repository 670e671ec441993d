// A lap sent to the rankings service: the demo of a ride from the starting
// gate (the rider's controls and checkpoints, race/ride.h), who rode it and
// where, signed with the player's own key so that no one else can send
// laps under that player's name.
//
// A player is a name and an Ed25519 key pair (nettle), made on first use
// and kept in the home folder ("@rankings.key": the secret as 64 hex
// digits, readable by its owner alone). The signature covers the text
// "rutvale lap\n" + the demo's digest (40 hex digits) + "\n" + the name +
// "\n" + the server ("offline" for a lap ridden alone).
#pragma once

#include <cstdint>
#include <string>

enum { PLAYER_KEY_BYTES = 32, LAP_SIGNATURE_BYTES = 64 };

struct PlayerKey {
    uint8_t secret[PLAYER_KEY_BYTES] = {};
    uint8_t public_key[PLAYER_KEY_BYTES] = {};
};

// The player's key from its file, made and written there (owner-only) when
// there is none. False with a message when it cannot be read or made.
bool player_key_load(const std::string &file, PlayerKey *key, std::string *error);

// The signature of a lap; whether a signature is the key's for a lap.
void lap_sign(const PlayerKey &key, const std::string &demo, const std::string &name, const std::string &server,
              uint8_t signature[LAP_SIGNATURE_BYTES]);
bool lap_signature_valid(const uint8_t public_key[PLAYER_KEY_BYTES], const std::string &demo, const std::string &name,
                         const std::string &server, const uint8_t signature[LAP_SIGNATURE_BYTES]);

// Lower-case hex of bytes; bytes from exactly 2 x `size` hex digits.
std::string hex_text(const uint8_t *bytes, size_t size);
bool hex_bytes(const std::string &text, uint8_t *bytes, size_t size);
