// Finding races: building and reading the lobby datagrams.
#include "net/lobby.h"

#include "net/wire.h"
#include "platform/utf8.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{

// Turns lobby messages into bytes and back, prints a found server as a line of text and limits how
// often a sender is heard. Builders append fields to an Out; readers check kind and least length
// with is, then take fixed offsets directly or walk the fields with an In. In remembers any read
// past the end, so a reader can take all its fields and test once. Plain and info lists share one
// page builder and one page reader, which must keep the same field order. The rate functions stand
// apart: rate_allow finds or makes a sender's bucket and rate_take spends from it.
struct Out {
    std::vector<uint8_t> bytes;
    void u8(int v) { bytes.push_back((uint8_t)v); }
    void u16(int v)
    {
        u8(v & 0xff);
        u8(v >> 8 & 0xff);
    }
    void u32(uint32_t v)
    {
        // Lowest byte first, so 0x01020304 is sent as 04 03 02 01.
        for (int i = 0; i < 4; ++i)
            u8((int)(v >> (8 * i) & 0xff));
    }
    void text(const std::string &s)
    {
        // A length in bytes; never cut inside a character.
        std::string cut = utf8_cut(s, LOBBY_TEXT_MAX);
        // The length is taken after the cut, so it always matches the bytes that follow and fits
        // in one byte.
        u8((int)cut.size());
        bytes.insert(bytes.end(), cut.begin(), cut.end());
    }
    void pad(int size)
    {
        // Only ever lengthens; a datagram already at the size is left as it is.
        if ((int)bytes.size() < size)
            bytes.resize((size_t)size, 0);
    }
};

// Reads fields in order; any read past the end marks the datagram short.
struct In {
    const uint8_t *bytes;
    // Reading starts at 1 because byte 0 is the kind, which is has already checked.
    int length, at = 1;
    bool short_read = false;
    // Call before touching bytes directly. A failure does not move the position, but short_read
    // stays set for good, so later reads that happen to fit cannot make the datagram whole again.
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
        // The position has already moved on, hence the step back of 4.
        return wire_u32(bytes, at - 4);
    }
    int u8()
    {
        if (!need(1))
            return 0;
        return bytes[at++];
    }
    int u16()
    {
        // The low byte is read in its own statement because C++ does not fix the order of the two
        // sides of |. Bytes 2C 01 give 44 + 256 = 300.
        int lo = u8();
        return lo | u8() << 8;
    }
    std::string text()
    {
        int n = u8();
        // A length above 48 fails the whole datagram even when that many bytes are there.
        if (n > LOBBY_TEXT_MAX || !need(n)) {
            short_read = true;
            return std::string();
        }
        std::string s((const char *)bytes + at, (size_t)n);
        at += n;
        // Names are shown and printed: no control bytes, and UTF-8 with a
        // broken sequence replaced; a replacement is longer than the byte it
        // stands for, so the name is cut to the limit again, by characters.
        for (char &c : s)
            if ((unsigned char)c < 32 || c == 127)
                c = '?';
        return utf8_cut(utf8_repair(s), LOBBY_TEXT_MAX);
    }
};

bool is(const uint8_t *bytes, int length, int kind, int min_length)
{
    // The length is tested before bytes[0] is read, so min_length must be at least 1.
    return bytes && length >= min_length && bytes[0] == kind;
}

// Address bytes: a family byte (4 or 6), the address, the port (network
// order).
void put_address(Out *o, const NetAddress &a)
{
    o->u8(a.family == NET_IPV6 ? 6 : 4);
    o->bytes.insert(o->bytes.end(), a.address, a.address + (a.family == NET_IPV6 ? 16 : 4));
    // The port is held in network order already, so its bytes are copied as they lie in memory and
    // read_list_page copies them back the same way. An entry's address part is 7 bytes for IPv4
    // and 19 for IPv6.
    const uint8_t *port = (const uint8_t *)&a.port;
    o->u8(port[0]);
    o->u8(port[1]);
}

// A list page (69), or an info list page (72) when `infos` are given.
std::vector<uint8_t> list_page(int kind, uint32_t nonce, const std::vector<NetAddress> &all,
                               const std::vector<const ServerInfo *> *infos, int first)
{
    Out o;
    o.u8(kind);
    o.u32(nonce);
    o.u32((uint32_t)all.size());
    // A first entry past the end gives an empty page whose first equals the total, and a negative
    // one starts at 0.
    first = std::max(0, std::min(first, (int)all.size()));
    o.u32((uint32_t)first);
    // The count is known only after the loop, so its byte is held with a 0 and filled in at the
    // end.
    size_t count_at = o.bytes.size();
    o.u8(0);
    int count = 0;
    for (int i = first; i < (int)all.size() && count < LOBBY_LIST_PAGE; ++i) {
        // Remembered so that an entry that does not fit can be taken back whole.
        size_t before = o.bytes.size();
        put_address(&o, all[(size_t)i]);
        if (infos) {
            const ServerInfo *info = (size_t)i < infos->size() ? (*infos)[(size_t)i] : nullptr;
            // An entry without info still writes every field, from these defaults, so the reader
            // meets one layout. Bit 2 of the flags tells the two apart.
            ServerInfo none;
            const ServerInfo &v = info ? *info : none;
            o.u32(v.id);
            // Limited to what the field holds: 300 riders are sent as 255, where a plain cast
            // would send 44.
            o.u8(std::min(v.riders, 255));
            o.u8(std::min(v.max_riders, 255));
            o.u8((v.password ? 1 : 0) | (info ? 2 : 0));
            o.u16(std::min(v.laps, 65535));
            o.u16(std::min(v.minutes, 65535));
            o.text(v.name);
            o.text(v.track);
        }
        // The header is 14 bytes and a plain IPv6 entry 19, so 60 of them make 1154 and fit. An
        // info entry can reach 19 + 11 + 98 = 128 bytes, so a page may stop after 9. One always
        // fits, so a page that starts inside the list is never empty.
        if ((int)o.bytes.size() > LOBBY_LIST_QUERY_BYTES) {
            o.bytes.resize(before); // an answer never outgrows its question
            break;
        }
        ++count;
    }
    o.bytes[count_at] = (uint8_t)count;
    return o.bytes;
}

bool read_list_page(const uint8_t *bytes, int length, int kind, ListPage *page)
{
    // 14 bytes are the header: kind, nonce, total, first and the count.
    if (!is(bytes, length, kind, 14))
        return false;
    In in{bytes, length};
    ListPage p;
    p.nonce = in.u32();
    // Limited while still unsigned, so a huge value cannot turn negative as an int.
    p.total = (int)std::min<uint32_t>(in.u32(), 1u << 20);
    p.first = (int)std::min<uint32_t>(in.u32(), 1u << 20);
    int count = in.u8();
    if (count > LOBBY_LIST_PAGE)
        return false;
    for (int k = 0; k < count; ++k) {
        NetAddress a;
        int family = in.u8();
        // An unknown family leaves the entry's length unknown, so nothing after it could be read
        // and the page is refused.
        int bytes_of_address = family == 6 ? 16 : family == 4 ? 4 : -1;
        // The 2 more are the port. Both parts are copied straight from the bytes below, so they
        // are checked here and the position is moved by hand.
        if (bytes_of_address < 0 || !in.need(bytes_of_address + 2))
            return false;
        a.family = family == 6 ? NET_IPV6 : NET_IPV4;
        memcpy(a.address, bytes + in.at, (size_t)bytes_of_address);
        in.at += bytes_of_address;
        memcpy(&a.port, bytes + in.at, 2);
        in.at += 2;
        p.entries.push_back(a);
        // A plain list leaves infos and known empty; in an info list both run in step with
        // entries.
        if (kind != LOBBY_INFO_LIST)
            continue;
        ServerInfo i;
        i.id = in.u32();
        // The byte can say up to 255, but no more than SLOTS is passed on.
        i.riders = std::min(in.u8(), (int)SLOTS);
        i.max_riders = std::min(in.u8(), (int)SLOTS);
        int flags = in.u8();
        i.password = flags & 1;
        i.laps = std::min(in.u16(), 1000);
        i.minutes = in.u16();
        i.name = in.text();
        i.track = in.text();
        p.infos.push_back(i);
        p.known.push_back((flags & 2) != 0);
    }
    // One test covers every field read above. The caller's page is written only after it, so a
    // broken datagram leaves it untouched.
    if (in.short_read)
        return false;
    *page = p;
    return true;
}

} // namespace

// The 5 bytes of content are padded to 160, and lobby_read_query refuses anything shorter.
std::vector<uint8_t> lobby_query(uint32_t nonce)
{
    Out o;
    o.u8(LOBBY_QUERY);
    o.u32(nonce);
    o.pad(LOBBY_QUERY_BYTES);
    return o.bytes;
}

// At most 1 + 7 x 4 + 2 x 49 = 127 bytes, which stays below the 160 of the query it answers.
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

// Four fields make exactly 13 bytes, more than the 9 of the challenge sent back.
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
    // Fills the datagram to the 9 bytes lobby_read_challenge requires, which does not look at this
    // part.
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
    return list_page(LOBBY_LIST, nonce, all, nullptr, first);
}

std::vector<uint8_t> lobby_info_list(uint32_t nonce, const std::vector<NetAddress> &all,
                                     const std::vector<const ServerInfo *> &infos, int first)
{
    return list_page(LOBBY_INFO_LIST, nonce, all, &infos, first);
}

// Same layout as an info answer, with the challenge where the nonce would be. A change to
// lobby_info changes this datagram too.
std::vector<uint8_t> lobby_info_update(uint32_t challenge, const ServerInfo &info)
{
    std::vector<uint8_t> bytes = lobby_info(challenge, info);
    bytes[0] = LOBBY_INFO_UPDATE;
    return bytes;
}

bool lobby_read_info_update(const uint8_t *bytes, int length, uint32_t *challenge, ServerInfo *info)
{
    if (!is(bytes, length, LOBBY_INFO_UPDATE, 1))
        return false;
    // The input is const, so a copy gets the info kind and lobby_read_info does all the checking
    // and limiting.
    std::vector<uint8_t> as_info(bytes, bytes + length);
    as_info[0] = LOBBY_INFO;
    return lobby_read_info(as_info.data(), length, challenge, info);
}

std::vector<uint8_t> lobby_info_list_query(uint32_t nonce, int first)
{
    // Differs from the plain list query in its kind alone, so it is padded to 1200 bytes as well.
    std::vector<uint8_t> bytes = lobby_list_query(nonce, first);
    bytes[0] = LOBBY_INFO_LIST_QUERY;
    return bytes;
}

bool lobby_read_info_list_query(const uint8_t *bytes, int length, uint32_t *nonce, int *first)
{
    if (!is(bytes, length, LOBBY_INFO_LIST_QUERY, LOBBY_LIST_QUERY_BYTES))
        return false;
    *nonce = wire_u32(bytes, 1);
    *first = (int)std::min<uint32_t>(wire_u32(bytes, 5), 1u << 30);
    return true;
}

bool lobby_read_query(const uint8_t *bytes, int length, uint32_t *nonce)
{
    if (!is(bytes, length, LOBBY_QUERY, LOBBY_QUERY_BYTES))
        return false;
    *nonce = wire_u32(bytes, 1);
    return true;
}

// Writes the nonce before the rest is checked, so it may change even when the result is false;
// info changes only on success.
bool lobby_read_info(const uint8_t *bytes, int length, uint32_t *nonce, ServerInfo *info)
{
    if (!is(bytes, length, LOBBY_INFO, 1))
        return false;
    In in{bytes, length};
    *nonce = in.u32();
    ServerInfo i;
    i.id = in.u32();
    // The limit is applied before the cast: 0xFFFFFFFF becomes SLOTS, not -1.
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
    // The version at offset 9 is read only once 13 bytes are known to be there. A server with
    // another version fails here, so the list service counts its datagram as dropped and does not
    // answer.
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

// The first entry is limited to 2^30 so that it stays positive as an int; list_page then brings it
// within the list.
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
    return read_list_page(bytes, length, LOBBY_LIST, page);
}

bool lobby_read_info_list(const uint8_t *bytes, int length, ListPage *page)
{
    return read_list_page(bytes, length, LOBBY_INFO_LIST, page);
}

std::string found_server_line(const FoundServer &s)
{
    char address[NET_ADDRESS_TEXT];
    net_address_text(s.address, address, sizeof address);
    char format[64];
    // Minutes win over laps: a race with both set is shown by its time.
    if (s.info.minutes > 0)
        snprintf(format, sizeof format, "%d min", s.info.minutes);
    else
        snprintf(format, sizeof format, "%d laps", s.info.laps);
    char ping[32] = "- ms"; // listed with its info, not asked
    // Seconds to whole milliseconds, rounded to the nearest: 0.0236 gives 23.6 + 0.5, cut to 24.
    if (s.ping >= 0)
        snprintf(ping, sizeof ping, "%d ms", (int)(s.ping * 1000 + 0.5));
    char line[512];
    // Tabs separate the fields. In::text has replaced control bytes in received names, so a name
    // cannot add a field or a line. Text past the buffer is cut off.
    snprintf(line, sizeof line, "%s\t%s\t%d/%d\t%s\t%s\t%s\t%s", s.info.name.c_str(), s.info.track.c_str(),
             s.info.riders, s.info.max_riders, format, s.info.password ? "password" : "open", ping, address);
    return line;
}

bool rate_take(RateEntry *entry, double now, double per_second, double burst)
{
    // Refills for the time gone by, up to the burst. At 20 a second with a burst of 60, an empty
    // bucket holds 10 after half a second. A clock that steps back adds nothing.
    entry->tokens = std::min(burst, entry->tokens + std::max(0.0, now - entry->time) * per_second);
    entry->time = now;
    // A refusal costs nothing and keeps the fraction, so a sender who goes on asking still gains
    // tokens.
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
            // A bucket of 50 idle for half a second at 20 a second has reached 60 again and goes.
            // erase returns the next element, so the loop must not step on as well.
            for (auto it = entries.begin(); it != entries.end();)
                it = it->second.tokens + (now - it->second.time) * per_second >= burst ? entries.erase(it) : ++it;
        }
        if (entries.size() >= max_entries) {
            // Still full of busy senders: the stalest of a sample goes.
            auto stalest = entries.begin();
            // Looking at 32 entries at most keeps the cost of a new sender small however large the
            // table is.
            int looked = 0;
            for (auto it = entries.begin(); it != entries.end() && looked < 32; ++it, ++looked)
                if (it->second.time < stalest->second.time)
                    stalest = it;
            entries.erase(stalest);
        }
        // A new sender starts with a full bucket, and this datagram is paid for just below: 60
        // becomes 59.
        found = entries.emplace(key, RateEntry{burst, now}).first;
    }
    return rate_take(&found->second, now, per_second, burst);
}
