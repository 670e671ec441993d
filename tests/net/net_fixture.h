// A race server on a loopback port and a client joining it, both stepped
// by hand in the same time, for the network tests.
#pragma once

#include "net/client.h"
#include "net/server.h"
#include "platform/messages.h"
#include "race/race.h"
#include "race/sim_fixture.h"
#include "track/track_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <unistd.h>

// A server on a loopback port and a client joining it, both stepped in the
// same time.
class NetRaceTest : public GameRaceTest
{
  protected:
    Server server;
    NetClient client;
    TrackList tracks;
    double now = 1000;

    void SetUp() override
    {
        GameRaceTest::SetUp();
        server_log_quiet = true;
        ServerConfig config;
        config.port = 21000 + getpid() % 20000;
        config.tracks = {"quarry"};
        config.gate_delay = 8;
        std::string error;
        ASSERT_TRUE(server_open(&server, config, &error)) << error;
        tracks.folders = {"quarry", "rabbithill"};
        client.server = "127.0.0.1:" + std::to_string(config.port);
        client.player_name = "Tester";
    }
    void TearDown() override
    {
        net_leave(&client, &sim);
        server_close(&server);
        server_log_quiet = false;
        GameRaceTest::TearDown();
    }
    void step()
    {
        now += 1.0 / 128;
        server_receive(&server, now);
        server_step(&server, now);
        net_poll(&client, &sim, tracks, now);
        if (client.server_tick > 0 && !track.folder.empty())
            sim_tick(&sim);
    }
    bool run_until(const std::function<bool()> &done, double seconds)
    {
        for (int n = 0; n < seconds * 128; ++n) {
            step();
            if (done())
                return true;
        }
        return false;
    }
    // The newest message line, without its line end.
    std::string newest_message(int age = 0)
    {
        std::string line = message_log_line(age);
        while (!line.empty() && line.back() == '\n')
            line.pop_back();
        return line;
    }
};
