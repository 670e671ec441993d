// The race server's ban file: any text gives a bounded list of hosts.
#include "fuzz_target.h"

#include "net/server.h"

#include <string>

FUZZ_TARGET(ban_list)
{
    std::vector<NetAddress> bans = ban_list_parse(std::string((const char *)data, size));
    if (bans.size() > 10000)
        __builtin_trap();
    for (const NetAddress &b : bans)
        if (b.family != NET_IPV4 && b.family != NET_IPV6)
            __builtin_trap();
}
