/*
 * Runs a network client without a display, ridden by the test pilot, and separately lists the race
 * servers that answer within a given time. The client loop sleeps until its next target time, then
 * polls the network and ticks the simulation until simulated time has caught up, and only then
 * prints messages, records and results. Leaving has an order as well: the connection is polled a
 * while longer, then closed, and the simulation is destroyed before the track it was created with
 * is unloaded.
 */
#include "sim_connect.h"

#include "net/browser.h"
#include "net/client.h"
#include "physics/rider.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/tick_math.h"
#include "race/race.h"
#include "robots/pilot.h"
#include "robots/robot.h"
#include "track/track.h"
#include "track/track_list.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unistd.h>

namespace
{

// Message lines shown since the last look, printed as "message: ...".
void print_messages(int *seen, bool quiet)
{
    // The log is a ring, so the count is taken modulo its size: with 10 lines, seen 8 and newest 1
    // give 3 fresh lines, printed from age 2 down to 0, oldest first. This holds while fewer than
    // MESSAGE_LINES arrive between two calls. Quiet mode still moves *seen on.
    int newest = message_log.write_index;
    int fresh = (newest - *seen + MESSAGE_LINES) % MESSAGE_LINES;
    for (int age = fresh - 1; age >= 0; --age)
        if (!quiet)
            printf("message: %s\n", message_log_line(age));
    *seen = newest;
    fflush(stdout);
}

void print_results(const Sim &sim, const NetClient &client)
{
    // Until the results are final the running order is shown, and riders without a finish are
    // listed as DNF.
    const RaceOrder &order = sim.race.results_final ? sim.race.final_order : sim.race.order;
    const TimingGates &gates = sim_track(sim).objects.gates;
    printf("race %u results (%s):\n", client.race_id, sim.race.results_final ? "final" : "unofficial");
    for (int k = 0; k < order.count; ++k) {
        const OrderEntry &e = order.entries[k];
        const RiderSlot &s = sim.race.slots[e.slot];
        const RiderDescription &d = sim.network.riders[e.slot];
        bool own = (uint32_t)e.slot == client.client_id;
        printf("place %d slot %d laps %d %s%s %s\n", k + 1, e.slot, laps_completed(gates, e.gates),
               s.finished ? "finished" : "DNF", own ? " (me)" : "", own ? "" : d.name.c_str());
    }
    fflush(stdout);
}

} // namespace

int run_connected(const ConnectOptions &o)
{
    TrackList tracks = build_track_list(false);
    Track track;
    Sim sim;
    sim_create(&sim, &track);
    robots_install(&sim);
    sim.settings.learning = false;
    sim.settings.player = o.outfit;
    NetClient client;
    client.server = o.server;
    client.password = o.password;
    client.fake_lag = o.fake_lag;
    client.fake_loss = o.fake_loss;
    client.player_name = o.name;

    // Zero in last_remote also means that the slot has not been seen yet.
    int seen = message_log.write_index, races = 0, remote_moves[SLOTS] = {};
    uint32_t ridden_race = 0;
    bool results_printed = false;
    float last_remote[SLOTS][3] = {};
    double start = clock_seconds(), simulated = start, target = start;
    // Stays 1 unless the races or the record download complete, so a timeout or a lost connection
    // reports failure.
    int status = 1;
    LapRecords shown_records;
    bool fetch_asked = false;
    double failed_since = -1;
    while (clock_seconds() - start < o.seconds) {
        double now = clock_seconds();
        if (now < target) {
            sleep_until(0, (int)((target - now) * 1e6));
            continue;
        }
        // Game time runs a little faster or slower to keep in step with
        // the server's clock, as the game's main loop does.
        double step = TICK_SECONDS;
        if (client.server_tick > 0) {
            // Positive when the server is ahead: server tick 105 against tick 100 here is a lag of
            // 4 ticks.
            double lag = (client.server_tick - sim.race.tick - 1) * TICK_SECONDS;
            step *= network_time_scale(lag, sim.race.tick < sim.race.start_tick);
        }
        target += step;
        message_log_advance(step, false);
        // Ticks are whole while the step is scaled, so a pass may run two ticks after a long step
        // or none after a short one. The network is polled before each tick, so the tick works on
        // what has just arrived.
        while (simulated < target) {
            simulated += TICK_SECONDS;
            net_poll(&client, &sim, tracks, message_log.clock);
            if (!net_connected(client))
                break;
            // Remembering the race id hands the bike to the pilot once per race, not on each pass.
            // The client id is checked against SLOTS because it becomes a slot index.
            if (client.state == NET_RACE_STARTED && client.race_id != ridden_race && client.client_id < SLOTS) {
                ridden_race = client.race_id;
                results_printed = false;
                int own = (int)client.client_id;
                pilot_take(&sim, own);
            }
            // No tick runs before a server tick is known and a track with a folder is in place.
            if (client.server_tick > 0 && sim.track && !sim.track->folder.empty())
                sim_tick(&sim);
        }
        // Printed before the connection is checked, so the messages that came with a disconnection
        // are still shown.
        print_messages(&seen, o.quiet);
        if (!net_connected(client))
            break;
        // A track that could be neither found, made nor downloaded: the
        // server's race can't be ridden here (the message said why).
        if (client.fetch.stage == FETCH_FAILED && client.state == NET_WELCOMED) {
            // The failure must last more than 5 seconds without a break. The first failing pass
            // stores the time, and a pass in another state sets it back to -1.
            if (failed_since < 0)
                failed_since = now;
            if (now - failed_since > 5) {
                fprintf(stderr, "rutvale-sim: can't get the server's track '%s'\n", client.fetch.folder.c_str());
                break;
            }
        } else {
            failed_since = -1;
        }
        // A change anywhere in the list prints the whole list again.
        if (client.records_known && client.records.laps != shown_records.laps) {
            shown_records = client.records;
            for (size_t i = 0; i < shown_records.laps.size(); ++i)
                printf("lap record %zu on %s: %s\n", i + 1, shown_records.track.c_str(),
                       lap_record_line(shown_records.laps[i]).c_str());
            // Asked for once, and only when the server has a lap to send; an empty list leaves the
            // request for a later update.
            if (o.fetch_record && !fetch_asked && !shown_records.laps.empty()) {
                fetch_asked = true;
                net_fetch_record_lap(&client, message_log.clock);
            }
        }
        // The record lap, and the ride it was checked from when the
        // server has one.
        if (o.fetch_record && !client.ghost_saved.empty() && !client.ghost_ride.active) {
            printf("record lap saved: %s\n", client.ghost_saved.c_str());
            if (!client.ghost_ride_saved.empty())
                printf("record ride saved: %s\n", client.ghost_ride_saved.c_str());
            status = 0;
            break;
        }
        // Remote riders seen moving (a check for the tests).
        for (int k = 0; k < SLOTS; ++k)
            if (is_remote(sim, k)) {
                const dReal *p = dBodyGetPosition(sim.race.slots[k].rider->bodies[FRAME]);
                float d = std::fabs((float)p[0] - last_remote[k][0]) + std::fabs((float)p[2] - last_remote[k][2]);
                // The first position seen is only stored, otherwise the distance from the origin
                // would count as movement. After that a shift from 120.00 to 120.03 counts, being
                // over 0.01.
                if (d > 0.01f && last_remote[k][0] != 0)
                    ++remote_moves[k];
                last_remote[k][0] = (float)p[0], last_remote[k][2] = (float)p[2];
            }
        if (ridden_race && sim.race.results_final && !results_printed) {
            results_printed = true;
            for (int k = 0; k < SLOTS; ++k)
                if (remote_moves[k])
                    printf("remote slot %d seen moving in %d frames\n", k, remote_moves[k]);
            print_results(sim, client);
            // When fetching a record, finished races do not end the loop; only the saved lap
            // counts as success.
            if (++races >= o.races && !o.fetch_record) {
                status = 0;
                break;
            }
        }
    }
    // Reached with a race under way when time ran out or the connection ended; the order is then
    // printed as it stands.
    if (!results_printed && ridden_race)
        print_results(sim, client);
    // The last crossings and chat lines reach the server before leaving,
    // and the ride of the last lap when the server fetches it.
    double linger_from = clock_seconds();
    // Waits at least 0.5 s, up to 3 s while outgoing data remains, and up to 60 s while the ride
    // is wanted. With no ride wanted and the queue empty at 1.2 s, it stops there.
    for (double now = linger_from;
         net_connected(client) && ((now < linger_from + 3 && (now < linger_from + 0.5 || !client.out.empty())) ||
                                   (now < linger_from + 60 && net_ride_wanted(client, message_log.clock)));
         now = clock_seconds()) {
        // Roughly one 128th of a second. The race is no longer ticked here, but the message clock
        // must go on because net_poll is given it as the time.
        sleep_until(0, 7812);
        message_log_advance(TICK_SECONDS, false);
        net_poll(&client, &sim, tracks, message_log.clock);
    }
    printf("network: %llu bytes sent, %llu received, ping %d ms\n", (unsigned long long)client.bytes_sent,
           (unsigned long long)client.bytes_received, net_ping_ms(client, sim, (int)client.client_id));
    net_leave(&client, &sim);
    // A last look, since leaving may add messages of its own.
    print_messages(&seen, o.quiet);
    sim_destroy(&sim);
    unload_track(&track);
    return status;
}

int run_servers(const ServersOptions &o)
{
    ServerBrowser browser;
    browser.list_service = o.list_service;
    browser.lan_first_port = o.lan_first_port;
    browser.lan_ports = o.lan_ports;
    bool opened = browser_open(&browser);
    // A list service error does not stop the search when the browser opened: servers found are
    // still printed, but the exit status is 1.
    if (!browser.list_error.empty())
        fprintf(stderr, "rutvale-sim: %s\n", browser.list_error.c_str());
    if (!opened)
        return 1;
    double start = clock_seconds();
    for (double now = start; now - start < o.seconds; now = clock_seconds()) {
        browser_poll(&browser, now);
        usleep(2000);
    }
    std::vector<FoundServer> found = browser_servers(browser);
    for (const FoundServer &f : found)
        printf("%s\n", found_server_line(f).c_str());
    // Finding nobody is not a failure in itself; without a list error the status is still 0.
    if (found.empty())
        fprintf(stderr, "rutvale-sim: no servers found\n");
    browser_close(&browser);
    return browser.list_error.empty() ? 0 : 1;
}
