// Recorded laps ridden again: an honest ride verifies to the last bit; a
// changed bike, changed controls, moved positions or a broken record do not.
#include "physics/rider_record.h"
#include "race/demo.h"
#include "race/race.h"
#include "race/sim_fixture.h"
#include "race/verify.h"
#include "robots/pilot.h"
#include "test_folders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>

namespace
{

// The pilot riding the player's bike alone on the quarry, recorded.
class Verify : public GameRaceTest
{
  protected:
    std::string demo_file() const { return home.path + "/Rutvale/demos/default.rvdemo"; }
    void SetUp() override
    {
        GameRaceTest::SetUp();
        sim.settings.track_folder = "quarry";
        sim.settings.learning = false;
    }
    // Records `seconds` of the pilot's ride; `change` may alter the bike
    // before it starts (a changed client).
    std::string record(float seconds, const std::function<void(Rider *)> &change = nullptr)
    {
        int lineup[SLOTS] = {LINEUP_HUMAN};
        EXPECT_TRUE(race_start(&sim, lineup, false, true, 0, 2, 0, 5));
        pilot_take(&sim, 0);
        if (change)
            change(race.slots[0].rider);
        sim_run(&sim, seconds);
        demo_record_stop(&sim);
        return read_file(demo_file());
    }
    VerifyReport verify(const std::string &bytes)
    {
        std::string path = home.path + "/checked.rvdemo";
        write_file(path, bytes);
        return verify_demo(path, VerifyOptions());
    }
};

// Where a block of a one-rider demo with its controls starts.
size_t block_at(const std::string &demo, int block)
{
    size_t first = demo.find("\ncontrols 0\n") + 12;
    size_t plain = SNAPSHOT_BYTES + CONTROL_BYTES;
    return first + (size_t)block * plain + (size_t)(block + 127) / 128 * CHECKPOINT_BYTES;
}

TEST_F(Verify, AnHonestRideVerifiesEverySecondExactly)
{
    std::string demo = record(25);
    VerifyReport r = verify(demo);
    ASSERT_EQ(r.result, VERIFY_OK) << r.message;
    EXPECT_EQ(r.message, "verified");
    EXPECT_GE(r.seconds.size(), 24u);
    for (const VerifiedSecond &s : r.seconds) {
        EXPECT_EQ(s.snapshot_position, 0) << s.second;
        EXPECT_EQ(s.end.position, 0) << s.second;
        EXPECT_FALSE(s.contact);
    }
}

// A time trial's laps, ridden beside the ghost of the lap before, verify
// as they are kept.
TEST_F(Verify, ATimeTrialsLapsVerify)
{
    ASSERT_TRUE(race_start(&sim, nullptr, false, false, 0, 1000, 0, 1));
    pilot_take(&sim, 0);
    for (int n = 0; n < 400 * TICKS_PER_SECOND && sim.demo.ridden_laps < 2; ++n)
        sim_tick(&sim);
    ASSERT_EQ(sim.demo.ridden_laps, 2);
    for (const std::string &demo : {sim.demo.ridden_lap, sim.demo.ridden_lap_ghost}) {
        VerifyReport r = verify_demo(home.path + "/Rutvale/" + demo.substr(1), VerifyOptions());
        EXPECT_EQ(r.result, VERIFY_OK) << demo << ": " << r.message;
    }
}

// Riding a finished race again leaves the player's results file as the
// race left it (a race server rides laps again in the home it shares).
TEST_F(Verify, RidingAFinishedRaceAgainWritesNoResults)
{
    int lineup[SLOTS] = {LINEUP_HUMAN};
    ASSERT_TRUE(race_start(&sim, lineup, false, true, 0, 1, 0, 5));
    pilot_take(&sim, 0);
    for (int n = 0; n < 200 * TICKS_PER_SECOND && !race.results_final; ++n)
        sim_tick(&sim);
    ASSERT_TRUE(race.results_final);
    demo_record_stop(&sim);
    std::string results = home.path + "/Rutvale/results.txt";
    ASSERT_TRUE(path_exists(results));
    write_file(results, "the race's own");
    VerifyReport r = verify(read_file(demo_file()));
    EXPECT_EQ(r.result, VERIFY_OK) << r.message;
    EXPECT_EQ(r.laps.size(), 1u);
    EXPECT_EQ(read_file(results), "the race's own");
}

// In a field only a contact with another rider (or its wake) keeps a
// second from verifying: the other riders are not ridden again.
TEST_F(Verify, InAFieldOnlyContactsKeepASecondFromVerifying)
{
    int lineup[SLOTS] = {LINEUP_HUMAN, LINEUP_ROBOT, LINEUP_ROBOT, LINEUP_ROBOT, LINEUP_ROBOT, LINEUP_ROBOT};
    ASSERT_TRUE(race_start(&sim, lineup, false, true, 0, 2, 0, 5));
    pilot_take(&sim, 0);
    sim_run(&sim, 40);
    demo_record_stop(&sim);
    VerifyReport r = verify(read_file(demo_file()));
    ASSERT_NE(r.result, VERIFY_ERROR) << r.message;
    for (const VerifiedSecond &s : r.seconds)
        EXPECT_TRUE(s.refused.empty() || s.contact) << s.second << ": " << s.refused;
}

// What a lying client could send, and what the verifier says of it.
struct Tampering {
    const char *what;
    std::function<void(std::string *demo)> change;
    int second; // the first second refused
};

TEST_F(Verify, ChangedControlsPositionsAndCheckpointsAreRefused)
{
    const std::string demo = record(25);
    const Tampering cases[] = {
        {"the throttle held open over a stretch",
         [](std::string *d) {
             for (int block = 1500; block < 1600; ++block) {
                 size_t at = block_at(*d, block) + SNAPSHOT_BYTES + 1; // the throttle
                 float open = 1;
                 memcpy(&(*d)[at], &open, 4);
             }
         },
         12},
        {"the positions drawn straight for a stretch",
         [](std::string *d) {
             // x stays where it was at the stretch's start.
             for (int block = 2001; block < 2100; ++block)
                 d->replace(block_at(*d, block), 3, d->substr(block_at(*d, 2000), 3));
         },
         16},
        {"a checkpoint moved a foot",
         [](std::string *d) {
             size_t at = block_at(*d, 1280) + SNAPSHOT_BYTES + CONTROL_BYTES + 12; // the frame's x
             double x;
             memcpy(&x, &(*d)[at], 8);
             x += 1;
             memcpy(&(*d)[at], &x, 8);
         },
         10},
        {"a second cut out",
         [](std::string *d) { d->erase(block_at(*d, 1000), block_at(*d, 1128) - block_at(*d, 1000)); }, 0},
    };
    for (const Tampering &c : cases) {
        std::string changed = demo;
        c.change(&changed);
        VerifyReport r = verify(changed);
        EXPECT_NE(r.result, VERIFY_OK) << c.what;
        if (c.second > 0) {
            EXPECT_EQ(r.result, VERIFY_REFUSED) << c.what << ": " << r.message;
            EXPECT_EQ(r.message.rfind("refused: second " + std::to_string(c.second) + ": ", 0), 0u)
                << c.what << ": " << r.message;
        }
    }
}

// A client whose bike pulls 3 % harder than the game's rides a lap the
// game's physics cannot ride.
TEST_F(Verify, ABikeChangedByThreePercentIsRefused)
{
    std::string demo = record(25, [](Rider *r) {
        for (float &torque : r->spec.full_torque)
            torque *= 1.03f;
    });
    VerifyReport r = verify(demo);
    EXPECT_EQ(r.result, VERIFY_REFUSED) << r.message;
}

// Bits flipped anywhere in the blocks never crash the verifier, and a
// control made out of range (an open throttle's exponent flipped) is never
// taken for the ride.
TEST_F(Verify, FlippedBitsNeverCrashAndBrokenControlsNeverVerify)
{
    const std::string demo = record(25);
    std::mt19937 random(7);
    size_t first = block_at(demo, 0);
    int flips = 0, refused = 0;
    for (int n = 0; n < 40; ++n) {
        std::string changed = demo;
        size_t at = first + random() % (changed.size() - first);
        changed[at] = (char)(changed[at] ^ (1 << (random() % 8)));
        verify(changed); // whatever it says, it says it
        std::string controls = demo;
        size_t throttle = block_at(controls, 1800 + (int)(random() % 1200)) + SNAPSHOT_BYTES + 1;
        float value;
        memcpy(&value, &controls[throttle], 4);
        if (value == 0)
            continue;
        controls[throttle + 3] = (char)(controls[throttle + 3] ^ 0x40);
        ++flips;
        refused += verify(controls).result != VERIFY_OK;
    }
    EXPECT_GT(flips, 10);
    EXPECT_EQ(refused, flips);
}

TEST_F(Verify, TheSimulatorSaysVerifiedRefusedOrADamagedFile)
{
    std::string demo = record(25);
    std::string path = home.path + "/lap.rvdemo", out;
    write_file(path, demo);
    EXPECT_EQ(simulator("--verify " + path, &out), 0) << out;
    EXPECT_NE(out.find("verified\ncpu: "), std::string::npos) << out;
    demo[block_at(demo, 2500) + SNAPSHOT_BYTES + 1 + 3] ^= 0x40;
    write_file(path, demo);
    EXPECT_EQ(simulator("--verify " + path, &out), 1) << out;
    EXPECT_NE(out.find("refused: second 20: "), std::string::npos) << out;
    write_file(path, demo.substr(0, 40));
    EXPECT_EQ(simulator("--verify " + path, &out), 2) << out;
    EXPECT_EQ(simulator("--verify " + home.path + "/none.rvdemo", &out), 2) << out;
}

} // namespace
