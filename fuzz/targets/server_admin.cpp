// The race server's admin commands: each line of the input is a command,
// given on the console or, when it starts with '/', in the chat of a
// rider who gave the password first. Two riders from two hosts are in the
// race and come back when kicked, so kicks, bans and the ban file's writing
// are reached as well as the race's restarts.
#include "fuzz_target.h"

#include "fuzz_server.h"
#include "net/server.h"
#include "net/wire.h"

#include <string>

FUZZ_TARGET(server_admin)
{
    fuzz_folders();
    Server server;
    fuzz_server_setup(&server, 2);
    server.config.admin_password = "pw";
    server.config.ban_file = "@fuzz-bans.txt";
    fuzz_remove("fuzz-bans.txt");
    double now = 100;
    const uint8_t hello[13] = {NET_HELLO};
    NetAddress hosts[2];
    for (int h = 0; h < 2; ++h) {
        hosts[h].family = NET_IPV4;
        hosts[h].address[0] = 127;
        hosts[h].address[3] = (uint8_t)(1 + h);
        hosts[h].port = 4000;
    }
    auto arrive = [&] {
        for (const NetAddress &from : hosts)
            server_handle(&server, hello, sizeof hello, from, now);
    };
    arrive();
    if (server.clients[0].used)
        server_chat_command(&server, 0, "/admin pw", now);

    std::string text((const char *)data, size);
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line[0] == '/') {
            for (int slot = 0; slot < 40; ++slot)
                if (server.clients[slot].used) {
                    server_chat_command(&server, slot, line, now);
                    break;
                }
        } else {
            server_admin_command(&server, line, -1, now);
        }
        now += 1.0 / 128;
        server_step(&server, now);
        arrive();
        if (server.bans.size() > 10000 || server.config.laps < 1 || server.config.laps > 100 ||
            server.config.minutes < 0 || server.config.minutes > 600)
            __builtin_trap(); // bans bounded, race settings only as the commands allow
    }
}
