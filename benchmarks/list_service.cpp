// list_service: rutvale-server --list-service with 1,000 race servers
// registered (from 63 loopback hosts, 16 ports each, as the service's
// bound per host allows) answering whole-list requests at a steady rate
// on the loopback. Prints the service's share of one core and its memory.
//
//   build/list_service [REQUESTS_A_SECOND] [SECONDS] [SERVERS]
#include "net/lobby.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

double seconds_now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A non-blocking UDP socket bound to a loopback address.
int loopback_socket(uint32_t host)
{
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0)
        return -1;
    fcntl(s, F_SETFL, O_NONBLOCK);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(host);
    if (bind(s, (sockaddr *)&a, sizeof a) != 0) {
        close(s);
        return -1;
    }
    return s;
}

void send_to(int s, const std::vector<uint8_t> &bytes, int port)
{
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons((uint16_t)port);
    sendto(s, bytes.data(), bytes.size(), 0, (sockaddr *)&a, sizeof a);
}

// The service's CPU time (user and system) in seconds.
double cpu_seconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string field;
    double ticks = 0;
    for (int i = 1; i <= 15 && in >> field; ++i)
        if (i == 14 || i == 15)
            ticks += atof(field.c_str());
    return ticks / (double)sysconf(_SC_CLK_TCK);
}

// "VmRSS" or "VmHWM" of the service, in kB.
long memory_kb(pid_t pid, const char *key)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, strlen(key), key) == 0)
            return atol(line.c_str() + strlen(key) + 1);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    int rate = argc > 1 ? atoi(argv[1]) : 100;
    double seconds = argc > 2 ? atof(argv[2]) : 20;
    int servers = argc > 3 ? atoi(argv[3]) : 1000;
    int port = 30000 + getpid() % 20000;
    pid_t service = fork();
    if (service == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        execl(SERVER_EXE, SERVER_EXE, "--list-service", "--port", std::to_string(port).c_str(), (char *)nullptr);
        _exit(127);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    // The race servers: sockets on 127.0.H.L, registering with the
    // challenge they are sent.
    std::vector<int> registered;
    for (int n = 0; n < servers; ++n) {
        int s = loopback_socket(0x7f000000u | (uint32_t)(1 + n / 16) << 8 | 1u);
        if (s < 0) {
            fprintf(stderr, "list_service: can't bind server %d\n", n);
            return 1;
        }
        registered.push_back(s);
    }
    // Registered as a race server does: again with the challenge it is
    // sent, until the service answers with the same challenge (listed).
    // Datagrams lost on the way are sent again.
    std::vector<uint32_t> challenges(registered.size(), 0);
    std::vector<bool> listed(registered.size(), false);
    size_t listed_count = 0;
    for (double until = seconds_now() + 10, resend = 0; seconds_now() < until && listed_count < registered.size();) {
        if (seconds_now() >= resend) {
            for (size_t n = 0, sent = 0; n < registered.size(); ++n)
                if (!listed[n]) {
                    send_to(registered[n], lobby_register((uint32_t)n, challenges[n]), port);
                    if (++sent % 100 == 0)
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
            resend = seconds_now() + 0.5;
        }
        for (size_t n = 0; n < registered.size(); ++n) {
            uint8_t buffer[64];
            ssize_t got = recv(registered[n], buffer, sizeof buffer, 0);
            uint32_t challenge;
            if (got <= 0 || !lobby_read_challenge(buffer, (int)got, &challenge) || listed[n])
                continue;
            if (challenge == challenges[n]) {
                listed[n] = true;
                ++listed_count;
            } else {
                challenges[n] = challenge;
                send_to(registered[n], lobby_register((uint32_t)n, challenge), port);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    // The players: each whole-list request from the next socket of a pool,
    // page after page as its answers come.
    const int pool = std::max(rate * 2, 16);
    std::vector<int> players;
    for (int n = 0; n < pool; ++n)
        players.push_back(loopback_socket(0x7f000000u | 200u << 16 | (uint32_t)(1 + n)));
    std::vector<int> got_entries(pool, -1);
    int lists_asked = 0, lists_whole = 0, pages = 0, largest = 0;
    double cpu_before = cpu_seconds(service), start = seconds_now(), next_ask = start;
    while (seconds_now() - start < seconds) {
        double now = seconds_now();
        while (next_ask <= now) {
            int p = lists_asked++ % pool;
            got_entries[p] = 0;
            send_to(players[p], lobby_list_query((uint32_t)p, 0), port);
            next_ask += 1.0 / rate;
        }
        for (int p = 0; p < pool; ++p) {
            uint8_t buffer[LOBBY_LIST_QUERY_BYTES + 16];
            ssize_t got;
            while ((got = recv(players[p], buffer, sizeof buffer, 0)) > 0) {
                ListPage page;
                if (!lobby_read_list(buffer, (int)got, &page))
                    continue;
                ++pages;
                largest = std::max(largest, page.total);
                got_entries[p] += (int)page.entries.size();
                int next = page.first + (int)page.entries.size();
                if (next < page.total && !page.entries.empty())
                    send_to(players[p], lobby_list_query((uint32_t)p, next), port);
                else if (got_entries[p] == page.total)
                    ++lists_whole;
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    double wall = seconds_now() - start, cpu = cpu_seconds(service) - cpu_before;
    long rss = memory_kb(service, "VmRSS:"), peak = memory_kb(service, "VmHWM:");
    kill(service, SIGTERM);
    waitpid(service, nullptr, 0);
    printf("list_service: %d servers listed; %d whole-list requests a second for %.0f s: %d asked, %d answered "
           "whole (%d pages, %.0f a second)\n",
           largest, rate, wall, lists_asked, lists_whole, pages, pages / wall);
    printf("list_service: %.2f %% of one core, %.1f MB resident (peak %.1f MB)\n", 100 * cpu / wall, rss / 1024.0,
           peak / 1024.0);
    return largest == servers ? 0 : 1;
}
