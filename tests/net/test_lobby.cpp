// Finding races: race servers found on the loopback as on a LAN, the list
// service with servers registering, expiring and forging, and the lobby
// datagrams' readers.
#include "net/browser.h"
#include "net/list_service.h"
#include "net/server.h"
#include "net/server_local.h"
#include "test_folders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

// A free UDP port pair from a base that differs between test processes.
int free_ports(int base, int count)
{
    for (int port = base; port < base + 2000; port += count) {
        bool free = true;
        for (int k = 0; k < count && free; ++k) {
            int s = net_socket();
            free = s >= 0 && net_bind(s, port + k);
            net_close(s);
        }
        if (free)
            return port;
    }
    return 0;
}

class LobbyTest : public ::testing::Test
{
  protected:
    TempDir home;
    std::vector<std::unique_ptr<Server>> servers;
    void SetUp() override
    {
        use_game_folders(home.path, GAME_DIR); // the servers' tracks
        server_log_quiet = true;
    }
    void TearDown() override
    {
        for (auto &s : servers)
            if (s->socket >= 0)
                server_close(s.get());
        server_log_quiet = false;
        use_game_folders("", "");
    }
    Server *open_server(ServerConfig config)
    {
        servers.push_back(std::make_unique<Server>());
        std::string error;
        EXPECT_TRUE(server_open(servers.back().get(), config, &error)) << error;
        return servers.back().get();
    }
    // Runs every party for up to `seconds` of real time (the parties' own
    // clock starts at `now`) until `done`.
    bool pump(double *now, double seconds, const std::function<void(double)> &others, const std::function<bool()> &done)
    {
        for (int n = 0; n < seconds * 500; ++n) {
            *now += 0.002;
            for (auto &s : servers)
                if (s->socket >= 0) {
                    server_receive(s.get(), *now);
                    server_step(s.get(), *now);
                }
            others(*now);
            if (done())
                return true;
            usleep(2000);
        }
        return false;
    }
};

TEST_F(LobbyTest, DiscoveryFindsTwoServersWithTheirDetails)
{
    int port = free_ports(41000 + getpid() % 20000, 2);
    ASSERT_GT(port, 0);
    ServerConfig a;
    a.port = port;
    a.tracks = {"quarry"};
    a.name = "Alpha Club";
    a.laps = 4;
    a.max_players = 12;
    ServerConfig b;
    b.port = port + 1;
    b.tracks = {"rabbithill"};
    b.name = "Bravo";
    b.minutes = 10;
    b.password = "secret";
    open_server(a);
    open_server(b);

    ServerBrowser browser;
    browser.lan_first_port = port;
    browser.lan_ports = 2;
    ASSERT_TRUE(browser_open(&browser));
    double now = 100;
    ASSERT_TRUE(pump(
        &now, 3, [&](double t) { browser_poll(&browser, t); }, [&] { return browser_servers(browser).size() == 2; }));
    std::vector<FoundServer> found = browser_servers(browser);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].info.name, "Alpha Club");
    EXPECT_EQ(found[0].info.track, "quarry");
    EXPECT_EQ(found[0].info.laps, 4);
    EXPECT_EQ(found[0].info.minutes, 0);
    EXPECT_EQ(found[0].info.max_riders, 12);
    EXPECT_EQ(found[0].info.riders, 0);
    EXPECT_FALSE(found[0].info.password);
    EXPECT_EQ(ntohs(found[0].address.port), port);
    EXPECT_EQ(found[1].info.name, "Bravo");
    EXPECT_EQ(found[1].info.track, "rabbithill");
    EXPECT_EQ(found[1].info.minutes, 10);
    EXPECT_TRUE(found[1].info.password);
    EXPECT_EQ(ntohs(found[1].address.port), port + 1);
    for (const FoundServer &f : found)
        EXPECT_LT(f.ping, 1.0);
    std::string line = found_server_line(found[1]);
    EXPECT_NE(line.find("Bravo\trabbithill\t0/40\t10 min\tpassword\t"), std::string::npos) << line;
    browser_close(&browser);
}

// A thousand info questions a second from another address (127.0.0.2)
// while an honest browser looks: the flood gets a few answers a second and
// the browser still sees the server.
TEST_F(LobbyTest, AFloodOfQuestionsLeavesTheServerFoundByOthers)
{
    int port = free_ports(43000 + getpid() % 20000, 1);
    ASSERT_GT(port, 0);
    ServerConfig config;
    config.port = port;
    config.tracks = {"quarry"};
    config.name = "Flooded";
    open_server(config);

    int flood = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    ASSERT_GE(flood, 0);
    sockaddr_in self = {};
    self.sin_family = AF_INET;
    self.sin_addr.s_addr = htonl(0x7f000002); // 127.0.0.2
    ASSERT_EQ(bind(flood, (sockaddr *)&self, sizeof self), 0);
    sockaddr_in target = {};
    target.sin_family = AF_INET;
    target.sin_port = htons((uint16_t)port);
    target.sin_addr.s_addr = htonl(0x7f000001);
    std::vector<uint8_t> query = lobby_query(99);

    ServerBrowser browser;
    browser.lan_first_port = port;
    browser.lan_ports = 1;
    ASSERT_TRUE(browser_open(&browser));
    double now = 100;
    int sent = 0, answered = 0;
    uint8_t answer[2048];
    // Four seconds of the parties' clock (in about one of real time).
    bool seen = false;
    for (int n = 0; n < 4000; ++n) {
        now += 0.001;
        sent += sendto(flood, query.data(), query.size(), 0, (sockaddr *)&target, sizeof target) > 0;
        for (auto &s : servers) {
            server_receive(s.get(), now);
            server_step(s.get(), now);
        }
        browser_poll(&browser, now);
        while (recv(flood, answer, sizeof answer, 0) > 0)
            ++answered;
        if (n % 50 == 0)
            usleep(200);
        seen |= !browser.found.empty() && browser.found[0].server.info.name == "Flooded";
    }
    close(flood);
    browser_close(&browser);
    EXPECT_GE(sent, 3900);
    EXPECT_TRUE(seen) << "the honest browser lost the server in the flood";
    EXPECT_LE(answered, 4 * 4 + 8) << "the flood was answered beyond its network's share";
    EXPECT_GE(answered, 4);
}

// Questions from forged senders, each a network of its own, use the
// ceiling of answers up; a browser's first question of its round is still
// answered.
TEST_F(LobbyTest, ForgedSendersCannotHideTheServerFromABrowser)
{
    ServerConfig config;
    config.port = 0;
    config.tracks = {"quarry"};
    Server *server = open_server(config);
    std::vector<uint8_t> query = lobby_query(5);
    auto sender = [](uint32_t n) {
        NetAddress a;
        a.family = NET_IPV4;
        a.address[0] = 10, a.address[1] = (uint8_t)(n >> 16), a.address[2] = (uint8_t)(n >> 8);
        a.address[3] = (uint8_t)n;
        a.port = htons(5000);
        return a;
    };
    double now = 100;
    for (uint32_t n = 0; n < 5000; ++n) // far past the ceiling, in a moment
        server_lobby_handle(server, query.data(), (int)query.size(), sender(n), now);
    uint64_t before = server->bytes_sent;
    NetAddress browser = sender(0xffffff);
    browser.address[0] = 192;
    server_lobby_handle(server, query.data(), (int)query.size(), browser, now);
    EXPECT_GT(server->bytes_sent, before) << "the browser's question went unanswered";
    // Its network asking hard still meets its own share.
    int answered = 0;
    for (int n = 0; n < 100; ++n) {
        before = server->bytes_sent;
        server_lobby_handle(server, query.data(), (int)query.size(), browser, now + n * 1e-3);
        answered += server->bytes_sent > before;
    }
    EXPECT_LE(answered, 8);
}

TEST_F(LobbyTest, ListServiceListsRegisteredServersExpiresTheSilentAndRefusesForgery)
{
    int base = free_ports(43000 + getpid() % 20000, 4);
    ASSERT_GT(base, 0);
    ListService service;
    std::string error;
    ASSERT_TRUE(list_service_open(&service, base, &error)) << error;
    for (int k = 1; k <= 3; ++k) {
        ServerConfig c;
        c.port = base + k;
        c.tracks = {"quarry"};
        c.name = "Server " + std::to_string(k);
        c.list_service = (k == 2 ? "[::1]:" : "127.0.0.1:") + std::to_string(base);
        open_server(c);
    }
    double now = 100;
    auto serve = [&](double t) { list_service_receive(&service, t); };
    // Each server learns it is listed.
    ASSERT_TRUE(pump(&now, 3, serve, [&] {
        return std::all_of(servers.begin(), servers.end(), [](const std::unique_ptr<Server> &s) { return s->listed; });
    }));
    EXPECT_EQ(service.entries.size(), 3u);

    // A player's browser gets the list and asks each server.
    ServerBrowser browser;
    browser.list_service = "localhost:" + std::to_string(base);
    browser.lan_ports = 0;
    ASSERT_TRUE(browser_open(&browser));
    ASSERT_TRUE(pump(
        &now, 3,
        [&](double t) {
            serve(t);
            browser_poll(&browser, t);
        },
        [&] { return browser.found.size() == 3; }));
    browser_close(&browser);

    // The list carries each server's info: a browser that can show one row
    // lists all three at once and asks only the first by name for a ping.
    for (const ListEntry &e : service.entries)
        EXPECT_TRUE(e.info_known);
    ServerBrowser few;
    few.list_service = "localhost:" + std::to_string(base);
    few.lan_ports = 0;
    few.shown = 1;
    ASSERT_TRUE(browser_open(&few));
    pump(
        &now, 4,
        [&](double t) {
            serve(t);
            browser_poll(&few, t);
        },
        [] { return false; });
    std::vector<FoundServer> listed = browser_servers(few);
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[1].info.name, "Server 2");
    EXPECT_EQ(listed[1].info.track, "quarry");
    EXPECT_GE(listed[0].ping, 0) << "the row shown was not asked for its ping";
    EXPECT_LT(listed[1].ping, 0);
    EXPECT_LT(listed[2].ping, 0);
    EXPECT_LE(few.queries_sent, 3u);
    browser_close(&few);

    // A registration carrying the challenge of another address (as a
    // forger learns one for itself and claims to be elsewhere, or replays
    // one it saw) is refused, and nothing new is listed.
    int forger = net_socket();
    ASSERT_GE(forger, 0);
    NetAddress victim = service.entries[0].address;
    std::vector<uint8_t> forged = lobby_register(7, list_service_challenge(service, victim));
    NetAddress to;
    ASSERT_TRUE(net_resolve(&to, ("127.0.0.1:" + std::to_string(base)).c_str(), 0));
    net_send(forger, forged.data(), (int)forged.size(), to);
    uint64_t refused = service.refused;
    ASSERT_TRUE(pump(&now, 2, serve, [&] { return service.refused > refused; }));
    EXPECT_EQ(service.entries.size(), 3u);
    net_close(forger);

    // One server stops; the others refresh every 30 s and stay.
    server_close(servers[2].get());
    for (int second = 0; second < 95; ++second) {
        now += 1;
        for (int k = 0; k < 2; ++k)
            server_step(servers[(size_t)k].get(), now);
        usleep(1000);
        serve(now);
        for (int k = 0; k < 2; ++k)
            server_receive(servers[(size_t)k].get(), now);
        usleep(1000);
        serve(now);
    }
    ASSERT_EQ(service.entries.size(), 2u);
    for (const ListEntry &e : service.entries)
        EXPECT_NE(ntohs(e.address.port), base + 3);
    list_service_close(&service);
}

TEST(ListService, BoundsEntriesPerHostAndInAll)
{
    server_log_quiet = true;
    ListService service;
    std::string error;
    ASSERT_TRUE(list_service_open(&service, 0, &error));
    service.max_per_host = 2;
    service.max_entries = 3;
    auto from = [](int host, int port) {
        NetAddress a;
        a.family = NET_IPV4;
        a.address[0] = 10, a.address[3] = (uint8_t)host;
        a.port = htons((uint16_t)port);
        return a;
    };
    auto register_from = [&](const NetAddress &a) {
        std::vector<uint8_t> r = lobby_register(1, list_service_challenge(service, a));
        list_service_handle(&service, r.data(), (int)r.size(), a, 10);
    };
    for (int port = 1; port <= 3; ++port)
        register_from(from(1, port));
    EXPECT_EQ(service.entries.size(), 2u); // two on host 1
    register_from(from(2, 1));
    register_from(from(3, 1));
    EXPECT_EQ(service.entries.size(), 3u); // three in all
    EXPECT_EQ(service.refused, 2u);
    // Servers on one IPv6 /64 count as one host, whatever their addresses.
    service.max_entries = 10;
    auto v6 = [](int network, int host) {
        NetAddress a;
        a.family = NET_IPV6;
        a.address[0] = 0x20, a.address[1] = 0x01, a.address[7] = (uint8_t)network, a.address[15] = (uint8_t)host;
        a.port = htons(19800);
        return a;
    };
    size_t listed = service.entries.size();
    for (int host = 1; host <= 5; ++host)
        register_from(v6(1, host));
    register_from(v6(2, 1));
    EXPECT_EQ(service.entries.size(), listed + 3); // two of the first /64, one of the next
    // A registration without the challenge is answered with it, not listed.
    std::vector<uint8_t> first = lobby_register(1, 0);
    service.max_entries = 10;
    list_service_handle(&service, first.data(), (int)first.size(), from(4, 1), 10);
    EXPECT_EQ(service.entries.size(), listed + 3);
    server_log_quiet = false;
}

// One network asking hard for info answers uses up its own allowance, not
// everyone's: a browser on another network is still answered.
TEST(ServerInfo, AnswersAreLimitedByNetwork)
{
    Server server; // no socket: answers are counted, not sent
    server.tracks.emplace_back();
    server.tracks.back().folder = "quarry";
    auto from = [](const char *text) {
        NetAddress a;
        EXPECT_TRUE(net_resolve(&a, text, 19800));
        return a;
    };
    std::vector<uint8_t> query = lobby_query(7);
    auto ask = [&](const NetAddress &a, double now) {
        uint64_t before = server.bytes_sent;
        server_lobby_handle(&server, query.data(), (int)query.size(), a, now);
        return server.bytes_sent > before;
    };
    int answered = 0;
    for (int k = 0; k < 1000; ++k) // one /64, many addresses
        answered += ask(from(("[2001:db8:5:6::" + std::to_string(k % 500 + 1) + "]:4000").c_str()), 10);
    EXPECT_LE(answered, 10);
    EXPECT_GE(answered, 4);
    EXPECT_TRUE(ask(from("127.0.0.2:4000"), 10));
    EXPECT_TRUE(ask(from("[2001:db8:5:7::1]:4000"), 10));
    EXPECT_TRUE(ask(from("[2001:db8:5:6::1]:4000"), 12)); // refilled
}

// A full table of senders forgets one entry at a time, never all of them:
// a sender over its limit stays over it while strangers flood in.
TEST(RateTable, IsNeverEmptiedByFillingIt)
{
    RateTable table;
    const size_t most = 100;
    for (int k = 0; k < 3; ++k)
        EXPECT_TRUE(rate_allow(&table, 1, 0, 1, 3, most));
    EXPECT_FALSE(rate_allow(&table, 1, 0, 1, 3, most)); // sender 1 is over
    for (uint64_t stranger = 2; stranger < 5000; ++stranger) {
        rate_allow(&table, stranger, 0.0001 * (double)stranger, 1, 3, most);
        ASSERT_LE(table.size(), most);
        if (stranger > most) {
            ASSERT_GE(table.size(), most - 1);
        }
    }
    EXPECT_EQ(table.size(), most);
    // Senders whose buckets have filled again are what a full table drops.
    EXPECT_TRUE(rate_allow(&table, 99999, 100, 1, 3, most));
    EXPECT_LE(table.size(), 2u);
}

// A browser with thousands of listed servers asks each once a refresh, at
// most 200 a second, and never more servers than it can keep and show.
TEST(ServerBrowser, AsksListedServersOnceARefreshAtAPace)
{
    ServerBrowser browser;
    browser.lan_ports = 0;
    ASSERT_TRUE(browser_open(&browser));
    for (int k = 0; k < 4096; ++k) { // as many as a list service's pages may bring
        NetAddress a;
        a.family = NET_IPV4;
        a.address[0] = 192, a.address[1] = 0, a.address[2] = 2, a.address[3] = 1; // a documentation address
        a.port = htons((uint16_t)(20000 + k));
        browser.listed.push_back(a);
        browser.listed_asked.push_back(0);
    }
    double now = 100;
    browser_poll(&browser, now);
    for (int step = 1; step <= 10; ++step)
        browser_poll(&browser, now + 0.1 * step);
    EXPECT_LE(browser.queries_sent, 230u); // the first second
    for (double t = now + 1; t < now + 30; t += 0.05)
        browser_poll(&browser, t);
    // 29 s more at 200 a second: one whole refresh of 4,096 and most of a
    // second, never two questions to a server within a refresh.
    EXPECT_GE(browser.queries_sent, 4096u);
    EXPECT_LE(browser.queries_sent, 6100u);
    EXPECT_GE(browser.refresh_seconds, 4096.0 / 200 - 1);
    browser_close(&browser);
}

// A row of the server list is the address that answered: a hostile listed
// server answering with a popular server's id and name gets a row of its
// own and never moves the popular one's; an address no one asked is not
// heard; this machine's server is one row, at its loopback address.
TEST(ServerBrowser, RowsAreAddressesAndOnlyAskedAddressesAreHeard)
{
    auto address = [](uint8_t a, uint8_t b, uint8_t c, uint8_t d, int port) {
        NetAddress n;
        n.family = NET_IPV4;
        n.address[0] = a, n.address[1] = b, n.address[2] = c, n.address[3] = d;
        n.port = htons((uint16_t)port);
        return n;
    };
    ServerBrowser browser;
    browser.nonce = 1234;
    NetAddress popular = address(192, 0, 2, 1, 19800), hostile = address(198, 51, 100, 7, 19800),
               stranger = address(203, 0, 113, 9, 19800), lan = address(10, 0, 0, 5, 19801),
               local = address(127, 0, 0, 1, 19801);
    for (const NetAddress &a : {popular, hostile}) {
        browser.listed.push_back(a);
        browser.listed_asked.push_back(99.9);
    }
    ServerInfo info;
    info.id = 7;
    info.name = "Popular";
    info.track = "quarry";
    std::vector<uint8_t> answer = lobby_info(1234, info);
    EXPECT_TRUE(browser_take(&browser, answer.data(), (int)answer.size(), popular, false, 100));
    EXPECT_TRUE(browser_take(&browser, answer.data(), (int)answer.size(), hostile, false, 100.1));
    EXPECT_FALSE(browser_take(&browser, answer.data(), (int)answer.size(), stranger, false, 100.1))
        << "no one asked it";
    std::vector<FoundServer> rows = browser_servers(browser);
    ASSERT_EQ(rows.size(), 2u);
    int at_popular = 0;
    for (const FoundServer &row : rows)
        at_popular += net_same_address(row.address, popular);
    EXPECT_EQ(at_popular, 1) << "the popular server's row still points at it";

    // This machine's server answers the LAN's broadcast from its LAN
    // address and the loopback question from its loopback address.
    ServerInfo mine;
    mine.id = 99;
    mine.name = "Home";
    answer = lobby_info(1234, mine);
    EXPECT_TRUE(browser_take(&browser, answer.data(), (int)answer.size(), lan, true, 100.2));
    EXPECT_TRUE(browser_take(&browser, answer.data(), (int)answer.size(), local, false, 100.2));
    rows = browser_servers(browser);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].info.name, "Home");
    EXPECT_TRUE(net_same_address(rows[0].address, local));
    // A wrong round's answer is not heard.
    answer = lobby_info(4321, info);
    EXPECT_FALSE(browser_take(&browser, answer.data(), (int)answer.size(), lan, true, 100.3));
}

TEST(Lobby, DatagramsReadBackAndBrokenOnesAreRefused)
{
    ServerInfo info;
    info.id = 99;
    info.riders = 3, info.max_riders = 20, info.laps = 5, info.password = true;
    info.name = std::string(200, 'n'); // cut to the longest name sent
    info.track = "quarry";
    std::vector<uint8_t> bytes = lobby_info(1234, info);
    uint32_t nonce;
    ServerInfo back;
    ASSERT_TRUE(lobby_read_info(bytes.data(), (int)bytes.size(), &nonce, &back));
    EXPECT_EQ(nonce, 1234u);
    EXPECT_EQ(back.name.size(), (size_t)LOBBY_TEXT_MAX);
    EXPECT_EQ(back.track, "quarry");
    EXPECT_EQ(back.riders, 3);
    EXPECT_TRUE(back.password);
    for (size_t cut = 0; cut < bytes.size(); ++cut)
        EXPECT_FALSE(lobby_read_info(bytes.data(), (int)cut, &nonce, &back)) << cut;

    std::vector<NetAddress> all(130);
    for (size_t i = 0; i < all.size(); ++i) {
        all[i].family = i % 2 ? NET_IPV6 : NET_IPV4;
        all[i].address[3] = (uint8_t)i;
        all[i].port = htons((uint16_t)(1000 + i));
    }
    std::vector<uint8_t> page = lobby_list(5, all, 60);
    EXPECT_LE(page.size(), (size_t)LOBBY_LIST_QUERY_BYTES); // never more than the question
    ListPage p;
    ASSERT_TRUE(lobby_read_list(page.data(), (int)page.size(), &p));
    EXPECT_EQ(p.total, 130);
    EXPECT_EQ(p.first, 60);
    ASSERT_EQ(p.entries.size(), (size_t)LOBBY_LIST_PAGE);
    EXPECT_TRUE(net_same_address(p.entries[1], all[61]));
    EXPECT_FALSE(lobby_read_list(page.data(), (int)page.size() - 1, &p));
    page[13] = 200; // more entries than a page holds
    EXPECT_FALSE(lobby_read_list(page.data(), (int)page.size(), &p));

    // An info list: as many entries as fit the question's size, each with
    // its info or marked unknown.
    std::vector<ServerInfo> infos(all.size(), info);
    std::vector<const ServerInfo *> known;
    for (size_t i = 0; i < all.size(); ++i) {
        infos[i].id = (uint32_t)i;
        known.push_back(i % 3 ? &infos[i] : nullptr);
    }
    page = lobby_info_list(6, all, known, 10);
    EXPECT_LE(page.size(), (size_t)LOBBY_LIST_QUERY_BYTES);
    ASSERT_TRUE(lobby_read_info_list(page.data(), (int)page.size(), &p));
    ASSERT_GE(p.entries.size(), 10u);
    EXPECT_EQ(p.first, 10);
    for (size_t k = 0; k < p.entries.size(); ++k) {
        EXPECT_TRUE(net_same_address(p.entries[k], all[10 + k]));
        EXPECT_EQ((bool)p.known[k], (10 + k) % 3 != 0) << k;
        if (p.known[k]) {
            EXPECT_EQ(p.infos[k].id, 10 + k);
            EXPECT_EQ(p.infos[k].laps, 5);
            EXPECT_EQ(p.infos[k].track, "quarry");
        }
    }
    for (size_t cut = 14; cut < page.size(); cut += 7)
        EXPECT_FALSE(lobby_read_info_list(page.data(), (int)cut, &p)) << cut;
    EXPECT_FALSE(lobby_read_list(page.data(), (int)page.size(), &p)) << "an info list is no plain list";
    std::vector<uint8_t> update = lobby_info_update(77, info);
    uint32_t challenge;
    ASSERT_TRUE(lobby_read_info_update(update.data(), (int)update.size(), &challenge, &back));
    EXPECT_EQ(challenge, 77u);
    EXPECT_EQ(back.id, 99u);
    EXPECT_FALSE(lobby_read_info(update.data(), (int)update.size(), &nonce, &back));

    // Questions shorter than their padding are not answered.
    std::vector<uint8_t> query = lobby_query(1);
    EXPECT_TRUE(lobby_read_query(query.data(), (int)query.size(), &nonce));
    EXPECT_FALSE(lobby_read_query(query.data(), (int)query.size() - 1, &nonce));
    std::vector<uint8_t> list_query = lobby_list_query(1, 0);
    int first;
    EXPECT_FALSE(lobby_read_list_query(list_query.data(), 100, &nonce, &first));
}

} // namespace
