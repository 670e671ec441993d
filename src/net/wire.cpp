/*
 * Builds and reads the parts of datagrams that take more than a plain field write: two digests
 * over little-endian integers joined with text, and the rider description. Both digest functions
 * append the integers byte by byte, so the result is the same whatever the machine's byte order.
 * description_parse undoes either form that description_text writes and leaves absent fields
 * empty.
 */
#include "net/wire.h"

#include "files/digest.h"

#include <algorithm>
#include <vector>

uint32_t net_password_proof(const std::string &password, uint32_t key)
{
    if (password.empty())
        return 0;
    std::vector<uint8_t> data(password.begin(), password.end());
    for (int i = 0; i < 4; ++i)
        data.push_back((uint8_t)(key >> (8 * i)));
    uint8_t digest[20];
    digest_bytes(data.data(), data.size(), digest);
    // Digest bytes 01 02 03 04 give 0x01020304: the first byte is the highest.
    return (uint32_t)digest[3] | (uint32_t)digest[2] << 8 | (uint32_t)digest[1] << 16 | (uint32_t)digest[0] << 24;
}

void net_info_digest(uint32_t key, uint32_t random, const std::string &hash_text, uint8_t out[20])
{
    std::vector<uint8_t> data;
    for (uint32_t v : {key, random})
        for (int i = 0; i < 4; ++i)
            data.push_back((uint8_t)(v >> (8 * i)));
    data.insert(data.end(), hash_text.begin(), hash_text.end());
    digest_bytes(data.data(), data.size(), out);
}

std::string description_text(const RiderDescription &d)
{
    std::string s = d.bike + "|" + d.body_texture + "|" + d.bike_texture + "|" + d.wheel_texture + "|" +
                    d.head_texture + "\n" + d.number + "\n" + d.name;
    if (s.size() < NET_DESCRIPTION_MAX)
        return s;
    // Without a '|' the whole first line parses as the bike, and the four texture fields stay
    // empty.
    s = d.bike + "\n" + d.number + "\n" + d.name;
    return s.substr(0, NET_DESCRIPTION_MAX - 1);
}

bool description_parse(const std::string &text, RiderDescription *d)
{
    *d = RiderDescription();
    std::string lines[3];
    size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        // Only the first two line breaks split the text: the name takes all that follows, further
        // line breaks included.
        size_t end = i < 2 ? text.find('\n', at) : std::string::npos;
        lines[i] = text.substr(std::min(at, text.size()), end == std::string::npos ? std::string::npos : end - at);
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    std::string *fields[5] = {&d->bike, &d->body_texture, &d->bike_texture, &d->wheel_texture, &d->head_texture};
    size_t from = 0;
    for (int i = 0; i < 5; ++i) {
        size_t bar = lines[0].find('|', from);
        *fields[i] = lines[0].substr(from, bar == std::string::npos ? std::string::npos : bar - from);
        if (bar == std::string::npos)
            break;
        from = bar + 1;
    }
    // Every field becomes a demo header's line or names a file: no control
    // characters, and cut by whole characters.
    for (std::string *f : fields)
        *f = utf8_plain(*f, 255);
    d->number = utf8_plain(lines[1], 3);
    d->name = utf8_plain(lines[2], 64);
    return !d->bike.empty();
}
