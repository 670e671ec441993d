// The password's proof on Curve25519 (nettle's X25519), the point found
// with GMP.
#include "net/pake.h"

#include <gmp.h>
#include <nettle/curve25519.h>
#include <nettle/hmac.h>
#include <nettle/memops.h>
#include <nettle/sha2.h>

#include <cstring>
#include <sys/random.h>

namespace
{

// Whether a u coordinate is a point of the curve v^2 = u^3 + 486662 u^2 + u
// over 2^255 - 19 rather than of its twist, and not one of the few points
// of small order: a point of the twist would tell an onlooker, by the
// shares, which half of the passwords the password is in.
bool on_curve(const uint8_t u_bytes[32])
{
    mpz_t p, u, rhs;
    mpz_inits(p, u, rhs, nullptr);
    mpz_ui_pow_ui(p, 2, 255);
    mpz_sub_ui(p, p, 19);
    mpz_import(u, 32, -1, 1, 0, 0, u_bytes);
    bool ok = mpz_cmp(u, p) < 0 && mpz_cmp_ui(u, 1) > 0;
    if (ok) {
        mpz_add_ui(rhs, u, 486662); // u + A
        mpz_mul(rhs, rhs, u);       // u^2 + A u
        mpz_add_ui(rhs, rhs, 1);
        mpz_mul(rhs, rhs, u); // u^3 + A u^2 + u
        mpz_mod(rhs, rhs, p);
        ok = mpz_sgn(rhs) != 0 && mpz_legendre(rhs, p) == 1;
    }
    mpz_clears(p, u, rhs, nullptr);
    return ok;
}

void put_u32(uint8_t *out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[i] = (uint8_t)(v >> (8 * i));
}

// The key both sides reach: the secret times the other's share; false for
// a share that gives no key (all zeros).
bool shared_key(const PakeSide &side, const uint8_t peer_share[PAKE_SHARE_BYTES], uint8_t key[32])
{
    curve25519_mul(key, side.secret, peer_share);
    static const uint8_t zero[32] = {};
    return !memeql_sec(key, zero, 32);
}

} // namespace

bool pake_start(PakeSide *side, const std::string &password, uint32_t key, uint32_t client_value, bool server)
{
    *side = PakeSide();
    side->server = server;
    static const char label[] = "rutvale password point";
    uint8_t numbers[12];
    put_u32(numbers, key);
    put_u32(numbers + 4, client_value);
    for (uint32_t counter = 0;; ++counter) {
        put_u32(numbers + 8, counter);
        sha256_ctx hash;
        sha256_init(&hash);
        sha256_update(&hash, sizeof label, (const uint8_t *)label);
        sha256_update(&hash, password.size(), (const uint8_t *)password.data());
        sha256_update(&hash, sizeof numbers, numbers);
        sha256_digest(&hash, 32, side->point);
        side->point[31] &= 0x7f;
        if (on_curve(side->point))
            break; // about every other try
    }
    size_t got = 0;
    while (got < sizeof side->secret) {
        ssize_t n = getrandom(side->secret + got, sizeof side->secret - got, 0);
        if (n <= 0)
            return false;
        got += (size_t)n;
    }
    curve25519_mul(side->share, side->secret, side->point);
    side->started = true;
    return true;
}

bool pake_proof(const PakeSide &side, const uint8_t peer_share[PAKE_SHARE_BYTES], bool from_server,
                uint8_t proof[PAKE_PROOF_BYTES])
{
    uint8_t key[32];
    if (!side.started || !shared_key(side, peer_share, key))
        return false;
    // The shares in the client's order, so both sides hash the same.
    const uint8_t *client = side.server ? peer_share : side.share, *server = side.server ? side.share : peer_share;
    const char *who = from_server ? "server" : "client";
    hmac_sha256_ctx mac;
    hmac_sha256_set_key(&mac, sizeof key, key);
    hmac_sha256_update(&mac, strlen(who), (const uint8_t *)who);
    hmac_sha256_update(&mac, PAKE_SHARE_BYTES, client);
    hmac_sha256_update(&mac, PAKE_SHARE_BYTES, server);
    hmac_sha256_digest(&mac, PAKE_PROOF_BYTES, proof);
    return true;
}

bool pake_check(const PakeSide &side, const uint8_t peer_share[PAKE_SHARE_BYTES], bool from_server,
                const uint8_t proof[PAKE_PROOF_BYTES])
{
    uint8_t expected[PAKE_PROOF_BYTES];
    return pake_proof(side, peer_share, from_server, expected) && memeql_sec(expected, proof, PAKE_PROOF_BYTES);
}
