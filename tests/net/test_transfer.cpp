// Transfers on their own flow, tracks that travel with the race, and lap
// records the server saw ridden.
#include "files/digest.h"
#include "files/file_index.h"
#include "files/game_file.h"
#include "net/client_local.h"
#include "net/net_fixture.h"
#include "net/server_local.h"
#include "net/track_travel.h"
#include "net/transfer.h"
#include "track/track.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cmath>
#include <filesystem>
#include <set>
#include <unistd.h>

namespace
{

// Serves a whole to a transfer the way the server does, losing the
// pieces `lose` picks; the asks made, piece by piece.
struct FakeServer {
    std::string whole;
    uint8_t digest[20] = {};
    std::function<bool(uint32_t piece, int round)> lose = [](uint32_t, int) { return false; };
    std::vector<uint32_t> asked;

    void set(const std::string &bytes)
    {
        whole = bytes;
        digest_bytes(whole.data(), whole.size(), digest);
    }
    int serve(Transfer *t, double now, int round)
    {
        uint32_t first;
        int count, result = TRANSFER_PASSED;
        if (!transfer_ask_due(t, now, &first, &count))
            return result;
        WireWriter ask;
        transfer_write_ask(&ask, 0, 0, t->what, t->name, first, count);
        TransferAsk read;
        EXPECT_TRUE(transfer_read_ask(ask.bytes, ask.length, &read));
        for (uint32_t p = read.first; p < read.first + (uint32_t)read.count; ++p) {
            if (p >= transfer_pieces((uint32_t)whole.size()) && !whole.empty())
                break;
            asked.push_back(p);
            if (lose(p, round))
                continue;
            WireWriter piece;
            transfer_write_piece(&piece, read.what, read.name, whole, digest, p);
            int r = transfer_take(t, piece.bytes, piece.length, now);
            if (r != TRANSFER_PASSED && r != TRANSFER_ADDED)
                return r;
            if (whole.empty())
                break;
        }
        return result;
    }
};

std::string bytes_of(size_t n, int seed)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = (char)(i * 31 + seed * 7 + i / 977);
    return s;
}

} // namespace

TEST(Transfer, LostPiecesAreAskedAgainUntilTheWholeIsIn)
{
    struct Case {
        const char *what;
        size_t size;
        std::function<bool(uint32_t, int)> lose;
    } cases[] = {
        {"nothing lost", 100 * 1024 + 17, [](uint32_t, int) { return false; }},
        {"every third piece once", 100 * 1024, [](uint32_t p, int round) { return p % 3 == 0 && round < 40; }},
        {"the last piece four times", 5000, [](uint32_t p, int round) { return p == 4 && round < 80; }},
        {"a single byte", 1, [](uint32_t, int) { return false; }},
    };
    for (const Case &c : cases) {
        FakeServer server;
        server.set(bytes_of(c.size, 1));
        server.lose = c.lose;
        Transfer t;
        transfer_begin(&t, TRANSFER_RECORD_LAP, "quarry", 0);
        int result = TRANSFER_PASSED, round = 0;
        double now = 0;
        for (; round < 4000 && result != TRANSFER_DONE; ++round, now += 1.0 / 128)
            result = server.serve(&t, now, round);
        ASSERT_EQ(result, TRANSFER_DONE) << c.what;
        EXPECT_EQ(std::string(t.bytes.begin(), t.bytes.end()), server.whole) << c.what;
        // Asks stay within what is missing: no piece is asked for more than
        // a few times over its losses.
        std::map<uint32_t, int> times;
        for (uint32_t p : server.asked)
            ++times[p];
        for (auto &[piece, n] : times)
            EXPECT_LE(n, 12) << c.what << ": piece " << piece;
        EXPECT_FALSE(transfer_timed_out(t, now)) << c.what;
    }
}

TEST(Transfer, AWholeThatChangesStartsAgainAndABadOneIsRefused)
{
    FakeServer server;
    server.set(bytes_of(40 * 1024, 1));
    Transfer t;
    transfer_begin(&t, TRANSFER_TRACK, "quarry", 0);
    server.serve(&t, 0, 0); // the first window
    ASSERT_GT(t.pieces_in, 0u);
    server.set(bytes_of(50 * 1024, 2)); // a new record lap on the server meanwhile
    int result = TRANSFER_PASSED;
    double now = 0;
    for (int round = 1; round < 400 && result != TRANSFER_DONE; ++round)
        result = server.serve(&t, now += 0.3, round);
    ASSERT_EQ(result, TRANSFER_DONE);
    EXPECT_EQ(std::string(t.bytes.begin(), t.bytes.end()), server.whole);

    // Pieces whose whole does not have the digest they carry.
    transfer_begin(&t, TRANSFER_TRACK, "quarry", 0);
    server.whole = bytes_of(3000, 3); // digest left as before
    result = TRANSFER_PASSED;
    for (int round = 0; round < 100 && result == TRANSFER_PASSED; ++round)
        result = server.serve(&t, now += 0.3, round);
    EXPECT_EQ(result, TRANSFER_BROKEN);

    // None on the server; a size past the limit; silence times out.
    server.set("");
    transfer_begin(&t, TRANSFER_TRACK, "quarry", now);
    EXPECT_EQ(server.serve(&t, now, 0), TRANSFER_NONE);
    WireWriter huge;
    transfer_begin(&t, TRANSFER_TRACK, "quarry", now);
    transfer_write_piece(&huge, TRANSFER_TRACK, "quarry", "x", server.digest, 0);
    huge.bytes[2] = huge.bytes[3] = huge.bytes[4] = 0xff, huge.bytes[5] = 0x7f;
    EXPECT_EQ(transfer_take(&t, huge.bytes, huge.length, now), TRANSFER_BROKEN);
    EXPECT_TRUE(transfer_timed_out(t, now + TRANSFER_TIMEOUT + 1));
    // Another name's pieces pass by.
    server.set("abc");
    WireWriter other;
    transfer_write_piece(&other, TRANSFER_TRACK, "dunes", server.whole, server.digest, 0);
    EXPECT_EQ(transfer_take(&t, other.bytes, other.length, now), TRANSFER_PASSED);
}

TEST(TrackTravel, SourcesReadBackAndArchivesUnpackOnlyWhole)
{
    TrackSource source;
    for (int i = 0; i < 20; ++i)
        source.digest[i] = (uint8_t)(i * 13);
    source.generated = true;
    source.mark.version = TRACKGEN_VERSION;
    source.mark.seed = 4000000000u;
    source.mark.style = "quarry";
    source.mark.design = 2;
    source.mark.name = "Big \"Q\" 4";
    TrackSource back;
    ASSERT_TRUE(track_source_parse(track_source_text(source), &back));
    EXPECT_TRUE(back.generated);
    EXPECT_EQ(back.mark.seed, source.mark.seed);
    EXPECT_EQ(back.mark.style, "quarry");
    EXPECT_EQ(back.mark.design, 2);
    EXPECT_EQ(back.mark.name, source.mark.name);
    EXPECT_EQ(memcmp(back.digest, source.digest, 20), 0);
    source.generated = false;
    ASSERT_TRUE(track_source_parse(track_source_text(source), &back));
    EXPECT_FALSE(back.generated);
    for (const char *bad : {"", "RVSRC1\n", "RVSRC1\nxyz\n", "RVSRC2\n0000000000000000000000000000000000000000\n"})
        EXPECT_FALSE(track_source_parse(bad, &back)) << bad;

    TrackgenMark mark;
    ASSERT_TRUE(trackgen_mark_parse(trackgen_mark_text(source.mark), &mark));
    EXPECT_EQ(mark.name, source.mark.name);
    EXPECT_EQ(mark.design, 2);
    ASSERT_TRUE(trackgen_mark_parse("Made by rutvale-trackgen from seed 3, style hill, named \"Old\".\n", &mark));
    EXPECT_EQ(mark.version, 0) << "a mark of before versions tells no design";
    EXPECT_FALSE(trackgen_mark_parse("Made by hand", &mark));
    // The folder the generator makes of a name, which a client checks
    // against the server's before making a track among the player's own.
    for (auto [name, folder] : std::vector<std::pair<std::string, std::string>>{
             {"Travel Seven", "travel-seven"}, {"  Big \"Q\" 4!", "big-q-4"}, {"../demos", "demos"}, {"!!!", ""}})
        EXPECT_EQ(trackgen_folder_of(name), folder) << name;
}

class TrackDownloadTest : public NetRaceTest
{
};

TEST_F(TrackDownloadTest, ArchivesHoldOnlyPlainNamesAndLandWhole)
{
    std::string downloads = home.path + "/Rutvale/downloads";
    std::string error;
    struct Case {
        const char *what;
        std::string bytes;
    } bad[] = {
        {"a path out of the folder", archive_bytes({{"terrain.hf", "x"}, {"../evil", "y"}})},
        {"an absolute path", archive_bytes({{"terrain.hf", "x"}, {"/tmp/evil", "y"}})},
        {"a hidden file", archive_bytes({{"terrain.hf", "x"}, {".profile", "y"}})},
        {"no ground", archive_bytes({{"desc", "x"}})},
        {"a member past the end", archive_bytes({{"terrain.hf", "x"}}).substr(0, 10)},
        {"nothing", ""},
    };
    for (const Case &c : bad) {
        std::vector<uint8_t> bytes(c.bytes.begin(), c.bytes.end());
        EXPECT_FALSE(track_bundle_unpack(bytes, "mytrack", &error)) << c.what;
    }
    EXPECT_FALSE(path_exists(downloads + "/mytrack"));
    EXPECT_FALSE(path_exists(home.path + "/Rutvale/evil"));
    std::vector<uint8_t> good;
    std::string archive = archive_bytes({{"terrain.hf", "ground"}, {"lines/expert.lines", "line"}});
    good.assign(archive.begin(), archive.end());
    EXPECT_FALSE(track_bundle_unpack(good, "../up", &error));
    ASSERT_TRUE(track_bundle_unpack(good, "mytrack", &error)) << error;
    EXPECT_EQ(read_file(downloads + "/mytrack/terrain.hf"), "ground");
    EXPECT_EQ(read_file(downloads + "/mytrack/lines/expert.lines"), "line");
    // Nothing of the scratch work stays beside it.
    int entries = 0;
    for (auto &e : std::filesystem::directory_iterator(downloads))
        entries += e.path().filename().string()[0] == '.';
    EXPECT_EQ(entries, 0);
}

// Whether the player has the server's track is told from the files alone,
// without loading it: the same digest a load gives, for every track.
TEST_F(TrackDownloadTest, TheFilesGiveTheDigestOfTheLoadedTrack)
{
    TrackList list = build_track_list(false);
    ASSERT_GE(list.folders.size(), 4u);
    for (const std::string &folder : list.folders) {
        Track loaded;
        ASSERT_TRUE(load_track(&loaded, folder, ""));
        uint8_t digest[20];
        ASSERT_TRUE(track_digest(folder, digest));
        EXPECT_EQ(digest_hex(digest), digest_hex(loaded.digest)) << folder;
        unload_track(&loaded);
    }
    uint8_t digest[20];
    EXPECT_FALSE(track_digest("no-such-track", digest));
}

// The server races an edited track the player does not have: it is
// downloaded into the home's downloads, listed there, and raced.
TEST_F(TrackDownloadTest, ATrackThePlayerLacksIsDownloadedAndRaced)
{
    // The server's track: quarry with one statue fewer, as an editor
    // would leave it, in a folder the player will not have.
    std::string edited = home.path + "/Rutvale/edited";
    for (const char *const *n = gf_list_names(); *n; ++n) {
        std::string name = *n;
        if (name.compare(0, 7, "quarry/") != 0 || name == "quarry/statues")
            continue;
        GameFile *f = gf_open(("@" + name).c_str(), "rb");
        ASSERT_TRUE(f) << name;
        std::string bytes;
        char block[8192];
        size_t got;
        while ((got = gf_read(f, block, sizeof block)) > 0)
            bytes.append(block, got);
        gf_close(f);
        write_file(edited + "/" + name.substr(7), bytes);
    }
    write_file(edited + "/desc", "Edited Quarry\n");
    file_index_reset();
    server_close(&server);
    server = Server();
    ServerConfig config = server.config;
    config.port = 21000 + getpid() % 20000;
    config.tracks = {"edited"};
    config.gate_delay = 8;
    std::string error;
    ASSERT_TRUE(server_open(&server, config, &error)) << error;
    // Sent from memory: the player's side has no such folder.
    ServerWhole &bundle = server.tracks[0].bundle;
    ASSERT_TRUE(track_bundle_make("edited", &bundle.bytes));
    bundle.made = true;
    digest_bytes(bundle.bytes.data(), bundle.bytes.size(), bundle.digest);
    std::filesystem::remove_all(edited);
    file_index_reset();

    client.fake_loss = 20; // pieces are lost on the way, and asked for again
    ASSERT_TRUE(run_until([&] { return client.state == NET_RACING; }, 60)) << newest_message();
    EXPECT_EQ(track.folder, "downloads/edited");
    EXPECT_EQ(memcmp(track.digest, server.tracks[0].digest, 20), 0);
    EXPECT_TRUE(path_exists(home.path + "/Rutvale/downloads/edited/terrain.hf"));
    EXPECT_FALSE(path_exists(edited));
    TrackList list = build_track_list(false);
    auto at = std::find(list.folders.begin(), list.folders.end(), "downloads/edited");
    ASSERT_NE(at, list.folders.end());
    EXPECT_EQ(list.names[(size_t)(at - list.folders.begin())], "Edited Quarry (downloaded)");
}

// Laps the server may stand behind: it follows each rider round the gates
// in the snapshots it relays, on its own clock; only a lap it saw ridden
// goes on to be ridden again from the client's ride.
TEST_F(NetRaceTest, OnlyALapTheServerSawRiddenGoesOnToBeChecked)
{
    const ServerTrack &t = server.tracks[0];
    ASSERT_GT(t.normal_lap_count, 2);
    ServerClient &c = server.clients[0];
    c.used = true;
    c.race_id = server.race_id;
    c.start_position = 0;
    c.description.name = "Rider";
    c.description.bike = "crf250(2009)";
    server.tick = 1000;
    auto point = [&](float x, float z) {
        uint8_t b[SNAPSHOT_BYTES] = {};
        auto put = [&](int at, double v) {
            uint32_t q = (uint32_t)std::lround(v / t.side * 16777215.0);
            b[at] = (uint8_t)q, b[at + 1] = (uint8_t)(q >> 8), b[at + 2] = (uint8_t)(q >> 16);
        };
        put(0, x);
        put(6, z);
        now = server.tick / 128.0;
        server_watch_lap(&server, 0, b, now);
    };
    auto centre = [&](int entry, float *x, float *z) {
        const Checkpoint &g = t.checkpoints[(size_t)(entry % UNTIMED_GATE)];
        *x = g.centre[0], *z = g.centre[2];
    };
    const int *lap = t.gates.data() + t.first_lap_count;
    const int n = t.normal_lap_count;
    // Rides from gate `from` to gate `to` of the lap (-1 counts as the one
    // before the lap line) in `ticks`, a snapshot every fourth tick; a
    // rider who misses gate `miss` swings 400 ft wide of it.
    auto ride = [&](int from, int to, int ticks, int miss) {
        for (int k = from + 1; k <= to; ++k) {
            float x0, z0, x1, z1;
            centre(lap[(k - 1 + 2 * n) % n], &x0, &z0);
            centre(lap[k % n], &x1, &z1);
            for (int step = 4; step <= ticks; step += 4) {
                server.tick += 4;
                float f = (float)step / (float)ticks;
                float off = miss < 0        ? 0
                            : k == miss     ? 400 * std::sin(f * 1.5708f)
                            : k == miss + 1 ? 400 * std::cos(f * 1.5708f)
                                            : 0;
                point(x0 + (x1 - x0) * f + off, z0 + (z1 - z0) * f + off);
            }
            server.tick += ticks % 4;
        }
    };
    struct Case {
        const char *what;
        int claim_offset; // ticks the claim differs from the lap ridden
        int miss;
        bool snapshots;
        bool record;
    } cases[] = {
        {"an honest lap", 0, -1, true, true},          {"ten seconds faster than ridden", -10 * 128, -1, true, false},
        {"a gate left out", 0, 1, true, false},        {"no snapshots at all", 0, -1, false, false},
        {"within the tolerance", -20, -1, true, true},
    };
    c.lap_start_tick = -1;
    int per_gate = 6 * 128;
    for (const Case &k : cases) {
        per_gate -= 16; // each a better lap than the last
        server.records[0].laps.clear();
        c.seen_gate = -1;
        c.seen_tick = -1;
        // Up to the lap line, where the lap begins.
        ride(n - 3, n - 1, per_gate, -1);
        int start = server.tick;
        server_lap_line(&server, 0, start, now);
        if (k.snapshots)
            ride(-1, n - 1, per_gate, k.miss);
        else
            server.tick += n * per_gate;
        int ridden = server.tick - start;
        server_lap_line(&server, 0, start + ridden + k.claim_offset, now);
        for (int wait = 0; wait < 4 * 128 && !c.claimed.seen; ++wait) {
            ++server.tick;
            now = server.tick / 128.0;
            settle_claimed_lap(&server, 0, now);
        }
        EXPECT_EQ(c.claimed.active && c.claimed.seen, k.record) << k.what;
        if (k.record) {
            EXPECT_EQ(c.claimed.lap.ticks, ridden + k.claim_offset) << k.what;
        }
        // No ride comes: nothing is kept.
        for (int wait = 0; wait < 6 * 128; ++wait) {
            now += 1.0 / 128;
            server_rides_step(&server, now);
        }
        EXPECT_FALSE(c.claimed.active) << k.what;
        EXPECT_TRUE(server.records[0].laps.empty()) << k.what;
    }
}

// A race server's transfers: nothing before the password, one share for
// each network however many ports it joins from, a few places for each
// network, and a track's archive made off the server's loop.
class ServerTransfers : public GameRaceTest
{
  protected:
    Server server;
    double now = 100;
    void SetUp() override
    {
        GameRaceTest::SetUp(); // the game's data, where the rotation's track is
        server_log_quiet = true;
        ServerConfig config;
        config.tracks = {"quarry"};
        config.password = "secret";
        config.max_players = 40;
        std::string error;
        for (int port = 23000 + getpid() % 20000, tries = 0; tries < 50; ++port, ++tries) {
            config.port = port;
            if (server_open(&server, config, &error))
                break;
        }
        ASSERT_GE(server.socket, 0) << error;
        ServerWhole &bundle = server.tracks[0].bundle; // 8 MB to send
        bundle.bytes = bytes_of(8 << 20, 3);
        bundle.made = true;
        digest_bytes(bundle.bytes.data(), bundle.bytes.size(), bundle.digest);
    }
    void TearDown() override
    {
        server_close(&server);
        server_log_quiet = false;
        GameRaceTest::TearDown();
    }
    static NetAddress at(uint8_t host, int port)
    {
        NetAddress a;
        a.family = NET_IPV4;
        a.address[0] = 127, a.address[3] = host;
        a.port = htons((uint16_t)port);
        return a;
    }
    // A hello from an address: the slot it was given, or -1.
    int hello(const NetAddress &from)
    {
        WireWriter w;
        w.u8(NET_HELLO), w.u32(1), w.u32(77), w.u32(7);
        server_handle(&server, w.bytes, w.length, from, now);
        for (int k = 0; k < SLOTS; ++k)
            if (server.clients[k].used && net_same_address(server.clients[k].address, from))
                return k;
        return -1;
    }
    void client_info(int slot, const std::string &password)
    {
        const ServerClient &c = server.clients[slot];
        WireWriter w;
        w.u8(NET_CLIENT_INFO), w.u32((uint32_t)slot), w.u32(c.key), w.u32(net_password_proof(password, c.key));
        w.u32(77), w.u32(5);
        for (int i = 0; i < 20; ++i)
            w.u8(0);
        w.text("crf250(2009)\n7\nTester", 200);
        server_handle(&server, w.bytes, w.length, c.address, now);
    }
    void ask(int slot, uint32_t first, int count)
    {
        const ServerClient &c = server.clients[slot];
        WireWriter w;
        transfer_write_ask(&w, (uint32_t)slot, c.key, TRANSFER_TRACK, "quarry", first, count);
        server_handle(&server, w.bytes, w.length, c.address, now);
    }
    uint64_t pieces_sent(int slot) const
    {
        return server.clients[slot].bytes_sent / (TRANSFER_PIECE_BYTES + TRANSFER_PIECE_HEADER);
    }
};

TEST_F(ServerTransfers, NothingTravelsBeforeThePassword)
{
    int slot = hello(at(2, 5001));
    ASSERT_GE(slot, 0);
    uint64_t before = server.clients[slot].bytes_sent;
    ask(slot, 0, 32);
    EXPECT_EQ(server.clients[slot].bytes_sent, before) << "a private server's track sent to a stranger";
    client_info(slot, "wrong");
    EXPECT_FALSE(server.clients[slot].used);
    slot = hello(at(2, 5001));
    client_info(slot, "secret");
    ask(slot, 0, 32);
    EXPECT_GE(pieces_sent(slot), 32u);
}

TEST_F(ServerTransfers, OneNetworkGetsOneShareFromAnyNumberOfPorts)
{
    int slots[4];
    for (int k = 0; k < 4; ++k) {
        slots[k] = hello(at(2, 5001 + k));
        ASSERT_GE(slots[k], 0);
        client_info(slots[k], "secret");
    }
    uint64_t before = 0;
    for (int slot : slots)
        before += pieces_sent(slot);
    uint32_t next[4] = {};
    for (int step = 0; step < 128; ++step, now += 1.0 / 128) // one second
        for (int k = 0; k < 4; ++k) {
            ask(slots[k], next[k], 32);
            next[k] = (uint32_t)pieces_sent(slots[k]);
        }
    uint64_t sent = 0;
    for (int slot : slots)
        sent += pieces_sent(slot);
    EXPECT_LE(sent - before, 1024u + 64 + 16) << "a network's share is 1,024 pieces a second";
    EXPECT_GE(sent - before, 900u);
    // Another network still has its own share.
    int other = hello(at(3, 6001));
    client_info(other, "secret");
    ask(other, 0, 32);
    EXPECT_GE(pieces_sent(other), 32u);
}

TEST_F(ServerTransfers, ANetworkHoldsAFewPlacesAtMost)
{
    int given = 0;
    for (int k = 0; k < 20; ++k)
        given += hello(at(4, 7001 + k)) >= 0;
    EXPECT_EQ(given, 8);
    EXPECT_GE(hello(at(5, 7001)), 0) << "another network still comes in";
}

// Wrong join passwords count by network across reconnects and ports:
// after five the network is refused a while, the right password too;
// another network comes in.
TEST_F(ServerTransfers, WrongPasswordsFromOneNetworkAreRefusedAWhile)
{
    for (int k = 0; k < 5; ++k) {
        int slot = hello(at(6, 8001 + k));
        ASSERT_GE(slot, 0);
        client_info(slot, "guess" + std::to_string(k));
        EXPECT_FALSE(server.clients[slot].used);
    }
    int slot = hello(at(6, 8100));
    client_info(slot, "secret");
    EXPECT_FALSE(server.clients[slot].used) << "a sixth guess from the network was taken";
    slot = hello(at(7, 8100));
    client_info(slot, "secret");
    EXPECT_TRUE(server.clients[slot].admitted);
    now += 61;
    slot = hello(at(6, 8200));
    client_info(slot, "secret");
    EXPECT_TRUE(server.clients[slot].admitted) << "a minute later";
}

// The archive of a track nobody has asked for yet is made on a thread of
// its own, ahead: the loop goes on while it is made, and an ask meanwhile
// is answered once it is there.
TEST_F(ServerTransfers, ATracksArchiveIsMadeOffTheLoopAhead)
{
    server.tracks[0].bundle = ServerWhole();
    int slot = hello(at(2, 5001));
    client_info(slot, "secret");
    uint64_t before = pieces_sent(slot);
    ask(slot, 0, 32);
    EXPECT_EQ(pieces_sent(slot), before) << "nothing until it is made";
    ASSERT_TRUE(server.bundle_job) << "being made";
    for (int n = 0; n < 60000 && !server.tracks[0].bundle.made; ++n) { // a minute at most
        server_bundles_step(&server);
        usleep(1000);
    }
    ASSERT_TRUE(server.tracks[0].bundle.made);
    EXPECT_FALSE(server.tracks[0].bundle.bytes.empty());
    ask(slot, 0, 32);
    EXPECT_GE(pieces_sent(slot), before + 32);
}

// A download that failed (the server starved it, say) is tried again a
// while later instead of leaving the race without its track.
TEST(TrackFetch, AFailedFetchIsTriedAgainAfterAWhile)
{
    NetClient client;
    TrackList tracks;
    uint8_t digest[20] = {1, 2, 3};
    EXPECT_EQ(race_track_here(&client, "nosuchtrack", digest, tracks, 100), "");
    EXPECT_EQ(client.fetch.stage, FETCH_SOURCE);
    for (double t = 100; client.fetch.stage != FETCH_FAILED && t < 130; t += 0.5)
        client_transfers_step(&client, t);
    client.fetch.stage = FETCH_FAILED; // as a starved download ends
    client.fetch.failed_at = 111;
    EXPECT_EQ(race_track_here(&client, "nosuchtrack", digest, tracks, 115), "");
    EXPECT_EQ(client.fetch.stage, FETCH_FAILED) << "not at once";
    EXPECT_EQ(race_track_here(&client, "nosuchtrack", digest, tracks, 127), "");
    EXPECT_EQ(client.fetch.stage, FETCH_SOURCE) << "asked for again";
}

// A server's record lap of a track that came down as a download is kept
// with the download, where a time trial on it looks; nothing is made in a
// folder of the server's name.
TEST_F(GameFolderTest, TheServersRecordLapIsKeptWithTheTrackRacedHere)
{
    NetClient client;
    client.matched_folder = "edited";
    client.matched_local = "downloads/edited";
    RiderOutfit outfit;
    outfit.bike = "crf250(2009)";
    std::string demo = lap_ghost_demo("edited", outfit, std::vector<uint8_t>(10 * SNAPSHOT_BYTES, 1));
    uint8_t digest[20];
    digest_bytes(demo.data(), demo.size(), digest);
    auto fetch = [&](const std::string &track) {
        transfer_begin(&client.ghost, TRANSFER_RECORD_LAP, track, 100);
        for (uint32_t p = 0; p < transfer_pieces((uint32_t)demo.size()); ++p) {
            WireWriter w;
            transfer_write_piece(&w, TRANSFER_RECORD_LAP, track, demo, digest, p);
            take_transfer_piece(&client, w.bytes, w.length, 100);
        }
    };
    fetch("edited");
    EXPECT_TRUE(path_exists(home() + "/downloads/edited/serverlap.rvdemo"));
    EXPECT_FALSE(path_exists(home() + "/edited")) << "a stray folder of the server's name";
    // A record lap of a track not raced here is kept nowhere.
    client.matched_folder = "quarry";
    client.matched_local = "quarry";
    fetch("edited");
    EXPECT_FALSE(path_exists(home() + "/edited"));
}
