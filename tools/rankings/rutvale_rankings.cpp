// rutvale-rankings: the world's boards of verified laps (service.h), served
// over HTTP until SIGINT or SIGTERM.
//
//   rutvale-rankings [--port N] [--address ADDRESS] [--data FOLDER] [--workers N]
#include "service.h"

#include "files/paths.h"
#include "platform/command_line.h"
#include "platform/crash.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace
{

// Runs the rankings server as a process: reads the options, opens the service, then serves on the
// main thread until told to stop. A second thread waits for the stop signal and ends the serving
// from outside, after which the main thread joins it and closes the service. The exit status is 2
// for a bad command line, 1 when the service can't open or listen, and 0 otherwise.
const char *const usage_text = "usage: rutvale-rankings [OPTION]...\n";

} // namespace

int main(int argc, char **argv)
{
    install_crash_handler("rutvale-rankings");
    RankingsOptions o;
    bool help = false, version = false;
    double port = o.port, workers = 0;
    // The address and folder are stored first and then tested, so an empty value is refused.
    std::vector<CommandOption> options = {
        {"--port", "N", "the TCP port to serve on (default 19880)",
         [&](const char *v) { return parse_whole(v, 1, 65535, &port); }},
        {"--address", "ADDRESS", "the address to serve on (default 0.0.0.0, every IPv4 address; :: for IPv6 too)",
         [&](const char *v) { return *(o.address = v).c_str() != '\0'; }},
        {"--data", "FOLDER", "the service's folder, its database in it (default: rankings in the game's home folder)",
         [&](const char *v) { return *(o.data = v).c_str() != '\0'; }},
        {"--workers", "N", "laps verified at once, 1..64 (default: one per core)",
         [&](const char *v) { return parse_whole(v, 1, 64, &workers); }},
        {"--help", nullptr, "show this help", [&](const char *) { return help = true; }, nullptr, true},
        {"--version", nullptr, "show the version", [&](const char *) { return version = true; }, nullptr, true},
    };
    CommandLineError fault;
    if (!parse_options(argc, argv, options, nullptr, &fault)) {
        fprintf(stderr, "rutvale-rankings: %s\n%s", fault.message.c_str(), usage_text);
        return 2;
    }
    if (help) {
        printf("%sServes the world's boards of Rutvale laps that the game's physics rode again.\n%s", usage_text,
               options_help(options).c_str());
        return 0;
    }
    if (version) {
        printf("rutvale-rankings %s\n", RUTVALE_VERSION);
        return 0;
    }
    // Without --workers the count stays 0, which rankings_open turns into one per core.
    o.port = (int)port;
    o.workers = (int)workers;
    if (!getenv("RV_HOME") && !data_beside_executable())
        setenv("RV_HOME", GAME_DIR, 1);

    // The stop signals are taken by a thread of their own, the others
    // never see them.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    // Threads inherit this mask, so it must be set before any is started; otherwise a signal could
    // end the process without the orderly close.
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    // A client that hangs up mid-answer then causes a failed write, not the end of the process.
    signal(SIGPIPE, SIG_IGN);

    Rankings rankings;
    std::string error;
    if (!rankings_open(&rankings, o, &error)) {
        fprintf(stderr, "rutvale-rankings: %s\n", error.c_str());
        return 1;
    }
    std::thread watcher([&] {
        int signal_number;
        sigwait(&stops, &signal_number);
        printf("stopping\n");
        fflush(stdout);
        rankings_stop(&rankings);
    });
    bool served = rankings_serve(&rankings, &error);
    if (!served) {
        fprintf(stderr, "rutvale-rankings: %s\n", error.c_str());
        // The watcher still sits in sigwait when serving fails, so it is sent the signal itself;
        // without this the join below would never return.
        pthread_kill(watcher.native_handle(), SIGTERM);
    }
    watcher.join();
    rankings_close(&rankings);
    return served ? 0 : 1;
}
