// The list service of race servers.
#include "net/list_service.h"

#include "net/server.h"

#include <algorithm>
#include <random>

namespace
{

// Keeps the list of race servers in memory and answers the datagrams sent to it.
// list_service_receive takes datagrams from the socket, holds each sender to its rate and passes
// the rest to list_service_handle, which tries the lobby readers in turn. A registration is listed
// once it returns the challenge computed for its address, and an info update then fills in that
// entry. The addresses are kept a second time, in the same order as the entries, because the list
// pages are built from them. list_service_open must come first, as it draws the secret the
// challenges depend on.
const double service_rate_per_second = 20, service_rate_burst = 60;
const size_t service_rate_entries = 65536;

// Every refusal is counted, but at most ten are logged per window. A window starts when a refusal
// comes a second or more after the last one began, so the eleventh within it only raises the
// counter.
void refuse(ListService *l, double now, const NetAddress &from, const char *why)
{
    ++l->refused;
    if (now - l->log_second >= 1) {
        l->log_second = now;
        l->logs = 0;
    }
    if (l->logs++ >= 10)
        return;
    char text[NET_ADDRESS_TEXT];
    net_address_text(from, text, sizeof text);
    server_log("refused registration from %s: %s", text, why);
}

void send(ListService *l, const std::vector<uint8_t> &bytes, const NetAddress &to)
{
    // With no socket open the answer is dropped, so the handler runs the same without a network.
    if (l->socket >= 0)
        net_send(l->socket, bytes.data(), (int)bytes.size(), to);
}

// Position i here must be the address of entry i: the info list pairs addresses and infos by
// position alone.
void rebuild_addresses(ListService *l)
{
    l->addresses.clear();
    for (const ListEntry &e : l->entries)
        l->addresses.push_back(e.address);
}

void expire(ListService *l, double now)
{
    size_t before = l->entries.size();
    auto gone = [&](const ListEntry &e) {
        if (now - e.last_seen <= l->expiry)
            return false;
        char text[NET_ADDRESS_TEXT];
        net_address_text(e.address, text, sizeof text);
        server_log("expired %s", text);
        return true;
    };
    // remove_if keeps the order of the entries that stay, so pages asked for one after another
    // shift only by the number that expired.
    l->entries.erase(std::remove_if(l->entries.begin(), l->entries.end(), gone), l->entries.end());
    if (l->entries.size() != before)
        rebuild_addresses(l);
}

void take_registration(ListService *l, uint32_t id, uint32_t challenge, const NetAddress &from, double now)
{
    // No challenge is stored per sender. It is computed again from the address each time, so
    // unlisted senders take no room in the list.
    uint32_t expected = list_service_challenge(*l, from);
    if (challenge != expected) {
        // The first registration carries none; any other challenge was sent
        // to another address (or before the service restarted).
        if (challenge != 0)
            refuse(l, now, from, "a challenge that is not its address's");
        send(l, lobby_challenge(expected), from);
        return;
    }
    // From here the sender has shown that it receives datagrams at this address.
    ++l->registrations;
    for (ListEntry &e : l->entries)
        if (net_same_address(e.address, from)) {
            e.last_seen = now;
            // A server restarted on the same port has a new id; without this its info updates
            // would fail the id check in list_service_handle.
            e.id = id;
            send(l, lobby_challenge(expected), from); // listed
            return;
        }
    // A listed server has already returned above, so the limits below hold back new entries only.
    // With a limit of 16, the seventeenth address on one network is refused and gets no answer.
    int on_host = 0;
    for (const ListEntry &e : l->entries)
        on_host += net_same_network(e.address, from);
    if (on_host >= l->max_per_host) {
        refuse(l, now, from, "too many servers on its network");
        return;
    }
    if ((int)l->entries.size() >= l->max_entries) {
        refuse(l, now, from, "the list is full");
        return;
    }
    ListEntry entry;
    entry.address = from;
    entry.id = id;
    entry.last_seen = now;
    l->entries.push_back(entry);
    l->addresses.push_back(from);
    char text[NET_ADDRESS_TEXT];
    net_address_text(from, text, sizeof text);
    server_log("listed %s (%zu servers)", text, l->entries.size());
    send(l, lobby_challenge(expected), from);
}

} // namespace

bool list_service_open(ListService *l, int port, std::string *error)
{
    std::random_device device;
    l->secret = (uint64_t)device() << 32 ^ device();
    l->port = port;
    // Without a port the service is still usable through list_service_handle, since the secret is
    // already drawn.
    if (port <= 0)
        return true;
    l->socket = net_socket();
    if (l->socket < 0 || !net_bind(l->socket, port)) {
        *error = "can't listen on UDP port " + std::to_string(port) + " (" +
                 (net_error_name() ? net_error_name() : "no socket") + ")";
        net_close(l->socket);
        l->socket = -1;
        return false;
    }
    return true;
}

uint32_t list_service_challenge(const ListService &l, const NetAddress &from)
{
    // splitmix64 of the address and the secret: unguessable without the
    // secret, the same for an address every time.
    uint64_t z = net_address_hash(from, true) ^ l.secret;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    z ^= z >> 31;
    // Only the low 32 bits are kept, and setting the last bit turns an even value such as 0x10
    // into 0x11.
    return (uint32_t)z | 1; // never 0, the "none yet" of a first registration
}

void list_service_handle(ListService *l, const uint8_t *bytes, int length, const NetAddress &from, double now)
{
    uint32_t id, challenge, nonce;
    int first;
    ServerInfo info;
    // Each reader checks the kind byte, so at most one branch takes a datagram.
    if (lobby_read_register(bytes, length, &id, &challenge)) {
        take_registration(l, id, challenge, from, now);
    } else if (lobby_read_list_query(bytes, length, &nonce, &first)) {
        ++l->list_pages;
        send(l, lobby_list(nonce, l->addresses, first), from);
    } else if (lobby_read_info_list_query(bytes, length, &nonce, &first)) {
        ++l->list_pages;
        std::vector<const ServerInfo *> infos;
        // One pointer per entry, null where no info has come, to match the addresses by position.
        // The pointers lead into the entries, which must not change before the page is built.
        for (const ListEntry &e : l->entries)
            infos.push_back(e.info_known ? &e.info : nullptr);
        send(l, lobby_info_list(nonce, l->addresses, infos, first), from);
    } else if (lobby_read_info_update(bytes, length, &challenge, &info)) {
        // Only from a listed server's own address, with its challenge.
        for (ListEntry &e : l->entries)
            if (net_same_address(e.address, from) && challenge == list_service_challenge(*l, from) && info.id == e.id) {
                // An update leaves last_seen alone: only registrations keep a server listed.
                e.info = info;
                e.info_known = true;
            }
    } else {
        ++l->datagrams_dropped;
    }
    // last_expiry is shared with list_service_receive, so the whole list is searched at most about
    // once a second whichever of them gets there first.
    if (now - l->last_expiry >= 1) {
        l->last_expiry = now;
        expire(l, now);
    }
}

void list_service_receive(ListService *l, double now)
{
    uint8_t buffer[LOBBY_LIST_QUERY_BYTES + 1];
    NetAddress from;
    // The bound lets the caller go on even when datagrams arrive as fast as they are read.
    for (int n = 0; n < 100000; ++n) {
        int length = net_recv(l->socket, buffer, sizeof buffer, &from);
        if (length < 0)
            break;
        // The key is the sender's network, so its servers and players draw on one bucket. The
        // check comes before any parsing or answer.
        if (!rate_allow(&l->rates, net_network_hash(from), now, service_rate_per_second, service_rate_burst,
                        service_rate_entries)) {
            ++l->datagrams_dropped;
            continue;
        }
        list_service_handle(l, buffer, length, from, now);
    }
    // Needed here as well, because with no datagrams the handler never runs and old entries would
    // stay.
    if (now - l->last_expiry >= 1) {
        l->last_expiry = now;
        expire(l, now);
    }
}

void list_service_close(ListService *l)
{
    net_close(l->socket);
    // The entries remain, and send does nothing from now on.
    l->socket = -1;
}
