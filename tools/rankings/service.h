// rutvale-rankings: one board per track and bike class of every lap the
// game's physics has ridden again, from race servers and players alike.
//
// HTTP (cpp-httplib: one header and a small library Debian keeps, a
// thread pool of its own, limits on what it reads; nothing to run beside
// it, unlike libmicrohttpd's callbacks or Boost.Beast's asynchronous
// plumbing):
//   POST /api/laps?name=N&key=K&signature=S&server=V&version=P   the body a
//        demo of a ride from the gate (race/ride.h): 202 with the
//        submission's id and place in the queue, or 4xx and the reason
//   GET  /api/laps/ID        its state: queued (place), verifying, ranked
//        (the lap), or 422 refused and why
//   GET  /api/tracks         every board: track, class, entries, record
//   GET  /api/boards/DIGEST?class=C&offset=O&limit=L   a board's entries
//   GET  /ghosts/ID.rvdemo   a ranked lap's demo, to race as a ghost
//   GET  /  and  /tracks/DIGEST?class=C   the same as pages (plain HTML)
// Laps are verified by rutvale-sim --verify --from-gate in child
// processes, as many at once as the machine has cores.
#pragma once

#include "net/lobby.h"
#include "store.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib
{
class Server;
}

struct RankingsOptions {
    std::string address = "0.0.0.0";
    int port = 19880;
    std::string data;   // the service's folder (its database); empty: the home's "rankings"
    int workers = 0;    // verifications at once; 0: one per core
    std::string verify; // the verifying program; empty: rutvale-sim beside this one
};

struct Rankings {
    RankingsOptions options;
    Store store;
    std::map<std::string, std::string> track_digests; // a track folder here, and its digest
    std::string scratch;                              // where demos wait while verified
    std::mutex rates_lock;
    RateTable submissions, pages; // by network
    std::shared_ptr<httplib::Server> http;
    std::vector<std::thread> workers;
    std::mutex queue_lock;
    std::condition_variable queue_wake;
    std::atomic<bool> stopping{false};
};

// Opens the store and reads the tracks this machine has; false with a
// message when it cannot.
bool rankings_open(Rankings *rankings, const RankingsOptions &options, std::string *error);
// Serves until rankings_stop (from another thread or a signal's watcher);
// false with a message when the port cannot be had.
bool rankings_serve(Rankings *rankings, std::string *error);
void rankings_stop(Rankings *rankings);
void rankings_close(Rankings *rankings);

// The bike class of a bike ("250" for "crf250(2009)"); "open" when its name
// holds no size.
std::string bike_class(const std::string &bike);

// What a lap sent in says of itself before it is kept: its track folder
// and the bike of its first rider with controls (a demo's header, at most
// 64 KB of it read). False when it is not a demo with a rider's controls.
bool lap_upload_header(const std::string &demo, std::string *track, std::string *bike);
