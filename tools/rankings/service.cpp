// The rankings service: submissions checked and queued, verified in child
// processes, and the boards served as JSON and as pages.
#include "service.h"

#include "files/digest.h"
#include "files/paths.h"
#include "net/lap_submission.h"
#include "pages.h"
#include "platform/child_process.h"
#include "platform/datagram.h"
#include "platform/utf8.h"
#include "race/ride.h"
#include "race/timing.h"
#include "track/track.h"
#include "track/track_list.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

using nlohmann::json;

namespace
{

// Submissions a network may send: six a minute, bursts of six; pages:
// twenty a second, bursts of sixty. The queue holds at most 256 laps.
const double submissions_per_second = 0.1, submissions_burst = 6, pages_per_second = 20, pages_burst = 60;
// The size limit handed to the rate tables, one for submissions and one for pages.
const size_t max_networks = 4096;
const int max_queued = 256;
const size_t max_name_bytes = 32, max_server_bytes = 64;
// A verification that runs longer than ten minutes is stopped.
const double verify_timeout = 600;

double clock_now()
{
    // The steady clock keeps the rates right when the system's time is set forward or back.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Counts a request against the sender's network in the given table, so that submissions and pages
// have separate allowances.
bool allowed(Rankings *r, RateTable *table, const std::string &ip, double per_second, double burst)
{
    NetAddress a;
    // Addresses that can't be read share the key 0, and so one allowance between them.
    uint64_t key = net_resolve(&a, ip.c_str(), 0) ? net_network_hash(a) : 0;
    // The HTTP server answers on several threads, and this one lock guards both tables. The
    // address is resolved before it is taken, to keep the hold short.
    std::lock_guard<std::mutex> guard(r->rates_lock);
    return rate_allow(table, key, clock_now(), per_second, burst, max_networks);
}

void answer(httplib::Response &res, int status, const json &body)
{
    res.status = status;
    res.set_content(body.dump(), "application/json");
}

void refuse(httplib::Response &res, int status, const std::string &why)
{
    answer(res, status, json{{"error", why}});
}

// A name for the boards: UTF-8, no control characters, 1 to 32 bytes.
bool plain_name(const std::string &name, size_t limit)
{
    if (name.empty() || name.size() > limit || !utf8_valid(name))
        return false;
    // The bytes are read as unsigned because those of multi-byte UTF-8 characters are above 127;
    // as signed values they would be negative and fail the test for control characters.
    for (unsigned char c : name)
        if (c < 32 || c == 127)
            return false;
    return true;
}

} // namespace

bool lap_upload_header(const std::string &demo, std::string *track, std::string *bike)
{
    std::vector<std::string> lines;
    size_t at = 0;
    // The bounds keep a hostile or broken body cheap to turn down: at most 83 lines, the header of
    // 40 riders, none longer than 1024 bytes, and none begun past 64 KB.
    while (lines.size() < 2 + 2 * 40 + 1 && at < demo.size() && at < 64 * 1024) {
        size_t end = demo.find('\n', at);
        if (end == std::string::npos || end - at > 1024)
            return false;
        lines.push_back(demo.substr(at, end - at));
        at = end + 1;
        int riders = 0;
        if (lines.size() == 1 && (sscanf(lines[0].c_str(), "RV06 %d", &riders) != 1 || riders < 1 || riders > 40))
            return false;
        sscanf(lines[0].c_str(), "RV06 %d", &riders);
        if (lines.size() == (size_t)(3 + 2 * riders)) {
            const std::string &controls = lines.back();
            // The rider's index must be below the count, since it selects a line in the list.
            int first = -1;
            if (controls.compare(0, 9, "controls ") != 0 || sscanf(controls.c_str() + 9, "%d", &first) != 1 ||
                first < 0 || first >= riders)
                return false;
            *track = lines[1];
            const std::string &outfit = lines[(size_t)(2 + 2 * first)];
            *bike = outfit.substr(0, outfit.find('|'));
            return !track->empty() && !bike->empty();
        }
    }
    return false;
}

namespace
{

// Rides a submission again: its best flying lap (after the first, which
// starts from the gate) in `ticks`, or why it does not count.
bool ride_again(Rankings *r, const Submission &s, int *ticks, std::string *why)
{
    // Named by the lap's id, so workers riding different laps at once don't share a file.
    std::string file = r->scratch + "/lap-" + std::to_string(s.id) + ".rvdemo";
    FILE *f = fopen(file.c_str(), "wb");
    bool written = f && fwrite(s.demo.data(), 1, s.demo.size(), f) == s.demo.size();
    if (f)
        written = fclose(f) == 0 && written;
    // Closing writes out what is still buffered and can fail on a full disk, so it counts towards
    // success. It stands first in the condition so that the file is closed even after a short
    // write.
    if (!written) {
        remove(file.c_str());
        *why = "the service can't keep the demo to ride it again";
        return false;
    }
    std::string out;
    // The child gets the demo as a file, at most 64 KB is asked of its output, and the time limit
    // keeps one ride from holding a worker forever.
    int status = child_run({r->options.verify, "--verify", file, "--from-gate"}, &out, 1 << 16, verify_timeout);
    remove(file.c_str());
    // Status 1 is the verifier's own refusal, and the first line it printed becomes the reason the
    // player sees. Any other failure, such as a crash, gets the general reason below.
    if (status == 1) {
        *why = out.substr(0, out.find('\n'));
        return false;
    }
    if (status != 0) {
        *why = "the demo is not a ride that can be ridden again";
        return false;
    }
    *ticks = 0;
    // Keeps the shortest lap from the second on. Given "lap 1: ..., ticks 9000", "lap 2: ...,
    // ticks 7480" and "lap 3: ..., ticks 7512", the result is 7480. The number starts 8 characters
    // after the comma, the length of ", ticks ". Zero means none found yet, which is why lengths
    // of zero or less are passed over.
    for (size_t at = 0; at < out.size();) {
        size_t end = out.find('\n', at);
        std::string line = out.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? out.size() : end + 1;
        int lap = 0, length = 0;
        size_t comma = line.find(", ticks ");
        if (sscanf(line.c_str(), "lap %d:", &lap) == 1 && lap >= 2 && comma != std::string::npos &&
            sscanf(line.c_str() + comma + 8, "%d", &length) == 1 && length > 0 && (*ticks == 0 || length < *ticks))
            *ticks = length;
    }
    if (*ticks == 0) {
        *why = "the ride holds no whole flying lap (a lap after the first)";
        return false;
    }
    return true;
}

// The loop of one worker thread: takes a lap, rides it again, and records it as ranked or refused.
// The stop flag is looked at only between laps, so a lap in hand is finished first.
void work(Rankings *r)
{
    while (!r->stopping) {
        Submission s;
        if (!store_take(&r->store, &s)) {
            std::unique_lock<std::mutex> lock(r->queue_lock);
            // A wake-up sent between the empty take and this wait is missed, so the wait ends
            // after a second anyway; a new lap or a stop is then noticed at most about that much
            // late.
            r->queue_wake.wait_for(lock, std::chrono::seconds(1));
            continue;
        }
        int ticks = 0;
        std::string why, track, bike;
        // The result needn't be tested: submit has already read the same header from this demo and
        // turned away any that fail.
        lap_upload_header(s.demo, &track, &bike);
        if (ride_again(r, s, &ticks, &why)) {
            store_rank(&r->store, s.id, ticks, bike, bike_class(bike));
            printf("lap %lld of %s ranked: %s on %s\n", (long long)s.id, s.name.c_str(), lap_time_text(ticks).c_str(),
                   track.c_str());
        } else {
            store_refuse(&r->store, s.id, why);
            printf("lap %lld of %s refused: %s\n", (long long)s.id, s.name.c_str(), why.c_str());
        }
        fflush(stdout);
    }
}

// Takes in a lap: the cheap checks come first, then the signature, and the store is written to
// only once the demo, track and queue have passed. The answer is 202 because the ride is verified
// later by a worker; the client follows it by the id.
void submit(Rankings *r, const httplib::Request &req, httplib::Response &res)
{
    if (!allowed(r, &r->submissions, req.remote_addr, submissions_per_second, submissions_burst))
        return refuse(res, 429, "too many laps from this network: try again in a minute");
    std::string name = req.get_param_value("name"), server = req.get_param_value("server");
    // The default is put in before the signature is checked, so a lap sent without a server must
    // be signed with "offline".
    if (server.empty())
        server = "offline";
    uint8_t key[PLAYER_KEY_BYTES], signature[LAP_SIGNATURE_BYTES];
    if (!plain_name(name, max_name_bytes))
        return refuse(res, 400, "the name must be 1 to 32 bytes of UTF-8 without control characters");
    if (!plain_name(server, max_server_bytes))
        return refuse(res, 400, "the server must be 1 to 64 bytes of UTF-8 without control characters");
    if (!hex_bytes(req.get_param_value("key"), key, sizeof key) ||
        !hex_bytes(req.get_param_value("signature"), signature, sizeof signature))
        return refuse(res, 400, "the key and the signature must be 64 and 128 hex digits");
    // The signature covers the demo, the name and the server together, so none of them can be
    // changed without the player's key.
    if (!lap_signature_valid(key, req.body, name, server, signature))
        return refuse(res, 403, "the signature is not the key's for this lap");
    std::string folder, bike;
    if (!lap_upload_header(req.body, &folder, &bike))
        return refuse(res, 400, "the body is not a demo with a rider's controls");
    auto known = r->track_digests.find(folder);
    if (known == r->track_digests.end())
        return refuse(res, 422, "the track '" + folder + "' is not one this service has");
    // The digest is optional; when sent, it must match this machine's copy of the track, because
    // that copy is what the lap is ridden on again.
    std::string digest = req.get_param_value("track");
    if (!digest.empty() && digest != known->second)
        return refuse(res, 422, "the track '" + folder + "' here is another layout than the lap's");
    if (store_queued(&r->store) >= max_queued)
        return refuse(res, 503, "the queue is full: try again later");
    std::string why;
    // The key in hex is the player's identity on the boards, with the name beside it.
    std::string player = hex_text(key, sizeof key);
    if (!store_player(&r->store, player, name, &why))
        return refuse(res, 409, why);
    Submission s;
    s.track = known->second;
    s.player = player;
    s.name = name;
    s.server = server;
    s.version = req.get_param_value("version").substr(0, 32);
    s.demo = req.body;
    int64_t id = store_submit(&r->store, s);
    if (id == 0)
        return refuse(res, 500, "the lap can't be kept");
    // One lap needs one worker, so a single idle one is woken.
    r->queue_wake.notify_one();
    answer(res, 202, json{{"id", id}, {"place", store_place(&r->store, id)}});
}

void lap_state(Rankings *r, const httplib::Request &req, httplib::Response &res)
{
    Submission s;
    if (!store_get(&r->store, atoll(req.matches[1].str().c_str()), &s, false))
        return refuse(res, 404, "no such lap");
    json j = {{"id", s.id}, {"state", s.state}, {"name", s.name}, {"track", s.track}};
    if (s.state == "queued")
        j["place"] = store_place(&r->store, s.id);
    if (s.state == "ranked") {
        j["ticks"] = s.ticks;
        j["time"] = lap_time_text(s.ticks);
        j["bike"] = s.bike;
    }
    // A refused lap answers 422 with its reason, so a client can tell by the status alone; queued
    // and ranked laps both answer 200.
    if (s.state == "refused") {
        j["error"] = s.reason;
        return answer(res, 422, j);
    }
    answer(res, 200, j);
}

json entry_json(const BoardEntry &e)
{
    return {{"lap", e.submission}, {"name", e.name},     {"key", e.key},     {"bike", e.bike},
            {"date", e.date},      {"server", e.server}, {"ticks", e.ticks}, {"time", lap_time_text(e.ticks)}};
}

} // namespace

// The class is the first run of digits in the bike's name: "MX450 R2" gives "450", and a name
// without digits is "open".
std::string bike_class(const std::string &bike)
{
    size_t first = bike.find_first_of("0123456789");
    if (first == std::string::npos)
        return "open";
    size_t end = bike.find_first_not_of("0123456789", first);
    return bike.substr(first, end == std::string::npos ? std::string::npos : end - first);
}

bool rankings_open(Rankings *r, const RankingsOptions &o, std::string *error)
{
    r->options = o;
    if (r->options.data.empty())
        r->options.data = join_path(home_game_dir(), "rankings");
    if (r->options.verify.empty())
        r->options.verify = game_program("rutvale-sim");
    // The core count can come back as -1 when unknown, so at least one worker is kept.
    if (r->options.workers <= 0)
        r->options.workers = std::max(1, (int)sysconf(_SC_NPROCESSORS_ONLN));
    r->scratch = r->options.data + "/verifying";
    // Creating the scratch folder also creates the data folder above it, which the database needs,
    // so this comes before the store is opened. Only the owner may enter the scratch folder, where
    // players' demos lie while they are ridden.
    std::error_code made;
    std::filesystem::create_directories(r->scratch, made);
    chmod(r->scratch.c_str(), 0700);
    if (!store_open(&r->store, r->options.data + "/rankings.sqlite", error))
        return false;
    // No worker runs until rankings_serve, so nothing is taking laps from the store meanwhile.
    store_requeue(&r->store);
    // The tracks this machine has, by digest: a lap's track is verified on
    // its own copy.
    TrackList list = build_track_list(false);
    for (size_t i = 0; i < list.folders.size(); ++i) {
        Track track;
        // A track that doesn't load is left out, and laps on it are later refused as unknown.
        if (!load_track(&track, list.folders[i], list.names[i]))
            continue;
        std::string digest = digest_hex(track.digest);
        // Filled before the server and workers start, which is why submit can read it without a
        // lock.
        r->track_digests[list.folders[i]] = digest;
        store_track(&r->store, digest, list.names[i]);
        unload_track(&track);
    }
    return true;
}

// Sets up the routes, starts the workers and then blocks in the listening call until rankings_stop
// is called from another thread.
bool rankings_serve(Rankings *r, std::string *error)
{
    r->http = std::make_shared<httplib::Server>();
    httplib::Server &http = *r->http;
    http.set_payload_max_length(RIDE_UNPACKED_MAX);
    http.set_read_timeout(30, 0);
    http.set_pre_routing_handler([r](const httplib::Request &req, httplib::Response &res) {
        // Posts pass through here because submit counts them against its own, stricter allowance.
        if (req.method == "POST")
            return httplib::Server::HandlerResponse::Unhandled;
        if (!allowed(r, &r->pages, req.remote_addr, pages_per_second, pages_burst)) {
            refuse(res, 429, "too many requests from this network");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    http.Post("/api/laps", [r](const httplib::Request &req, httplib::Response &res) { submit(r, req, res); });
    // Up to 18 digits always fit a 64-bit id, so the conversion can't overflow.
    http.Get(R"(/api/laps/(\d{1,18}))",
             [r](const httplib::Request &req, httplib::Response &res) { lap_state(r, req, res); });
    http.Get("/api/tracks", [r](const httplib::Request &, httplib::Response &res) {
        json list = json::array();
        for (const TrackBoard &t : store_tracks(&r->store))
            list.push_back({{"track", t.digest},
                            {"name", t.name},
                            {"class", t.bike_class},
                            {"entries", t.entries},
                            {"record", entry_json(t.record)}});
        answer(res, 200, list);
    });
    http.Get(R"(/api/boards/([0-9a-f]{40}))", [r](const httplib::Request &req, httplib::Response &res) {
        std::string cls = req.has_param("class") ? req.get_param_value("class") : "250";
        // A missing or unreadable offset becomes 0, as does a negative one. The limit is 100 when
        // not given and is otherwise held to 1 to 1000: 5000 gives 1000, and 0 gives 1.
        int offset = std::max(0, atoi(req.get_param_value("offset").c_str()));
        int limit = req.has_param("limit") ? std::clamp(atoi(req.get_param_value("limit").c_str()), 1, 1000) : 100;
        json entries = json::array();
        for (const BoardEntry &e : store_board(&r->store, req.matches[1], cls, offset, limit))
            entries.push_back(entry_json(e));
        answer(res, 200,
               json{{"track", req.matches[1]},
                    {"name", store_track_name(&r->store, req.matches[1])},
                    {"class", cls},
                    {"entries", entries}});
    });
    http.Get(R"(/ghosts/(\d{1,18})\.rvdemo)", [r](const httplib::Request &req, httplib::Response &res) {
        Submission s;
        // Only ranked laps are given out, so a queued or refused demo can't be fetched; it gets
        // the same 404 as an unknown id.
        if (!store_get(&r->store, atoll(req.matches[1].str().c_str()), &s, true) || s.state != "ranked" ||
            s.demo.empty())
            return refuse(res, 404, "no such ranked lap");
        res.set_content(s.demo, "application/octet-stream");
    });
    http.Get("/", [r](const httplib::Request &, httplib::Response &res) {
        res.set_content(tracks_page(store_tracks(&r->store)), "text/html; charset=utf-8");
    });
    http.Get(R"(/tracks/([0-9a-f]{40}))", [r](const httplib::Request &req, httplib::Response &res) {
        std::string cls = req.has_param("class") ? req.get_param_value("class") : "250";
        std::string digest = req.matches[1];
        res.set_content(
            board_page(digest, store_track_name(&r->store, digest), cls, store_board(&r->store, digest, cls, 0, 100)),
            "text/html; charset=utf-8");
    });
    // The workers start before the port is bound, so a failure to bind has to stop them too;
    // rankings_close then joins them.
    for (int k = 0; k < r->options.workers; ++k)
        r->workers.emplace_back(work, r);
    if (!http.bind_to_port(r->options.address, r->options.port)) {
        *error = "can't listen on " + r->options.address + " port " + std::to_string(r->options.port);
        rankings_stop(r);
        return false;
    }
    printf("rutvale-rankings listening on %s port %d, %d verifying at once, data in %s\n", r->options.address.c_str(),
           r->options.port, r->options.workers, r->options.data.c_str());
    fflush(stdout);
    http.listen_after_bind();
    return true;
}

// May be called more than once: the watcher, a failed bind and rankings_close each call it. The
// flag is set before the wake-up, so that woken workers find it and leave their loop.
void rankings_stop(Rankings *r)
{
    r->stopping = true;
    r->queue_wake.notify_all();
    if (r->http)
        r->http->stop();
}

void rankings_close(Rankings *r)
{
    rankings_stop(r);
    // The workers use the store up to their last lap, so they are joined before it closes. This
    // can wait for a verification in progress.
    for (std::thread &t : r->workers)
        t.join();
    r->workers.clear();
    store_close(&r->store);
}
