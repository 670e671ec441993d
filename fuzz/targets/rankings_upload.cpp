// A lap sent to the rankings service, as the service reads it before
// anything is kept: the demo's header, the key and signature from their
// hex text, the signature's check; and the JSON a client reads back.
#include "fuzz_target.h"

#include "net/lap_submission.h"
#include "service.h"

#include <nlohmann/json.hpp>

#include <cstring>

FUZZ_TARGET(rankings_upload)
{
    std::string bytes((const char *)data, size);
    std::string track, bike;
    if (lap_upload_header(bytes, &track, &bike) && (track.empty() || bike.empty() || track.size() > 1024))
        __builtin_trap();
    // Hex text read back from its own writing gives the same bytes.
    uint8_t key[PLAYER_KEY_BYTES] = {}, again[PLAYER_KEY_BYTES] = {}, signature[LAP_SIGNATURE_BYTES] = {};
    if (hex_bytes(bytes.substr(0, 2 * PLAYER_KEY_BYTES), key, sizeof key) &&
        (!hex_bytes(hex_text(key, sizeof key), again, sizeof again) || memcmp(key, again, sizeof key) != 0))
        __builtin_trap();
    hex_bytes(bytes.substr(0, 2 * LAP_SIGNATURE_BYTES), signature, sizeof signature);
    lap_signature_valid(key, bytes, "name", "offline", signature);
    nlohmann::json answer = nlohmann::json::parse(bytes, nullptr, false);
    if (!answer.is_discarded() && answer.dump().empty())
        __builtin_trap();
}
