// The race server's admin: commands from the console or from a client who
// gave the admin password in the chat, and the ban list.
#include "net/server_local.h"

#include "files/game_file.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace
{

// max_bans limits the hosts ban_list_parse takes from a text, not the lines it reads.
// max_wrong_tries is the failure at which refusals begin, so four wrong passwords cost no wait.
const int max_bans = 10000, max_wrong_tries = 5;
// Bounds the memory of each tries table, however many networks try a password.
const size_t max_tries_networks = 4096;

const size_t max_ban_file_bytes = 1 << 20;

const char help_text[] = "Admin commands: kick N, ban N (N a slot), next, restart, laps L, minutes M, bans";

// The wrong-password record of a network; a full table forgets its stalest.
Server::WrongTries &tries_of(Server::TriesTable *table, const NetAddress &from, double now)
{
    // The key comes from the network, so a client that reconnects meets its old record again.
    uint64_t key = net_network_hash(from);
    auto found = table->find(key);
    if (found != table->end())
        return found->second;
    // The scan over the whole table runs only when a new network meets a full one. Erasing before
    // the insert keeps the size at or under the limit.
    if (table->size() >= max_tries_networks) {
        auto stalest = table->begin();
        for (auto it = table->begin(); it != table->end(); ++it)
            if (it->second.last < stalest->second.last)
                stalest = it;
        table->erase(stalest);
    }
    // A new record starts with no failures and refused_until 0. An existing one is returned above
    // with its last time untouched, which wrong_try then renews.
    Server::WrongTries &tries = (*table)[key];
    tries.last = now;
    return tries;
}

std::string rider_name(const ServerClient &c)
{
    return c.description.name.empty() ? "#" + c.description.number : c.description.name;
}

// Who gave a command, for the log: "console" or "slot 3 (Name)".
std::string admin_name(const Server &s, int slot)
{
    if (slot < 0)
        return "console";
    return "slot " + std::to_string(slot) + " (" + rider_name(s.clients[slot]) + ")";
}

// The slot a command names: a connected client's, else -1 and an answer.
int named_slot(const Server &s, const std::string &argument, std::string *answer)
{
    // The %c catches anything after the number: "3" and "3 " convert one item and pass, "3x"
    // converts two and fails, and an empty argument converts none. The count is tested first, so
    // slot is never read unset.
    char extra;
    int slot;
    if (sscanf(argument.c_str(), "%d %c", &slot, &extra) != 1 || slot < 0 || slot >= SLOTS || !s.clients[slot].used) {
        *answer = "No rider in slot '" + argument + "'";
        return -1;
    }
    return slot;
}

// Reads a whole number from lo to hi, both included, with nothing but blanks after it. The value
// may have been overwritten even when this returns false, so use it only on true.
bool read_number(const std::string &argument, int lo, int hi, int *value)
{
    char extra;
    return sscanf(argument.c_str(), "%d %c", value, &extra) == 1 && *value >= lo && *value <= hi;
}

bool banned(const Server &s, const NetAddress &a)
{
    return std::any_of(s.bans.begin(), s.bans.end(), [&](const NetAddress &b) { return net_same_network(a, b); });
}

} // namespace

// Only asks and adds no failure, but a network not seen before gets a record here. The wait is
// over once now reaches refused_until.
bool wrong_tries_refused(Server::TriesTable *table, const NetAddress &from, double now)
{
    return now < tries_of(table, from, now).refused_until;
}

// Counts a failure and returns the seconds of refusal it brings, 0 for none. Nothing here lowers
// the count when a wait ends, so the next wrong password brings a longer one at once.
double wrong_try(Server::TriesTable *table, const NetAddress &from, double now, int *failures)
{
    Server::WrongTries &tries = tries_of(table, from, now);
    tries.last = now;
    *failures = ++tries.failures;
    if (tries.failures < max_wrong_tries)
        return 0;
    // The 5th failure gives 60 s, the 6th 120 s, the 7th 240 s. The shift stops at 6, so from the
    // 11th on each gives 3840 s.
    double seconds = 60.0 * (1 << std::min(tries.failures - max_wrong_tries, 6));
    tries.refused_until = now + seconds;
    return seconds;
}

std::vector<NetAddress> ban_list_parse(const std::string &text)
{
    std::vector<NetAddress> bans;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line) && (int)bans.size() < max_bans) {
        // Without a '#' find gives npos, and substr then keeps the whole line.
        line = line.substr(0, line.find('#'));
        // The '\r' is trimmed too, so a file with Windows line ends reads the same.
        size_t a = line.find_first_not_of(" \t\r"), b = line.find_last_not_of(" \t\r");
        // INET6_ADDRSTRLEN counts the terminating zero, so the longest host text let through is 45
        // characters.
        if (a == std::string::npos || b - a + 1 >= INET6_ADDRSTRLEN)
            continue;
        std::string host = line.substr(a, b - a + 1);
        NetAddress n;
        if (inet_pton(AF_INET, host.c_str(), n.address) == 1)
            n.family = NET_IPV4;
        else if (inet_pton(AF_INET6, host.c_str(), n.address) == 1)
            n.family = NET_IPV6;
        else
            continue;
        // An IPv4 address written the IPv6 way is the IPv4 host, as peers'
        // addresses arrive.
        static const uint8_t mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
        if (n.family == NET_IPV6 && memcmp(n.address, mapped, 12) == 0) {
            memmove(n.address, n.address + 12, 4);
            memset(n.address + 4, 0, 12);
            n.family = NET_IPV4;
        }
        bans.push_back(n);
    }
    return bans;
}

bool ban_list_read(Server *s, std::string *error)
{
    // Cleared first, so the list is empty both when there is no file and when the file is refused
    // for its size.
    s->bans.clear();
    GameFile *f = gf_open(s->config.ban_file.c_str(), "rb");
    if (!f)
        return true; // no bans yet
    std::string text;
    char buffer[4096];
    size_t n;
    // Stops at the end of the file or once the limit is reached, so a size below the limit
    // afterwards means the whole file was read.
    while ((n = gf_read(f, buffer, sizeof buffer)) > 0 && text.size() < max_ban_file_bytes)
        text.append(buffer, n);
    gf_close(f);
    if (text.size() >= max_ban_file_bytes) {
        *error = "the ban file " + s->config.ban_file + " is larger than 1 MB";
        return false;
    }
    s->bans = ban_list_parse(text);
    return true;
}

bool ban_list_write(const Server &s, std::string *error)
{
    // The file is rebuilt from the list in memory, so comments and unreadable lines someone put in
    // it by hand do not survive a ban.
    GameFile *f = gf_open_new(s.config.ban_file.c_str());
    if (!f) {
        *error = "can't write the ban file " + s.config.ban_file;
        return false;
    }
    gf_puts(f, "# Hosts banned from this race server, one a line.\n");
    for (const NetAddress &b : s.bans) {
        char host[NET_ADDRESS_TEXT];
        net_host_text(b, host, sizeof host);
        gf_printf(f, "%s\n", host);
    }
    if (!gf_replace(f, s.config.ban_file.c_str())) {
        *error = "can't write the ban file " + s.config.ban_file;
        return false;
    }
    return true;
}

bool server_banned(const Server &s, const NetAddress &from)
{
    return banned(s, from);
}

std::string server_admin_command(Server *s, const std::string &line, int slot, double now)
{
    std::string text = line;
    if (!text.empty() && text[0] == '/')
        text.erase(0, 1);
    std::string word, argument;
    std::istringstream in(text);
    in >> word;
    std::getline(in, argument);
    // With no argument find_first_not_of gives npos, and erase then just empties the string.
    argument.erase(0, argument.find_first_not_of(" \t"));
    std::string who = admin_name(*s, slot), answer;
    int value;
    if (word == "kick" || word == "ban") {
        int target = named_slot(*s, argument, &answer);
        if (target < 0)
            return answer;
        // The name and host are copied before send_off gives up the slot, since the messages after
        // it still need them.
        std::string name = rider_name(s->clients[target]);
        char host[NET_ADDRESS_TEXT];
        net_host_text(s->clients[target].address, host, sizeof host);
        if (word == "ban") {
            // A network already covered is not added twice, though the file is still written.
            if (!banned(*s, s->clients[target].address)) {
                NetAddress b = s->clients[target].address;
                // A ban is for a host, so the port the client happened to use is dropped.
                b.port = 0;
                s->bans.push_back(b);
            }
            std::string error;
            // A failed write is only logged: the ban already stands in memory and the client is
            // still sent off.
            if (!ban_list_write(*s, &error))
                server_log("%s", error.c_str());
            server_log("admin %s: ban slot %d (%s, %s)", who.c_str(), target, name.c_str(), host);
            send_off(s, target, "Banned from this server", "banned by the admin", now);
            send_text_all(s, name + " was banned", now);
            return "Banned " + name + " (" + host + ")";
        }
        server_log("admin %s: kick slot %d (%s, %s)", who.c_str(), target, name.c_str(), host);
        send_off(s, target, "Kicked by the server's admin", "kicked by the admin", now);
        send_text_all(s, name + " was kicked", now);
        return "Kicked " + name;
    }
    if (word == "next" || word == "restart") {
        // Wraps at the end of the rotation: with 3 tracks, index 2 goes to 0. The rotation must
        // not be empty.
        int track = word == "next" ? (s->track_index + 1) % (int)s->tracks.size() : s->track_index;
        // Comes before the messages, which read the new race's id and track from the server.
        start_new_race(s, track, now);
        server_log("admin %s: %s: race %u on %s", who.c_str(), word.c_str(), s->race_id,
                   current_track(*s).folder.c_str());
        send_text_all(s, (word == "next" ? "Next track: " : "Race restarted: ") + current_track(*s).folder, now);
        return "New race " + std::to_string(s->race_id) + " on " + current_track(*s).folder;
    }
    if (word == "laps") {
        if (!read_number(argument, 1, 100, &value))
            return "laps needs a number from 1 to 100";
        s->config.laps = value;
        // A time limit above 0 takes the place of laps, so it must be cleared for the laps to
        // count.
        s->config.minutes = 0;
        server_log("admin %s: laps %d", who.c_str(), value);
        send_text_all(s, "From the next race: " + std::to_string(value) + " laps", now);
        return "Races of " + std::to_string(value) + " laps from the next";
    }
    if (word == "minutes") {
        if (!read_number(argument, 1, 600, &value))
            return "minutes needs a number from 1 to 600";
        // The laps setting stays but has no effect while minutes is above 0. Lobby answers read
        // the config directly, so they show the new value at once.
        s->config.minutes = value;
        server_log("admin %s: minutes %d", who.c_str(), value);
        send_text_all(s, "From the next race: " + std::to_string(value) + " minutes", now);
        return "Races of " + std::to_string(value) + " minutes from the next";
    }
    if (word == "bans") {
        answer = std::to_string(s->bans.size()) + " hosts banned";
        // Names at most ten hosts to keep the answer short; the count before them is of the whole
        // list.
        for (size_t i = 0; i < s->bans.size() && i < 10; ++i) {
            char host[NET_ADDRESS_TEXT];
            net_host_text(s->bans[i], host, sizeof host);
            answer += std::string(i ? ", " : ": ") + host;
        }
        return answer;
    }
    if (word == "help" || word.empty())
        return help_text;
    return "Unknown command '" + word.substr(0, 32) + "'. " + help_text;
}

void server_chat_command(Server *s, int slot, const std::string &line, double now)
{
    ServerClient &c = s->clients[slot];
    std::string answer;
    // A bare "/admin" is taken as an empty password and counts as a wrong try, while "/administer"
    // goes on as an ordinary command.
    if (line.compare(0, 7, "/admin ") == 0 || line == "/admin") {
        // The password goes no further than this comparison.
        std::string given = line.size() > 7 ? line.substr(7) : std::string();
        const std::string &password = s->config.admin_password;
        // Must come before the comparison, or an empty password would match a bare "/admin". The
        // refusal is also tested first, so during a wait even the right password is turned down
        // and no failure is added.
        if (password.empty()) {
            answer = "This server has no admin password";
        } else if (wrong_tries_refused(&s->admin_tries, c.address, now)) {
            answer = "Too many wrong admin passwords: try again later";
        } else if (given.size() == password.size() && std::equal(given.begin(), given.end(), password.begin())) {
            c.admin = true;
            // Success forgets the network's failures, so its next mistake starts from one again.
            s->admin_tries.erase(net_network_hash(c.address));
            server_log("slot %d (%s) is the admin", slot, rider_name(c).c_str());
            answer = "You are the admin. /help lists the commands";
        } else {
            // A wrong password leaves c.admin as it was, so a client who is already the admin
            // stays so.
            int failures;
            double seconds = wrong_try(&s->admin_tries, c.address, now, &failures);
            char host[NET_ADDRESS_TEXT];
            net_host_text(c.address, host, sizeof host);
            if (seconds > 0)
                server_log("slot %d (%s, %s): wrong admin password, %d from its network; refused for %.0f s", slot,
                           rider_name(c).c_str(), host, failures, seconds);
            else
                server_log("slot %d (%s, %s): wrong admin password", slot, rider_name(c).c_str(), host);
            answer = "Wrong admin password";
        }
    } else if (!c.admin) {
        answer = "Server commands are for the admin (/admin PASSWORD)";
    } else {
        answer = server_admin_command(s, line, slot, now);
    }
    // Tested on the slot again because the command may have sent off the very client awaiting the
    // answer.
    if (!s->clients[slot].used)
        return; // the admin kicked or banned itself
    WireWriter data;
    data.text(answer, NET_RELIABLE_TEXT);
    queue_reliable(s, slot, RELIABLE_TEXT, data, now);
}
