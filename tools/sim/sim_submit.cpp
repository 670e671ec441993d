/*
 * Reads a demo whole into memory, sends it with the player's key to a rankings service and then
 * asks for the lap's state until it is ranked, refused or out of time. The id in the first answer
 * links the two halves, as it forms the address that is polled. Local failures end the run before
 * anything is sent.
 */
#include "sim_submit.h"

#include "files/game_file.h"
#include "net/rankings_client.h"
#include "race/ride.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <thread>

int run_submit(const SubmitOptions &o)
{
    GameFile *f = gf_open(o.demo.c_str(), "rb");
    std::string demo;
    // The size is checked before memory is taken for it. A file too large, a short read and an
    // empty file all leave demo empty and share one error below.
    if (f && gf_remaining(f) <= RIDE_UNPACKED_MAX) {
        demo.resize(gf_remaining(f));
        if (gf_read(f, &demo[0], demo.size()) != demo.size())
            demo.clear();
    }
    gf_close(f);
    if (demo.empty()) {
        fprintf(stderr, "rutvale-sim: can't read the demo '%s'\n", o.demo.c_str());
        return 2;
    }
    PlayerKey key;
    std::string error;
    if (!player_key_load("@rankings.key", &key, &error)) {
        fprintf(stderr, "rutvale-sim: %s\n", error.c_str());
        return 2;
    }
    std::string service = o.service;
    // The path added later begins with a slash, so trailing ones would be doubled.
    while (!service.empty() && service.back() == '/')
        service.pop_back();
    HttpAnswer a = rankings_send_lap(service, demo, o.name, o.server, key, 60);
    if (a.status == 0) {
        fprintf(stderr, "rutvale-sim: can't reach the rankings service %s: %s\n", service.c_str(), a.error.c_str());
        return 2;
    }
    // With exceptions turned off, text that is not JSON gives a discarded value, for which
    // is_object() is false.
    nlohmann::json answer = nlohmann::json::parse(a.body, nullptr, false);
    if (a.status != 202 || !answer.is_object() || !answer.contains("id")) {
        std::string why = answer.is_object() && answer.contains("error") && answer["error"].is_string()
                              ? answer["error"].get<std::string>()
                              : a.body.substr(0, 200);
        printf("refused (%ld): %s\n", a.status, why.c_str());
        // A 4xx status is a refusal and returns 1. Others, such as 503 or a 200, return 2.
        return a.status >= 400 && a.status < 500 ? 1 : 2;
    }
    long long id = answer["id"].is_number_integer() ? answer["id"].get<long long>() : 0;
    printf("sent: lap %lld, place %d in the queue\n", id,
           answer["place"].is_number_integer() ? answer["place"].get<int>() : 0);
    // Shows the place in the queue at once, even through a pipe, before the long wait.
    fflush(stdout);
    auto start = std::chrono::steady_clock::now();
    // The limit is checked between requests, so a slow last answer can run past it.
    while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < o.seconds) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        HttpAnswer s = http_get(service + "/api/laps/" + std::to_string(id), 1 << 16, 30);
        nlohmann::json state = nlohmann::json::parse(s.body, nullptr, false);
        // An unreadable answer is not final; the next round asks again after 250 ms.
        if (!state.is_object() || !state.contains("state") || !state["state"].is_string())
            continue;
        std::string now = state["state"];
        if (now == "ranked") {
            printf("ranked: %s\n", state.value("time", std::string()).c_str());
            return 0;
        }
        if (now == "refused") {
            printf("refused (%ld): %s\n", s.status, state.value("error", std::string()).c_str());
            return 1;
        }
    }
    fprintf(stderr, "rutvale-sim: the lap was not verified within %.0f s\n", o.seconds);
    return 2;
}
