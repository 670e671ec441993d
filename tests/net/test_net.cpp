// Network play: the datagram layer, the shared wire pieces, and a client
// and a server talking over the loopback in one process, stepped by hand.
#include "net/client.h"
#include "net/net_fixture.h"
#include "net/pake.h"
#include "net/server.h"
#include "net/server_local.h"
#include "platform/datagram.h"
#include "platform/messages.h"
#include "race/demo.h"
#include "race/race.h"
#include "race/sim_fixture.h"
#include "track/track_list.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

TEST(Datagram, ResolvesHostAndPortText)
{
    struct Case {
        const char *text;
        bool resolves;
        int port;
        int family; // 0: either (a name resolving to both)
    } cases[] = {
        {"127.0.0.1", true, 19800, NET_IPV4},
        {"127.0.0.1:2345", true, 2345, NET_IPV4},
        {"localhost:99", true, 99, 0},
        {"[::1]:19801", true, 19801, NET_IPV6},
        {"[::1]", true, 19800, NET_IPV6},
        {"::1", true, 19800, NET_IPV6}, // a bare IPv6 address: no port in it
        {"[::1]:junk", false, 0, 0},
        {"[::1", false, 0, 0},
        {"127.0.0.1:70000", false, 0, 0}, // not a port: the whole text is the host
        {"localhost:junk", false, 0, 0},
        {"::127.0.0.1:77", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Case &c : cases) {
        NetAddress a;
        EXPECT_EQ(net_resolve(&a, c.text, NET_DEFAULT_PORT), c.resolves) << c.text;
        if (!c.resolves)
            continue;
        EXPECT_EQ(ntohs(a.port), c.port) << c.text;
        if (c.family) {
            EXPECT_EQ(a.family, c.family) << c.text;
        }
        char text[NET_ADDRESS_TEXT];
        net_address_text(a, text, sizeof text);
        EXPECT_TRUE(std::string(text) == "127.0.0.1:" + std::to_string(c.port) ||
                    std::string(text) == "[::1]:" + std::to_string(c.port))
            << c.text << " reads back as " << text;
    }
}

// One socket speaks both families: datagrams from an IPv4 and an IPv6 peer
// arrive with their own addresses, and answers reach them.
TEST(Datagram, OneSocketSpeaksIpv4AndIpv6)
{
    int server = net_socket();
    ASSERT_GE(server, 0);
    int port = 0;
    for (int p = 24000 + getpid() % 8000, tries = 0; tries < 50 && !port; ++p, ++tries)
        if (net_bind(server, p))
            port = p;
    ASSERT_GT(port, 0);
    for (const char *host : {"127.0.0.1", "[::1]"}) {
        NetAddress to;
        ASSERT_TRUE(net_resolve(&to, (std::string(host) + ":" + std::to_string(port)).c_str(), 0));
        int client = net_socket();
        ASSERT_GE(client, 0);
        ASSERT_EQ(net_send(client, "ping", 4, to), 4) << host;
        uint8_t buffer[16];
        NetAddress from;
        int n = -1;
        for (int i = 0; i < 200 && n < 0; ++i, usleep(1000))
            n = net_recv(server, buffer, sizeof buffer, &from);
        ASSERT_EQ(n, 4) << host;
        EXPECT_EQ(from.family, to.family) << host;
        EXPECT_TRUE(net_same_host(from, to)) << host;
        ASSERT_EQ(net_send(server, "pong", 4, from), 4) << host;
        n = -1;
        for (int i = 0; i < 200 && n < 0; ++i, usleep(1000))
            n = net_recv(client, buffer, sizeof buffer, &from);
        EXPECT_EQ(n, 4) << host;
        EXPECT_TRUE(net_same_address(from, to)) << host;
        net_close(client);
    }
    net_close(server);
}

TEST(Datagram, EmptySocketReceivesNothingWithoutError)
{
    int s = net_socket();
    ASSERT_GE(s, 0);
    uint8_t buffer[16];
    NetAddress from;
    EXPECT_EQ(net_recv(s, buffer, sizeof buffer, &from), -1);
    EXPECT_EQ(net_error_name(), nullptr);
    net_close(s);
    EXPECT_STREQ(net_error_for(ECONNREFUSED), "WSAECONNRESET");
    EXPECT_EQ(net_error_for(EAGAIN), nullptr);
    EXPECT_STREQ(net_error_for(EPERM), "Programmer too lazy error");
}

TEST(Wire, PasswordProofAndDescriptions)
{
    EXPECT_EQ(net_password_proof("", 1234), 0u);
    EXPECT_NE(net_password_proof("secret", 1), net_password_proof("secret", 2));
    RiderDescription d;
    d.bike = "crf250(2009)", d.body_texture = "gear", d.number = "12", d.name = "Ann";
    std::string text = description_text(d);
    EXPECT_EQ(text, "crf250(2009)|gear|||\n12\nAnn");
    RiderDescription back;
    ASSERT_TRUE(description_parse(text, &back));
    EXPECT_EQ(back.bike, d.bike);
    EXPECT_EQ(back.body_texture, "gear");
    EXPECT_EQ(back.number, "12");
    EXPECT_EQ(back.name, "Ann");
    d.wheel_texture = std::string(1000, 'w'); // too long: the short form
    EXPECT_EQ(description_text(d), "crf250(2009)\n12\nAnn");
    EXPECT_FALSE(description_parse("", &back));
}

// A peer's description is cut by whole characters, and what becomes a
// demo header's line or a file name holds no control character.
TEST(Wire, DescriptionsAreCutByWholeCharactersAndHoldNoControls)
{
    const std::string omega = "\xce\xa9"; // two bytes
    std::string name;
    for (int i = 0; i < 40; ++i)
        name += omega; // 80 bytes: the 64-byte cut falls between two
    RiderDescription d;
    ASSERT_TRUE(description_parse("crf\rx|gear\x01|||\n1" + omega + "\n" + name, &d));
    EXPECT_EQ(d.name.size(), 64u);
    EXPECT_TRUE(utf8_valid(d.name));
    EXPECT_EQ(d.number, "1" + omega) << "three bytes: the whole of both characters";
    ASSERT_TRUE(description_parse("crf\n" + omega + omega + "\nA", &d));
    EXPECT_EQ(d.number, omega) << "the second character would pass three bytes";
    ASSERT_TRUE(description_parse("crf\rx|gear\x01|||\n1\n\x7f" + name, &d));
    EXPECT_EQ(d.bike, "crf x");
    EXPECT_EQ(d.body_texture, "gear ");
    EXPECT_EQ(d.name.substr(0, 1), " ");
    EXPECT_TRUE(utf8_valid(d.name));
}

// A folder name from outside with a control character is no folder: it
// would make a name no one can type, and break the demo header's line.
TEST(Wire, TrackFoldersWithControlCharactersAreRefused)
{
    for (const char *name : {"x\ny", "tab\there", "bell\x07", "del\x7f", "\x1b[31m"})
        EXPECT_FALSE(plain_track_folder(name)) << name;
    EXPECT_TRUE(plain_track_folder("\xce\xa9mega track"));
    EXPECT_FALSE(demo_track_folder("downloads/x\ny"));
}

// Text on the wire is UTF-8: written cut at a whole character, read with
// a broken sequence replaced and within its limit.
TEST(Wire, TextIsWholeCharactersOfUtf8)
{
    const std::string name = "J\xc3\xbcrgen \xce\xa9\xce\xbc\xce\xad\xce\xb3\xce\xb1 \xd0\x94\xd0\xbc";
    WireWriter w;
    w.text(name, 9); // "Jürgen " is 8 bytes; the Omega would pass 9
    EXPECT_EQ(std::string((const char *)w.bytes, (size_t)w.length), "J\xc3\xbcrgen ");
    struct Case {
        const char *why;
        std::string bytes;
        int max;
        std::string text;
    } cases[] = {
        {"whole", name, 64, name},
        {"cut inside the Omega", name, 9, "J\xc3\xbcrgen "},
        {"a Latin-1 byte", "J\xfcrgen", 64, "J\xef\xbf\xbdrgen"},
        {"a cut sequence at the end", std::string("ab\xd0", 3), 64, "ab\xef\xbf\xbd"},
        {"up to a zero byte", std::string("\xd0\x94\0xyz", 6), 64, "\xd0\x94"},
        {"replaced, then kept to the limit", "\xff\xff\xff", 4, "\xef\xbf\xbd"},
    };
    for (const Case &c : cases) {
        std::string got = wire_text((const uint8_t *)c.bytes.data(), (int)c.bytes.size(), 0, c.max);
        EXPECT_EQ(got, c.text) << c.why;
        EXPECT_LE(got.size(), (size_t)c.max) << c.why;
    }
}

TEST_F(NetRaceTest, JoinsRacesAndIsRelayed)
{
    ASSERT_TRUE(run_until([&] { return client.state == NET_RACING; }, 20)) << client.state;
    EXPECT_EQ(client.client_id, 0u);
    EXPECT_EQ(track.folder, "quarry");
    EXPECT_TRUE(has_start_slot(sim.network));
    EXPECT_EQ(sim.race.slots[0].kind, KIND_LOCAL);
    // The first time datagram set the local tick to the server's clock.
    EXPECT_NEAR(sim.race.tick, server.tick, 8);
    ASSERT_TRUE(run_until([&] { return server.clients[0].has_snapshot; }, 2));
    EXPECT_EQ(server.clients[0].description.name, "Tester");
    run_until([] { return false; }, 1);
    EXPECT_GT(client.ping, 0);
    EXPECT_LT(client.ping, 16);
}

// A name and a chat line in three alphabets reach the server and come back
// in the chat byte for byte.
TEST_F(NetRaceTest, ANameInAnyAlphabetAndItsChatCrossTheWireWhole)
{
    const std::string name = "J\u00fcrgen \u03a9\u03bc\u03ad\u03b3\u03b1 \u0414\u043c\u0438\u0442\u0440\u0438\u0439";
    client.player_name = name;
    ASSERT_TRUE(run_until([&] { return client.state == NET_RACING; }, 20));
    ASSERT_TRUE(run_until([&] { return server.clients[0].has_snapshot; }, 2));
    EXPECT_EQ(server.clients[0].description.name, name);
    message_log_clear();
    net_chat(&client, name, now);
    const std::string heard = name + ": " + name;
    EXPECT_TRUE(run_until([&] { return newest_message() == heard; }, 3)) << newest_message();
}

TEST_F(NetRaceTest, ServerDropsWhatIsNotItsClients)
{
    ASSERT_TRUE(run_until([&] { return client.state == NET_RACING; }, 20));
    uint64_t dropped = server.datagrams_dropped;
    NetAddress stranger;
    net_resolve(&stranger, "127.0.0.9:4444", 0);
    // Slot 0's state and leave from another address, with and without its key.
    for (uint32_t key : {0u, server.clients[0].key}) {
        WireWriter w;
        w.u8(NET_STATE), w.u32(0), w.u32(key), w.u32(server.race_id), w.u32(0), w.u32(1 << 30);
        w.raw(std::string(39, 'x').data(), 39);
        server_handle(&server, w.bytes, w.length, stranger, now);
        WireWriter bye;
        bye.u8(NET_LEAVE), bye.u32(0), bye.u32(key);
        server_handle(&server, bye.bytes, bye.length, stranger, now);
    }
    const uint8_t truncated[] = {NET_RELIABLE, 0, 0}, unknown[] = {200, 1, 2, 3};
    server_handle(&server, truncated, sizeof truncated, stranger, now);
    server_handle(&server, unknown, sizeof unknown, stranger, now);
    EXPECT_EQ(server.datagrams_dropped, dropped + 6);
    EXPECT_TRUE(server.clients[0].used);
    EXPECT_LT(server.clients[0].snapshot_tick, 1 << 30);
    EXPECT_TRUE(run_until([&] { return false; }, 1) || client.state == NET_RACING);
    EXPECT_EQ(client.state, NET_RACING);
}

TEST_F(NetRaceTest, ClientIgnoresWhatDoesNotFit)
{
    ASSERT_TRUE(run_until([&] { return client.state == NET_RACING; }, 20));
    int tick = sim.race.tick;
    // A state datagram whose count passes its length.
    WireWriter w;
    w.u8(NET_STATE), w.u32(client.race_id), w.u32(tick + 10), w.u32(0), w.u32(1000000);
    net_handle(&client, &sim, tracks, w.bytes, w.length, now);
    EXPECT_EQ(newest_message(), std::string("State packet too small"));
    // A record for the player's own slot is not taken.
    WireWriter own;
    own.u8(NET_STATE), own.u32(client.race_id), own.u32(tick + 10), own.u32(0), own.u32(1);
    own.u32(0), own.u32((uint32_t)tick + 5);
    own.raw(std::string(39, '\0').data(), 39);
    net_handle(&client, &sim, tracks, own.bytes, own.length, now);
    EXPECT_EQ(sim.network.last_received[0], -1);
    // A reliable text repeated with the same sequence is shown once.
    message_log_clear();
    WireWriter text;
    text.u8(NET_RELIABLE), text.u32(client.next_in_sequence), text.u8(RELIABLE_TEXT), text.text("hello there", 64);
    net_handle(&client, &sim, tracks, text.bytes, text.length, now);
    net_handle(&client, &sim, tracks, text.bytes, text.length, now);
    EXPECT_EQ(newest_message(), std::string("hello there"));
    EXPECT_NE(newest_message(1), "hello there");
    // A welcome for a slot outside the race is not taken.
    NetClient fresh;
    const uint8_t welcome[13] = {NET_WELCOME, 77, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0};
    net_handle(&fresh, &sim, tracks, welcome, sizeof welcome, now);
    EXPECT_EQ(fresh.state, NET_CONTACTING);
    EXPECT_EQ(fresh.client_id, 40u);
}

// A rider that crashed past the line, went back for a gate it had missed
// and took the lap line again finishes with that second crossing: the
// server counts the line again though the rider had passed it before.
TEST_F(NetRaceTest, ALapLineTakenAgainFinishes)
{
    ASSERT_TRUE(run_until([&] { return client.state == NET_RACING; }, 20));
    ServerClient &c = server.clients[0];
    const ServerTrack &t = current_track(server);
    int line = t.first_lap_count - 1; // the end of lap 1
    ASSERT_EQ(lap_line(t, line), 1);
    c.gates = line + 1; // crossed once, before the leader finished
    server.leader_finish_tick = 5000;
    auto crossing = [&](int position, int tick) {
        WireWriter w;
        w.u8(NET_RELIABLE), w.u32(0), w.u32(c.key), w.u32(c.next_in_sequence), w.u8(RELIABLE_CROSSINGS);
        w.u32(server.race_id), w.u32((uint32_t)position), w.u32((uint32_t)tick);
        server_handle(&server, w.bytes, w.length, c.address, now);
    };
    crossing(line - 1, 5100); // the missed gate: behind, not a line, changes nothing
    EXPECT_EQ(c.gates, line + 1);
    EXPECT_FALSE(c.finished);
    crossing(line, 5200);
    EXPECT_TRUE(c.finished);
    EXPECT_EQ(c.gates, line + 1);
}

// The record lap's demo is fetched as a transfer; the old ask for it in
// reliable pieces, which no released client sent, is not answered.
TEST_F(NetRaceTest, TheOldGhostAskIsNotAnswered)
{
    ASSERT_TRUE(run_until([&] { return client.state == NET_RACING; }, 20));
    ServerClient &c = server.clients[0];
    uint32_t before = c.next_out_sequence;
    WireWriter w;
    w.u8(NET_RELIABLE), w.u32(0), w.u32(c.key), w.u32(c.next_in_sequence), w.u8(31);
    w.u8(6), w.text("quarry", 64), w.u32(0);
    server_handle(&server, w.bytes, w.length, c.address, now);
    EXPECT_EQ(c.next_out_sequence, before) << "nothing queued for it";
}

// The password's proof by shares: it checks only with the same password
// on the same connection, is new each time, and a share of small order
// gives no proof.
TEST(Pake, AProofChecksOnlyWithThePasswordOnItsConnection)
{
    PakeSide client, server;
    ASSERT_TRUE(pake_start(&client, "right", 1234, 77, false));
    ASSERT_TRUE(pake_start(&server, "right", 1234, 77, true));
    uint8_t proof[PAKE_PROOF_BYTES], back[PAKE_PROOF_BYTES];
    ASSERT_TRUE(pake_proof(client, server.share, false, proof));
    EXPECT_TRUE(pake_check(server, client.share, false, proof));
    ASSERT_TRUE(pake_proof(server, client.share, true, back));
    EXPECT_TRUE(pake_check(client, server.share, true, back));
    EXPECT_FALSE(pake_check(server, client.share, true, proof)) << "a client's proof is no server's";
    const struct {
        const char *password;
        uint32_t key;
    } others[] = {{"Right", 1234}, {"right", 1235}, {"", 1234}};
    for (const auto &o : others) {
        PakeSide wrong;
        ASSERT_TRUE(pake_start(&wrong, o.password, o.key, 77, false));
        uint8_t guess[PAKE_PROOF_BYTES];
        ASSERT_TRUE(pake_proof(wrong, server.share, false, guess));
        EXPECT_FALSE(pake_check(server, wrong.share, false, guess)) << o.password << " " << o.key;
    }
    PakeSide again;
    ASSERT_TRUE(pake_start(&again, "right", 1234, 77, false));
    EXPECT_NE(memcmp(again.share, client.share, PAKE_SHARE_BYTES), 0) << "a fresh secret each time";
    EXPECT_EQ(memcmp(again.point, client.point, 32), 0);
    const uint8_t zero[PAKE_SHARE_BYTES] = {};
    EXPECT_FALSE(pake_proof(client, zero, false, proof));
}

// A client with the password joins a server that asks it; and a server
// that merely asks (a hostile one, welcoming with a share of its own) gets
// nothing a guess could be tested against offline: the older proof of the
// password is never sent.
TEST_F(NetRaceTest, ThePasswordIsProvenAndNothingIsLeftToCrack)
{
    server.config.password = "right";
    client.password = "right";
    ASSERT_TRUE(run_until([&] { return client.state == NET_RACING; }, 20)) << newest_message();
    EXPECT_EQ(server.clients[client.client_id].proven, 1);
    net_leave(&client, &sim);

    int hostile = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    ASSERT_GE(hostile, 0);
    sockaddr_in at = {};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(0x7f000001);
    socklen_t size = sizeof at;
    ASSERT_EQ(bind(hostile, (sockaddr *)&at, sizeof at), 0);
    ASSERT_EQ(getsockname(hostile, (sockaddr *)&at, &size), 0);
    NetClient victim;
    victim.server = "127.0.0.1:" + std::to_string(ntohs(at.sin_port));
    victim.password = "right";
    victim.player_name = "Victim";
    uint8_t in[2048];
    sockaddr_in from = {};
    bool welcomed = false, proof_seen = false, info_seen = false;
    for (int n = 0; n < 2000 && !(proof_seen && info_seen); ++n) {
        now += 1.0 / 128;
        net_poll(&victim, &sim, tracks, now);
        socklen_t from_size = sizeof from;
        ssize_t got;
        while ((got = recvfrom(hostile, in, sizeof in, 0, (sockaddr *)&from, &from_size)) > 0) {
            if (in[0] == NET_HELLO && !welcomed) {
                PakeSide mine; // a share without the password
                ASSERT_TRUE(pake_start(&mine, "a guess", 4321, wire_u32(in, 5), true));
                WireWriter w;
                w.u8(NET_WELCOME), w.u32(0), w.u32(4321), w.u32(NET_PROTOCOL_VERSION);
                w.raw(mine.share, PAKE_SHARE_BYTES);
                sendto(hostile, w.bytes, (size_t)w.length, 0, (sockaddr *)&from, from_size);
                welcomed = true;
            } else if (in[0] == NET_PASSWORD) {
                EXPECT_EQ(got, 9 + PAKE_SHARE_BYTES + PAKE_PROOF_BYTES);
                proof_seen = true;
            } else if (in[0] == NET_CLIENT_INFO) {
                EXPECT_EQ(wire_u32(in, 9), 0u) << "the older proof went to a server that showed nothing";
                info_seen = true;
            }
        }
    }
    EXPECT_TRUE(proof_seen);
    EXPECT_TRUE(info_seen);
    net_leave(&victim, &sim);
    close(hostile);
}

TEST_F(NetRaceTest, WrongPasswordIsRefused)
{
    server.config.password = "right";
    client.password = "wrong";
    message_log_clear();
    run_until([&] { return !net_connected(client) && client.server.empty(); }, 5);
    EXPECT_FALSE(net_connected(client));
    EXPECT_EQ(server_clients(server), 0);
    bool told = false;
    for (int age = 0; age < 5; ++age)
        told |= newest_message(age) == "Wrong password";
    EXPECT_TRUE(told);
    EXPECT_EQ(newest_message(), std::string("Disconnected"));
}

// The admin: a wrong password refused (and in no log), the right one
// gives the commands; each acts on the running race. A second player,
// spoken for by hand from its own socket, is kicked, then banned by host.
TEST_F(NetRaceTest, AdminCommandsActOnTheRunningRace)
{
    char ban_file[] = "/tmp/rutvale-bans-XXXXXX";
    int fd = mkstemp(ban_file);
    ASSERT_GE(fd, 0);
    close(fd);
    server.config.admin_password = "hunter2";
    server.config.ban_file = ban_file;
    server.config.tracks = {"quarry"};
    ASSERT_TRUE(run_until([&] { return client.state == NET_RACING; }, 20));
    auto say = [&](const std::string &line, const std::string &answer) {
        message_log_clear();
        net_chat(&client, line, now);
        bool heard = run_until([&] { return newest_message().find(answer) != std::string::npos; }, 3);
        EXPECT_TRUE(heard) << line << ": " << newest_message();
    };

    server_log_quiet = false;
    testing::internal::CaptureStdout();
    say("/laps 9", "Server commands are for the admin");
    say("/admin hunter3", "Wrong admin password");
    std::string log = testing::internal::GetCapturedStdout();
    server_log_quiet = true;
    EXPECT_NE(log.find("slot 0 (Tester, 127.0.0.1): wrong admin password"), std::string::npos) << log;
    EXPECT_EQ(log.find("hunter"), std::string::npos) << log;
    EXPECT_EQ(server.config.laps, 3);

    say("/admin hunter2", "You are the admin");
    say("/laps 7", "7 laps");
    EXPECT_EQ(server.config.laps, 7);
    say("/minutes 4", "4 minutes");
    EXPECT_EQ(server.config.minutes, 4);
    say("/minutes 0", "minutes needs a number");
    uint32_t race = server.race_id;
    say("/restart", "Race restarted: quarry");
    EXPECT_EQ(server.race_id, race + 1);
    EXPECT_TRUE(run_until([&] { return client.race_id == race + 1 && client.state == NET_RACING; }, 20));
    say("/next", "Next track: quarry"); // a rotation of one track
    EXPECT_EQ(server.race_id, race + 2);

    // A second player from another port of this host.
    int other = net_socket();
    ASSERT_GE(other, 0);
    NetAddress to;
    ASSERT_TRUE(net_resolve(&to, ("127.0.0.1:" + std::to_string(server.config.port)).c_str(), 0));
    auto hello = [&] {
        const uint8_t bytes[13] = {NET_HELLO};
        net_send(other, bytes, sizeof bytes, to);
        run_until([] { return false; }, 0.1);
    };
    // Whether the second player's socket was told a text and sent off.
    auto sent_off = [&](const std::string &text) {
        bool told = false, bye = false;
        uint8_t buffer[NET_MAX_DATAGRAM];
        NetAddress from;
        for (int n; (n = net_recv(other, buffer, sizeof buffer, &from)) > 0;) {
            told |= buffer[0] == NET_TEXT && wire_text(buffer, n, 1, 200).find(text) != std::string::npos;
            bye |= buffer[0] == NET_DISCONNECTED;
        }
        return told && bye;
    };
    hello();
    ASSERT_TRUE(server.clients[1].used);
    say("/kick 1", "Kicked #");
    EXPECT_FALSE(server.clients[1].used);
    EXPECT_TRUE(sent_off("Kicked by the server's admin"));
    hello();
    ASSERT_TRUE(server.clients[1].used);                                                // a kick is not a ban
    EXPECT_EQ(server_admin_command(&server, "ban 1", -1, now), "Banned # (127.0.0.1)"); // the console
    EXPECT_FALSE(server.clients[1].used);
    EXPECT_TRUE(sent_off("Banned from this server"));
    hello();
    EXPECT_FALSE(server.clients[1].used);
    EXPECT_TRUE(sent_off("Banned from this server"));
    EXPECT_TRUE(server.clients[0].used); // already in: a ban acts on arrivals
    net_close(other);

    // The ban file holds the host, and a server started on it reads it.
    Server again;
    ServerConfig config = server.config;
    config.port = 0;
    std::string error;
    ASSERT_TRUE(server_open(&again, config, &error)) << error;
    ASSERT_EQ(again.bans.size(), 1u);
    char host[NET_ADDRESS_TEXT];
    net_host_text(again.bans[0], host, sizeof host);
    EXPECT_STREQ(host, "127.0.0.1");
    unlink(ban_file);
    say("/bogus", "Unknown command 'bogus'");
    // A "/" line travels as a command, which a server without commands
    // passes over, never as chat it would relay to every rider.
    net_chat(&client, "/admin hunter2", now);
    EXPECT_EQ(client.out.back().bytes[13], RELIABLE_COMMAND);
    net_chat(&client, "good race", now);
    EXPECT_EQ(client.out.back().bytes[13], RELIABLE_TEXT);
}

// Wrong admin passwords count by network across reconnects: a player who
// comes back, even from the next privacy address of its IPv6 /64, meets
// the same count; another network does not. A ban holds the whole /64.
TEST(AdminTries, CountByNetworkAcrossReconnects)
{
    server_log_quiet = true;
    Server server;
    server.config.admin_password = "hunter2";
    auto address = [](const char *text) {
        NetAddress a;
        EXPECT_TRUE(net_resolve(&a, text, 19800));
        return a;
    };
    auto join = [&](const char *from) {
        server.clients[0] = ServerClient();
        server.clients[0].used = true;
        server.clients[0].address = address(from);
    };
    auto answer = [&](const std::string &line) {
        server_chat_command(&server, 0, line, 100);
        const ServerReliable &r = server.clients[0].out.back();
        return std::string(r.bytes.begin(), r.bytes.end());
    };
    for (int k = 0; k < 5; ++k) {
        join("[2001:db8:1:2::10]:5000"); // a reconnect each time
        EXPECT_NE(answer("/admin guess" + std::to_string(k)).find("Wrong admin password"), std::string::npos);
    }
    join("[2001:db8:1:2:aaaa::77]:6000"); // the same /64, a new address
    EXPECT_NE(answer("/admin hunter2").find("Too many wrong admin passwords"), std::string::npos);
    EXPECT_FALSE(server.clients[0].admin);
    join("[2001:db8:1:3::10]:5000"); // the next /64
    EXPECT_NE(answer("/admin hunter2").find("You are the admin"), std::string::npos);
    EXPECT_TRUE(server.clients[0].admin);

    server.bans = {address("[2001:db8:1:2::10]:0")};
    EXPECT_TRUE(server_banned(server, address("[2001:db8:1:2:ffff::1]:1")));
    EXPECT_FALSE(server_banned(server, address("[2001:db8:1:3::10]:1")));
    server.bans = {address("10.1.2.3:0")};
    EXPECT_TRUE(server_banned(server, address("10.1.2.3:999")));
    EXPECT_FALSE(server_banned(server, address("10.1.2.4:999")));
    server_log_quiet = false;
}

TEST(BanList, ReadsAddressesAndSkipsTheRest)
{
    std::vector<NetAddress> bans =
        ban_list_parse("# banned\n10.0.0.7\n  2001:db8::2  # a comment\nnot-an-address\n300.1.1.1\n\n::ffff:1.2.3.4");
    ASSERT_EQ(bans.size(), 3u);
    EXPECT_EQ(bans[0].family, NET_IPV4);
    EXPECT_EQ(bans[1].family, NET_IPV6);
    EXPECT_EQ(bans[0].address[3], 7);
    EXPECT_EQ(bans[2].family, NET_IPV4); // the IPv4 host, as its datagrams arrive
    EXPECT_EQ(bans[2].address[0], 1);
}

// The server's record lap reaches a client in pieces and is saved whole;
// a download cut off halfway leaves no file and no bytes behind.
TEST_F(NetRaceTest, RecordLapIsDownloadedWholeOrNotAtAll)
{
    RiderOutfit outfit;
    outfit.bike = "crf250(2009)";
    outfit.number = "11";
    std::vector<uint8_t> snapshots(3000 * SNAPSHOT_BYTES);
    for (size_t i = 0; i < snapshots.size(); ++i)
        snapshots[i] = (uint8_t)(i * 7);
    std::string demo = lap_ghost_demo("quarry", outfit, snapshots);
    ASSERT_GT(demo.size(), (size_t)TRANSFER_PIECE_BYTES * TRANSFER_WINDOW * 3);
    server.records[0].laps.push_back({8000, "Alpha", "crf250(2009)", "2026-12-12"});
    server.record_demos[0] = demo;
    ASSERT_TRUE(run_until([&] { return client.state == NET_RACING && client.records_known; }, 20));
    ASSERT_EQ(client.records.laps.size(), 1u);
    EXPECT_EQ(client.records.laps[0].name, "Alpha");
    std::string saved = home.path + "/Rutvale/quarry/serverlap.rvdemo";

    net_fetch_record_lap(&client, now);
    ASSERT_TRUE(run_until([&] { return client.ghost.pieces_in > 20; }, 10));
    ASSERT_LT(client.ghost.pieces_in, client.ghost.have.size());
    net_leave(&client, &sim);
    EXPECT_FALSE(path_exists(saved));
    EXPECT_TRUE(client.ghost.bytes.empty());

    // A third of what comes is lost: the missing pieces are asked for
    // again and the lap still arrives whole, while chat goes on beside it.
    client.server = "127.0.0.1:" + std::to_string(server.config.port);
    ASSERT_TRUE(run_until([&] { return client.state == NET_RACING && client.records_known; }, 20));
    client.fake_loss = 33;
    net_fetch_record_lap(&client, now);
    run_until([&] { return client.ghost.pieces_in > 10; }, 10);
    server.clients[0].out.clear();
    net_chat(&client, "hello while downloading", now);
    ASSERT_TRUE(run_until([&] { return client.out.empty(); }, 5)) << "the chat line waited behind the download";
    ASSERT_TRUE(run_until([&] { return !client.ghost_saved.empty(); }, 30));
    EXPECT_EQ(read_file(saved), demo);
    client.fake_loss = 0;

    // A track name from the server that is no plain name never becomes a
    // path under the home folder.
    for (const char *name : {"a/b", "..", ".hidden", "@x"}) {
        client.records.track = name;
        client.ghost_saved.clear();
        net_fetch_record_lap(&client, now);
        EXPECT_FALSE(client.ghost.active) << name;
    }
    EXPECT_FALSE(path_exists(home.path + "/Rutvale/a"));
}

TEST(LapRecords, KeepTheTenBestAndReadBackFromFileAndWire)
{
    LapRecords r;
    r.track = "quarry";
    for (int t : {900, 700, 1100, 800, 1000, 1200, 600, 1300, 1400, 1500})
        EXPECT_GE(lap_records_insert(&r, {t, "R" + std::to_string(t), "crf250(2009)", "2026-12-12"}), 0);
    EXPECT_EQ(lap_records_insert(&r, {1600, "Slow", "b", "d"}), -1); // an eleventh, slower than all
    EXPECT_EQ(lap_records_insert(&r, {500, "Fast|est\n", "b", "d"}), 0);
    ASSERT_EQ(r.laps.size(), (size_t)LAP_RECORDS_KEPT);
    EXPECT_EQ(r.laps.back().ticks, 1400);
    EXPECT_EQ(r.laps[0].name, "Fast est "); // no separators kept
    std::string omegas;
    for (int i = 0; i < 40; ++i)
        omegas += "\xce\xa9"; // the 64-byte cut falls between two bytes of one
    LapRecords cut;
    lap_records_insert(&cut, {500, "x" + omegas, "b", "d"});
    EXPECT_EQ(cut.laps[0].name.size(), 63u) << "cut by whole characters";
    EXPECT_TRUE(utf8_valid(cut.laps[0].name));

    LapRecords file;
    ASSERT_TRUE(lap_records_parse(lap_records_text(r) + "junk line\n-5|x|y|z\n", &file));
    EXPECT_EQ(file.laps, r.laps);
    EXPECT_FALSE(lap_records_parse("not a table\n", &file));

    WireWriter w;
    lap_records_write(r, &w);
    LapRecords wire;
    ASSERT_TRUE(lap_records_read(w.bytes, w.length, 0, &wire));
    EXPECT_EQ(wire.track, "quarry");
    EXPECT_EQ(wire.laps, r.laps);
    for (int cut = 0; cut < w.length; cut += 7)
        EXPECT_FALSE(lap_records_read(w.bytes, cut, 0, &wire)) << cut;

    RiderOutfit outfit;
    outfit.bike = "crf250(2009)";
    std::string demo = lap_ghost_demo("quarry", outfit, std::vector<uint8_t>(10 * SNAPSHOT_BYTES, 1));
    std::vector<uint8_t> bytes(demo.begin(), demo.end());
    EXPECT_TRUE(ghost_demo_valid(bytes, "quarry"));
    EXPECT_FALSE(ghost_demo_valid(bytes, "rabbithill"));
    bytes.pop_back(); // a tick cut short
    EXPECT_FALSE(ghost_demo_valid(bytes, "quarry"));
}

} // namespace
