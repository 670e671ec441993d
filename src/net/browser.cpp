// The server browser.
#include "net/browser.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>

namespace
{

const double round_seconds = 3, forget_seconds = 10, listed_per_second = 200;
// The browser keeps as many servers as it can show; asking more would
// only make traffic.
const size_t max_found = 4096, max_listed = max_found;

void send(int socket, const std::vector<uint8_t> &bytes, const NetAddress &to)
{
    if (socket >= 0)
        net_send(socket, bytes.data(), (int)bytes.size(), to);
}

NetAddress ipv4(uint8_t a, uint8_t b, uint8_t c, uint8_t d, int port)
{
    NetAddress n;
    n.family = NET_IPV4;
    n.address[0] = a, n.address[1] = b, n.address[2] = c, n.address[3] = d;
    n.port = htons((uint16_t)port);
    return n;
}

void ask_round(ServerBrowser *b, double now)
{
    b->previous_nonce = b->nonce;
    b->nonce = b->nonce * 1664525u + 1013904223u + (uint32_t)(now * 1000);
    b->asked = now;
    std::vector<uint8_t> query = lobby_query(b->nonce);
    for (int k = 0; k < b->lan_ports; ++k) {
        int port = b->lan_first_port + k;
        if (port > 65535)
            break;
        // The LAN's broadcast, and this machine itself on both families
        // (a broadcast does not always come back to its own host).
        send(b->broadcast, query, ipv4(255, 255, 255, 255, port));
        send(b->socket, query, ipv4(127, 0, 0, 1, port));
        NetAddress six;
        six.family = NET_IPV6;
        six.address[15] = 1;
        six.port = htons((uint16_t)port);
        send(b->socket, query, six);
    }
    if (b->have_list_address) {
        // A list service too old for info lists answers none: after two
        // rounds without, plain lists are asked for.
        if (!b->plain_lists && ++b->info_lists_unanswered > 2)
            b->plain_lists = true;
        send(b->socket, b->plain_lists ? lobby_list_query(b->nonce, 0) : lobby_info_list_query(b->nonce, 0),
             b->list_address);
    }
}

// Which listed servers a refresh asks: those whose info the list did not
// carry, and of the rest the first `shown` by name (for their ping).
void choose_wanted(ServerBrowser *b)
{
    std::vector<std::pair<std::string, size_t>> named;
    b->listed_wanted.assign(b->listed.size(), 1);
    for (size_t i = 0; i < b->listed.size(); ++i) {
        if (i >= b->listed_known.size() || !b->listed_known[i])
            continue;
        for (const ServerBrowser::Found &f : b->found)
            if (net_same_address(f.server.address, b->listed[i])) {
                named.push_back({f.server.info.name, i});
                break;
            }
    }
    std::sort(named.begin(), named.end());
    for (size_t k = b->shown; k < named.size(); ++k)
        b->listed_wanted[named[k].second] = 0;
}

// The listed servers, each once a refresh, at a steady pace: a refresh
// starts when the last one has ended and three seconds have passed since
// it began.
void ask_listed(ServerBrowser *b, double now)
{
    // Bursts of a tenth of a second's worth at most.
    b->pace_tokens =
        std::min(listed_per_second / 10, b->pace_tokens + std::max(0.0, now - b->pace_time) * listed_per_second);
    b->pace_time = now;
    if (b->listed.empty())
        return;
    std::vector<uint8_t> query = lobby_query(b->nonce);
    while (b->pace_tokens >= 1) {
        if (b->next_listed >= b->listed.size()) {
            if (now - b->refresh_started < round_seconds)
                return;
            b->next_listed = 0;
            b->refresh_started = now;
            choose_wanted(b);
        }
        if (b->next_listed < b->listed_wanted.size() && !b->listed_wanted[b->next_listed]) {
            if (++b->next_listed == b->listed.size())
                b->refresh_seconds = std::max(round_seconds, now - b->refresh_started);
            continue;
        }
        send(b->socket, query, b->listed[b->next_listed]);
        b->listed_asked[b->next_listed] = now;
        ++b->next_listed;
        ++b->queries_sent;
        b->pace_tokens -= 1;
        if (b->next_listed == b->listed.size())
            b->refresh_seconds = std::max(round_seconds, now - b->refresh_started);
    }
}

// The found server at an address, or a new one there with an info (null
// when the browser keeps as many as it can show). A row is its address:
// what a server says about itself (its id, its name) never moves a row to
// another machine.
ServerBrowser::Found *found_entry(ServerBrowser *b, const NetAddress &from, const ServerInfo &info, bool *added)
{
    *added = false;
    for (ServerBrowser::Found &f : b->found)
        if (net_same_address(f.server.address, from))
            return &f;
    if (b->found.size() >= max_found)
        return nullptr;
    b->found.emplace_back();
    ServerBrowser::Found &f = b->found.back();
    f.server.address = from;
    f.server.info = info;
    *added = true;
    return &f;
}

void take_info(ServerBrowser *b, const NetAddress &from, const ServerInfo &info, double now)
{
    // A listed server was asked when its list page came; the rest with the
    // round.
    double asked = b->asked;
    for (size_t i = 0; i < b->listed.size(); ++i)
        if (net_same_address(b->listed[i], from))
            asked = b->listed_asked[i];
    // The first answer of a round gives the ping.
    bool added;
    ServerBrowser::Found *f = found_entry(b, from, info, &added);
    if (!f)
        return;
    if (added || f->last_answer < b->asked)
        f->server.ping = now - asked;
    f->server.info = info;
    f->last_heard = f->last_answer = now;
}

// A server as an info list carries it: shown at once, its ping unknown
// until it is asked; a server that has answered keeps its own info.
void take_listed_info(ServerBrowser *b, const NetAddress &from, const ServerInfo &info, double now)
{
    bool added;
    ServerBrowser::Found *f = found_entry(b, from, info, &added);
    if (!f)
        return;
    if (added)
        f->server.ping = -1;
    else if (f->last_answer < 0)
        f->server.info = info;
    f->last_heard = now;
}

void take_list(ServerBrowser *b, const ListPage &page, bool with_info, double now)
{
    // New servers join the listed ones and are asked at the pace.
    for (size_t k = 0; k < page.entries.size(); ++k) {
        const NetAddress &a = page.entries[k];
        size_t i = 0;
        while (i < b->listed.size() && !net_same_address(b->listed[i], a))
            ++i;
        if (i == b->listed.size()) {
            if (b->listed.size() >= max_listed)
                continue;
            b->listed.push_back(a);
            b->listed_asked.push_back(now);
            b->listed_known.push_back(0);
            b->listed_wanted.push_back(1);
        }
        bool known = with_info && k < page.known.size() && page.known[k];
        b->listed_known[i] = known;
        if (known)
            take_listed_info(b, a, page.infos[k], now);
    }
    if (with_info)
        choose_wanted(b);
    int next = page.first + (int)page.entries.size();
    if (!page.entries.empty() && next < page.total)
        send(b->socket, with_info ? lobby_info_list_query(b->nonce, next) : lobby_list_query(b->nonce, next),
             b->list_address);
}

void read_socket(ServerBrowser *b, int socket, double now)
{
    uint8_t buffer[2048];
    NetAddress from;
    for (int n = 0; n < 10000; ++n) {
        int length = net_recv(socket, buffer, sizeof buffer, &from);
        if (length < 0)
            return;
        browser_take(b, buffer, length, from, socket == b->broadcast, now);
    }
}

} // namespace

bool browser_take(ServerBrowser *b, const uint8_t *bytes, int length, const NetAddress &from, bool broadcast,
                  double now)
{
    uint32_t nonce;
    ServerInfo info;
    ListPage page;
    bool from_list = b->have_list_address && net_same_address(from, b->list_address);
    // A listed server asked just before a new round answers the old one.
    if (lobby_read_info(bytes, length, &nonce, &info) && (nonce == b->nonce || nonce == b->previous_nonce)) {
        // Only an address that was asked answers: the LAN's broadcast is
        // answered on its own socket by any machine there; on the other,
        // only this machine and the listed servers were asked.
        bool asked = broadcast || net_is_loopback(from);
        for (size_t i = 0; i < b->listed.size() && !asked; ++i)
            asked = net_same_address(b->listed[i], from);
        if (!asked)
            return false;
        take_info(b, from, info, now);
    } else if (from_list && !broadcast && lobby_read_list(bytes, length, &page) && page.nonce == b->nonce) {
        take_list(b, page, false, now);
    } else if (from_list && !broadcast && lobby_read_info_list(bytes, length, &page) && page.nonce == b->nonce) {
        b->info_lists_unanswered = 0;
        take_list(b, page, true, now);
    } else {
        return false;
    }
    return true;
}

bool browser_open(ServerBrowser *b)
{
    b->socket = net_socket();
    b->broadcast = net_broadcast_socket();
    b->list_error.clear();
    if (!b->list_service.empty()) {
        b->have_list_address = net_resolve(&b->list_address, b->list_service.c_str(), LOBBY_DEFAULT_LIST_PORT);
        if (!b->have_list_address)
            b->list_error = "Can't find the list service " + b->list_service;
    }
    if (b->socket < 0 && b->broadcast < 0) {
        b->list_error = "No network";
        return false;
    }
    return true;
}

void browser_poll(ServerBrowser *b, double now)
{
    if (now - b->asked >= round_seconds)
        ask_round(b, now);
    ask_listed(b, now);
    read_socket(b, b->socket, now);
    read_socket(b, b->broadcast, now);
    double forget = forget_seconds + 2 * b->refresh_seconds;
    b->found.erase(std::remove_if(b->found.begin(), b->found.end(),
                                  [&](const ServerBrowser::Found &f) { return now - f.last_heard > forget; }),
                   b->found.end());
}

std::vector<FoundServer> browser_servers(const ServerBrowser &b)
{
    // A server on this machine answers on its loopback addresses and on its
    // LAN address: it is shown once, at the first loopback address it
    // answered on.
    std::vector<size_t> loopback; // few: this machine's own rows
    for (size_t i = 0; i < b.found.size(); ++i)
        if (net_is_loopback(b.found[i].server.address))
            loopback.push_back(i);
    auto shown_elsewhere = [&](size_t i) {
        const FoundServer &s = b.found[i].server;
        for (size_t k : loopback) {
            const FoundServer &o = b.found[k].server;
            if (k != i && o.info.id == s.info.id && o.address.port == s.address.port &&
                (!net_is_loopback(s.address) || k < i))
                return true;
        }
        return false;
    };
    std::vector<FoundServer> out;
    for (size_t i = 0; i < b.found.size(); ++i)
        if (!shown_elsewhere(i))
            out.push_back(b.found[i].server);
    std::sort(out.begin(), out.end(), [](const FoundServer &x, const FoundServer &y) {
        if (x.info.name != y.info.name)
            return x.info.name < y.info.name;
        return x.info.id < y.info.id;
    });
    return out;
}

void browser_close(ServerBrowser *b)
{
    net_close(b->socket);
    net_close(b->broadcast);
    b->socket = b->broadcast = -1;
}
