// A lap online counts as a record only once the server has ridden it
// again from the client's ride: the pilot's honest lap counts, and what a
// lying client sends does not.
#include "net/net_fixture.h"
#include "net/server_local.h"
#include "platform/datagram.h"
#include "race/timing.h"
#include "race/verify.h"
#include "robots/pilot.h"
#include "test_folders.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

// One race of five laps: the first, from the gate, is never a record; the
// second is ridden honestly; then the client lies: lap 3's ride is offered
// and never sent, lap 4's is sent with a byte changed, and from lap 5 on
// the bike pulls 3 % harder than the game's.
TEST_F(NetRaceTest, OnlyLapsThatRideAgainAreKept)
{
    server.config.laps = 5;
    bool taken = false;
    int laps = 0, last_offer = -1;
    auto lying = [&] {
        if (!taken && client.state == NET_RACE_STARTED && has_start_slot(sim.network)) {
            taken = true;
            pilot_take(&sim, (int)client.client_id);
        }
        int offer = client.ride_offers.empty() ? last_offer : client.ride_offers.back().end_tick;
        if (offer != last_offer) {
            // The ride up to the lap line just crossed has been offered (a
            // flying lap's, from lap 2 on).
            last_offer = offer;
            ++laps;
            if (laps == 2) {
                client.ride_offers.clear();
                client.offered_ride.clear();
            }
            if (laps == 3) {
                client.offered_ride[client.offered_ride.size() / 2] ^= 1;
                for (float &torque : sim.race.slots[client.client_id].rider->spec.full_torque)
                    torque *= 1.03f;
            }
        }
        return server.clients[0].finished;
    };
    ASSERT_TRUE(run_until(lying, 600)) << "laps: " << laps;
    // The rides are ridden again on the server's thread in their own time.
    for (int wait = 0; wait < 1200 && (!server.ride_checks.empty() || server.clients[0].claimed.active); ++wait) {
        run_until([] { return false; }, 0.5);
        usleep(50000);
    }
    EXPECT_TRUE(server.ride_checks.empty());
    // The honest lap alone is on the table, kept with its ride, which
    // rides again for anyone.
    ASSERT_EQ(server.records[0].laps.size(), 1u);
    EXPECT_EQ(server.records[0].laps[0].name, "Tester");
    EXPECT_EQ(server.rides_refused, 1u);
    std::string ride = home.path + "/Rutvale/server-records/quarry.ride.rvdemo";
    ASSERT_TRUE(path_exists(ride));
    VerifyOptions o;
    o.from_gate = true;
    o.gate_slot = 0;
    o.gate_position = 0;
    VerifyReport r = verify_demo(ride, o);
    EXPECT_EQ(r.result, VERIFY_OK) << r.message;
    EXPECT_FALSE(server.record_demos[0].empty());
}

// One network fetches one ride at a time however many of its riders claim
// laps, and a ride that comes slower than a quarter of the rate asked is
// given up: no network holds the fetches by sending slowly.
TEST_F(NetRaceTest, ANetworkFetchesOneRideAtATimeAndNoneForever)
{
    const char *addresses[] = {"127.0.0.1:4001", "127.0.0.1:4002", "10.0.0.9:4001"};
    for (int k = 0; k < 3; ++k) {
        ServerClient &c = server.clients[k];
        c.used = true;
        net_resolve(&c.address, addresses[k], 0);
        c.last_heard = now;
        c.claimed.active = c.claimed.seen = c.claimed.offered = true;
        c.claimed.at = now;
        c.claimed.ride_size = 64 * 1024;
    }
    server_rides_step(&server, now);
    EXPECT_EQ(server.clients[0].claimed.ride.active + server.clients[1].claimed.ride.active, 1);
    EXPECT_TRUE(server.clients[2].claimed.ride.active);
    // Pieces keep coming, but too slowly for 64 KB: given up within 34 s.
    for (int second = 0; second < 40; ++second) {
        now += 1;
        server.clients[2].claimed.ride.last_progress = now;
        server.clients[0].last_heard = server.clients[1].last_heard = server.clients[2].last_heard = now;
        server_rides_step(&server, now);
    }
    EXPECT_FALSE(server.clients[2].claimed.active);
}

} // namespace
