// rutvale-sim as a headless network client: joins a race server with the
// test pilot riding the player's slot, in real time.
#pragma once

#include "physics/rider.h"

#include <string>

struct ConnectOptions {
    std::string server, password, name = "Headless";
    RiderOutfit outfit = {"crf250(2009)", "998", "", "", "", ""}; // the pilot's bike and number
    double fake_lag = 0;                                          // seconds
    int fake_loss = 0;                                            // percent
    double seconds = 600;                                         // gives up after this long
    int races = 1;                                                // races to ride before leaving
    bool quiet = false;                                           // no message lines on standard output
    bool fetch_record = false; // download the server's record lap and stop once it is saved
};

// Runs the client until the races are ridden (their results printed),
// the time is up or the server ends the connection. The exit status: 0
// when every race was ridden to its final results (with fetch_record: when
// the record lap was saved). The server's lap records are printed as they
// come ("lap record N: ...").
int run_connected(const ConnectOptions &options);

// rutvale-sim --servers: the race servers on the LAN (and on a list
// service when one is named), asked for `seconds`.
struct ServersOptions {
    bool wanted = false;
    std::string list_service;
    int lan_first_port = 19800, lan_ports = 16;
    double seconds = 2;
};

// Prints one server a line (name, track, riders/maximum, laps or minutes,
// password or open, ping, address; tab-separated); 0, or 1 when nothing
// can be asked.
int run_servers(const ServersOptions &options);
