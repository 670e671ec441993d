// The race server's answers to the lobby datagrams, and its registration
// with a list service.
#include "net/server_local.h"

#include "platform/tick_math.h"

#include <algorithm>

namespace
{

// Info answers: 4 a second to a network (a browser asks once a refresh),
// and a ceiling of 400 a second in all, far above what browsers need, so
// that one network asking hard starves no one and the server sends little.
const double info_per_network = 4, info_network_burst = 8, info_per_second = 400, info_burst = 800;
const size_t max_info_networks = 16384;
const double registration_seconds = 30;

void send_bytes(Server *s, const std::vector<uint8_t> &bytes, const NetAddress &to)
{
    if (s->socket >= 0)
        net_send(s->socket, bytes.data(), (int)bytes.size(), to);
    s->bytes_sent += bytes.size();
}

ServerInfo info_of(const Server &s)
{
    ServerInfo i;
    i.id = s.id;
    i.riders = server_clients(s);
    i.max_riders = s.config.max_players;
    i.laps = s.config.laps;
    i.minutes = s.config.minutes;
    i.password = !s.config.password.empty();
    i.name = s.config.name;
    i.track = current_track(s).folder;
    return i;
}

// A registration, and with the challenge known the server's info, which
// the service passes on in its lists.
void register_with_list(Server *s, double now)
{
    s->last_registration = now;
    send_bytes(s, lobby_register(s->id, s->list_challenge), s->list_address);
    if (s->list_challenge != 0)
        send_bytes(s, lobby_info_update(s->list_challenge, info_of(*s)), s->list_address);
}

} // namespace

bool server_lobby_handle(Server *s, const uint8_t *b, int length, const NetAddress &from, double now)
{
    if (length < 1 || b[0] < LOBBY_QUERY || b[0] > LOBBY_INFO_LIST)
        return false;
    uint32_t nonce, challenge;
    if (lobby_read_query(b, length, &nonce)) {
        // A network's first question in a while (a browser asks once a
        // refresh) is answered even past the ceiling: forged senders, each
        // a network of its own, would otherwise use the ceiling up and hide
        // the server from every browser. An answer is never larger than
        // its question, so answering a forger gains it nothing.
        uint64_t network = net_network_hash(from);
        auto seen = s->info_rates.entries.find(network);
        bool first = seen == s->info_rates.entries.end() ||
                     seen->second.tokens + (now - seen->second.time) * info_per_network >= info_network_burst;
        if (!rate_allow(&s->info_rates, network, now, info_per_network, info_network_burst, max_info_networks) ||
            (!first && !rate_take(&s->info_rate, now, info_per_second, info_burst))) {
            ++s->datagrams_dropped;
            return true;
        }
        send_bytes(s, lobby_info(nonce, info_of(*s)), from);
    } else if (s->have_list_address && net_same_address(from, s->list_address) &&
               lobby_read_challenge(b, length, &challenge)) {
        if (challenge == s->list_challenge) {
            if (!s->listed) {
                char text[NET_ADDRESS_TEXT];
                net_address_text(from, text, sizeof text);
                server_log("listed on the list service %s", text);
            }
            s->listed = true;
        } else {
            // A first challenge, or a new one after the service restarted.
            s->list_challenge = challenge;
            s->listed = false;
            register_with_list(s, now);
        }
    } else {
        ++s->datagrams_dropped;
    }
    return true;
}

void server_lobby_step(Server *s, double now)
{
    if (s->have_list_address && now - s->last_registration >= registration_seconds)
        register_with_list(s, now);
}
