// Finding races: building and reading the lobby datagrams.
#include "net/lobby.h"

#include "net/wire.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{

struct Out {
    std::vector<uint8_t> bytes;
    void u8(int v) { bytes.push_back((uint8_t)v); }
    void u32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            u8((int)(v >> (8 * i) & 0xff));
    }
    void text(const std::string &s)
    {
        int n = (int)std::min<size_t>(s.size(), LOBBY_TEXT_MAX);
        u8(n);
        bytes.insert(bytes.end(), s.begin(), s.begin() + n);
    }
    void pad(int size)
    {
        if ((int)bytes.size() < size)
            bytes.resize((size_t)size, 0);
    }
};

// Reads fields in order; any read past the end marks the datagram short.
struct In {
    const uint8_t *bytes;
    int length, at = 1;
    bool short_read = false;
    bool need(int n)
    {
        if (at + n > length) {
            short_read = true;
            return false;
        }
        return true;
    }
    uint32_t u32()
    {
        if (!need(4))
            return 0;
        at += 4;
        return wire_u32(bytes, at - 4);
    }
    int u8()
    {
        if (!need(1))
            return 0;
        return bytes[at++];
    }
    std::string text()
    {
        int n = u8();
        if (n > LOBBY_TEXT_MAX || !need(n)) {
            short_read = true;
            return std::string();
        }
        std::string s((const char *)bytes + at, (size_t)n);
        at += n;
        // Names are shown and printed: no control bytes.
        for (char &c : s)
            if ((unsigned char)c < 32 || c == 127)
                c = '?';
        return s;
    }
};

bool is(const uint8_t *bytes, int length, int kind, int min_length)
{
    return bytes && length >= min_length && bytes[0] == kind;
}

} // namespace

std::vector<uint8_t> lobby_query(uint32_t nonce)
{
    Out o;
    o.u8(LOBBY_QUERY);
    o.u32(nonce);
    o.pad(LOBBY_QUERY_BYTES);
    return o.bytes;
}

std::vector<uint8_t> lobby_info(uint32_t nonce, const ServerInfo &info)
{
    Out o;
    o.u8(LOBBY_INFO);
    o.u32(nonce);
    o.u32(info.id);
    o.u32((uint32_t)info.riders);
    o.u32((uint32_t)info.max_riders);
    o.u32((uint32_t)info.laps);
    o.u32((uint32_t)info.minutes);
    o.u32(info.password ? 1 : 0);
    o.text(info.name);
    o.text(info.track);
    return o.bytes;
}

std::vector<uint8_t> lobby_register(uint32_t id, uint32_t challenge)
{
    Out o;
    o.u8(LOBBY_REGISTER);
    o.u32(id);
    o.u32(challenge);
    o.u32(NET_PROTOCOL_VERSION);
    return o.bytes;
}

std::vector<uint8_t> lobby_challenge(uint32_t challenge)
{
    Out o;
    o.u8(LOBBY_CHALLENGE);
    o.u32(challenge);
    o.u32(0);
    return o.bytes;
}

std::vector<uint8_t> lobby_list_query(uint32_t nonce, int first)
{
    Out o;
    o.u8(LOBBY_LIST_QUERY);
    o.u32(nonce);
    o.u32((uint32_t)first);
    o.pad(LOBBY_LIST_QUERY_BYTES);
    return o.bytes;
}

std::vector<uint8_t> lobby_list(uint32_t nonce, const std::vector<NetAddress> &all, int first)
{
    Out o;
    o.u8(LOBBY_LIST);
    o.u32(nonce);
    o.u32((uint32_t)all.size());
    first = std::max(0, std::min(first, (int)all.size()));
    o.u32((uint32_t)first);
    int count = std::min<int>(LOBBY_LIST_PAGE, (int)all.size() - first);
    o.u8(count);
    for (int i = first; i < first + count; ++i) {
        const NetAddress &a = all[(size_t)i];
        o.u8(a.family == NET_IPV6 ? 6 : 4);
        o.bytes.insert(o.bytes.end(), a.address, a.address + (a.family == NET_IPV6 ? 16 : 4));
        const uint8_t *port = (const uint8_t *)&a.port;
        o.u8(port[0]);
        o.u8(port[1]);
    }
    return o.bytes;
}

bool lobby_read_query(const uint8_t *bytes, int length, uint32_t *nonce)
{
    if (!is(bytes, length, LOBBY_QUERY, LOBBY_QUERY_BYTES))
        return false;
    *nonce = wire_u32(bytes, 1);
    return true;
}

bool lobby_read_info(const uint8_t *bytes, int length, uint32_t *nonce, ServerInfo *info)
{
    if (!is(bytes, length, LOBBY_INFO, 1))
        return false;
    In in{bytes, length};
    *nonce = in.u32();
    ServerInfo i;
    i.id = in.u32();
    i.riders = (int)std::min<uint32_t>(in.u32(), (uint32_t)SLOTS);
    i.max_riders = (int)std::min<uint32_t>(in.u32(), (uint32_t)SLOTS);
    i.laps = (int)std::min<uint32_t>(in.u32(), 1000);
    i.minutes = (int)std::min<uint32_t>(in.u32(), 100000);
    i.password = in.u32() & 1;
    i.name = in.text();
    i.track = in.text();
    if (in.short_read)
        return false;
    *info = i;
    return true;
}

bool lobby_read_register(const uint8_t *bytes, int length, uint32_t *id, uint32_t *challenge)
{
    if (!is(bytes, length, LOBBY_REGISTER, LOBBY_REGISTER_BYTES) || wire_u32(bytes, 9) != NET_PROTOCOL_VERSION)
        return false;
    *id = wire_u32(bytes, 1);
    *challenge = wire_u32(bytes, 5);
    return true;
}

bool lobby_read_challenge(const uint8_t *bytes, int length, uint32_t *challenge)
{
    if (!is(bytes, length, LOBBY_CHALLENGE, LOBBY_CHALLENGE_BYTES))
        return false;
    *challenge = wire_u32(bytes, 1);
    return true;
}

bool lobby_read_list_query(const uint8_t *bytes, int length, uint32_t *nonce, int *first)
{
    if (!is(bytes, length, LOBBY_LIST_QUERY, LOBBY_LIST_QUERY_BYTES))
        return false;
    *nonce = wire_u32(bytes, 1);
    *first = (int)std::min<uint32_t>(wire_u32(bytes, 5), 1u << 30);
    return true;
}

bool lobby_read_list(const uint8_t *bytes, int length, ListPage *page)
{
    if (!is(bytes, length, LOBBY_LIST, 14))
        return false;
    In in{bytes, length};
    ListPage p;
    p.nonce = in.u32();
    p.total = (int)std::min<uint32_t>(in.u32(), 1u << 20);
    p.first = (int)std::min<uint32_t>(in.u32(), 1u << 20);
    int count = in.u8();
    if (count > LOBBY_LIST_PAGE)
        return false;
    for (int k = 0; k < count; ++k) {
        NetAddress a;
        int family = in.u8();
        int bytes_of_address = family == 6 ? 16 : family == 4 ? 4 : -1;
        if (bytes_of_address < 0 || !in.need(bytes_of_address + 2))
            return false;
        a.family = family == 6 ? NET_IPV6 : NET_IPV4;
        memcpy(a.address, bytes + in.at, (size_t)bytes_of_address);
        in.at += bytes_of_address;
        memcpy(&a.port, bytes + in.at, 2);
        in.at += 2;
        p.entries.push_back(a);
    }
    if (in.short_read)
        return false;
    *page = p;
    return true;
}

std::string found_server_line(const FoundServer &s)
{
    char address[NET_ADDRESS_TEXT];
    net_address_text(s.address, address, sizeof address);
    char format[64];
    if (s.info.minutes > 0)
        snprintf(format, sizeof format, "%d min", s.info.minutes);
    else
        snprintf(format, sizeof format, "%d laps", s.info.laps);
    char line[512];
    snprintf(line, sizeof line, "%s\t%s\t%d/%d\t%s\t%s\t%d ms\t%s", s.info.name.c_str(), s.info.track.c_str(),
             s.info.riders, s.info.max_riders, format, s.info.password ? "password" : "open",
             (int)(s.ping * 1000 + 0.5), address);
    return line;
}

bool rate_take(RateEntry *entry, double now, double per_second, double burst)
{
    entry->tokens = std::min(burst, entry->tokens + std::max(0.0, now - entry->time) * per_second);
    entry->time = now;
    if (entry->tokens < 1)
        return false;
    entry->tokens -= 1;
    return true;
}

bool rate_allow(RateTable *table, uint64_t key, double now, double per_second, double burst, size_t max_entries)
{
    auto &entries = table->entries;
    auto found = entries.find(key);
    if (found == entries.end()) {
        if (entries.size() >= max_entries && now - table->last_sweep >= 1) {
            // At most once a second: a sender idle long enough to be full
            // again carries nothing a new entry would not.
            table->last_sweep = now;
            for (auto it = entries.begin(); it != entries.end();)
                it = it->second.tokens + (now - it->second.time) * per_second >= burst ? entries.erase(it) : ++it;
        }
        if (entries.size() >= max_entries) {
            // Still full of busy senders: the stalest of a sample goes.
            auto stalest = entries.begin();
            int looked = 0;
            for (auto it = entries.begin(); it != entries.end() && looked < 32; ++it, ++looked)
                if (it->second.time < stalest->second.time)
                    stalest = it;
            entries.erase(stalest);
        }
        found = entries.emplace(key, RateEntry{burst, now}).first;
    }
    return rate_take(&found->second, now, per_second, burst);
}
