// Players' keys and their laps' signatures.
#include "net/lap_submission.h"

#include "files/digest.h"
#include "files/game_file.h"
#include "files/paths.h"

#include <nettle/eddsa.h>
#include <sys/random.h>
#include <sys/stat.h>

#include <cstring>

namespace
{

// Signing and checking both build their message here, so the two stay byte for byte the same; any
// change to this layout makes signatures given earlier fail. The demo enters only as its digest,
// which keeps the text short however long the demo is.
std::string signed_text(const std::string &demo, const std::string &name, const std::string &server)
{
    uint8_t digest[DIGEST_SIZE];
    digest_bytes(demo.data(), demo.size(), digest);
    return "rutvale lap\n" + digest_hex(digest) + "\n" + name + "\n" + server;
}

} // namespace

// Two lowercase digits a byte, high half first: 0xAF gives "af".
std::string hex_text(const uint8_t *bytes, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < size; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

bool hex_bytes(const std::string &text, uint8_t *bytes, size_t size)
{
    // The exact length is required first, so the loop below can't read past the text.
    if (text.size() != 2 * size)
        return false;
    auto value = [](char c) {
        return c >= '0' && c <= '9'   ? c - '0'
               : c >= 'a' && c <= 'f' ? c - 'a' + 10
               : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                      : -1;
    };
    for (size_t i = 0; i < size; ++i) {
        int high = value(text[2 * i]), low = value(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        // "4f" gives 4 and 15, so 4 << 4 | 15 = 79. A bad digit further on returns false with the
        // earlier bytes already written, so callers must drop the buffer on failure.
        bytes[i] = (uint8_t)(high << 4 | low);
    }
    return true;
}

bool player_key_load(const std::string &file, PlayerKey *key, std::string *error)
{
    GameFile *f = gf_open(file.c_str(), "rb");
    if (f) {
        // An Ed25519 secret is 32 bytes, so its 64 digits and line end fit with room to spare.
        char line[128] = {};
        bool read = gf_gets(f, line, sizeof line) != nullptr;
        gf_close(f);
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        // A damaged file is an error and is left as it is: making a new key here would replace the
        // player's identity.
        if (!read || !hex_bytes(text, key->secret, PLAYER_KEY_BYTES)) {
            *error = "the player key " + file + " is damaged";
            return false;
        }
        // The public half is not stored but worked out from the secret, so the two always belong
        // together.
        ed25519_sha512_public_key(key->public_key, key->secret);
        return true;
    }
    // The first use: a new key, kept whole and for the owner alone.
    size_t got = 0;
    // getrandom may give fewer bytes than asked, so the loop goes on from where it stopped.
    while (got < PLAYER_KEY_BYTES) {
        ssize_t n = getrandom(key->secret + got, PLAYER_KEY_BYTES - got, 0);
        if (n <= 0) {
            *error = "no random numbers for a player key";
            return false;
        }
        got += (size_t)n;
    }
    ed25519_sha512_public_key(key->public_key, key->secret);
    std::string text = hex_text(key->secret, PLAYER_KEY_BYTES) + "\n";
    GameFile *out = gf_open_new(file.c_str());
    bool ok = out && gf_write(out, text.data(), text.size()) == text.size();
    if (!out || !gf_replace(out, file.c_str()) || !ok) {
        *error = "can't write the player key " + file;
        return false;
    }
    // A leading "@" stands for the home game folder, which chmod needs spelled out as a real path.
    if (file.compare(0, 1, "@") == 0)
        chmod(join_path(home_game_dir(), file.substr(1)).c_str(), 0600);
    return true;
}

void lap_sign(const PlayerKey &key, const std::string &demo, const std::string &name, const std::string &server,
              uint8_t signature[LAP_SIGNATURE_BYTES])
{
    std::string text = signed_text(demo, name, server);
    // Both halves go into the signature, so the key must have been filled by player_key_load
    // first.
    ed25519_sha512_sign(key.public_key, key.secret, text.size(), (const uint8_t *)text.data(), signature);
}

bool lap_signature_valid(const uint8_t public_key[PLAYER_KEY_BYTES], const std::string &demo, const std::string &name,
                         const std::string &server, const uint8_t signature[LAP_SIGNATURE_BYTES])
{
    std::string text = signed_text(demo, name, server);
    // The signature holds only for this exact demo, name and server together.
    return ed25519_sha512_verify(public_key, text.size(), (const uint8_t *)text.data(), signature) == 1;
}
