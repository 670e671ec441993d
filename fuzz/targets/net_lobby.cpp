// The lobby datagrams: the list service's handler (registrations, info
// updates and list questions from a few addresses, with time moving on so
// entries expire), and the server browser taking them as answers and list
// pages (on its own or its broadcast socket, the list service being one of
// the addresses). Each datagram is an address byte, a length byte and its
// bytes.
#include "fuzz_target.h"

#include "net/browser.h"
#include "net/list_service.h"
#include "net/server.h"

FUZZ_TARGET(net_lobby)
{
    server_log_quiet = true;
    ListService service;
    service.secret = 1;
    service.max_entries = 8;
    service.max_per_host = 3;
    double now = 100;
    ServerBrowser browser; // its rounds' question number is 0
    browser.have_list_address = true;
    browser.list_address.family = NET_IPV4;
    browser.list_address.address[0] = 10;
    browser.list_address.port = 4000;
    for (size_t at = 0; at + 2 <= size;) {
        uint8_t head = data[at];
        NetAddress from;
        from.family = head & 1 ? NET_IPV6 : NET_IPV4;
        from.address[0] = 10;
        from.address[3] = (uint8_t)(head >> 1 & 3);
        from.port = (uint16_t)(4000 + (head >> 3 & 3));
        size_t length = data[at + 1] * 8u;
        at += 2;
        if (length > size - at)
            length = size - at;
        const uint8_t *bytes = data + at;
        // A registration carrying the challenge when asked to, so that the
        // listed paths are reached too.
        std::vector<uint8_t> own;
        if (head & 0x20 && length >= 1 && bytes[0] == LOBBY_REGISTER) {
            own = lobby_register(head, list_service_challenge(service, from));
            bytes = own.data(), length = own.size();
        }
        list_service_handle(&service, bytes, (int)length, from, now);
        uint32_t nonce;
        ServerInfo info;
        ListPage page;
        if (lobby_read_info(bytes, (int)length, &nonce, &info) &&
            (info.name.size() > LOBBY_TEXT_MAX || info.riders > 40))
            __builtin_trap();
        if (lobby_read_list(bytes, (int)length, &page) && page.entries.size() > LOBBY_LIST_PAGE)
            __builtin_trap();
        if (lobby_read_info_list(bytes, (int)length, &page) &&
            (page.entries.size() > LOBBY_LIST_PAGE || page.infos.size() != page.entries.size() ||
             page.known.size() != page.entries.size()))
            __builtin_trap();
        uint32_t challenge;
        if (lobby_read_info_update(bytes, (int)length, &challenge, &info) && info.name.size() > LOBBY_TEXT_MAX)
            __builtin_trap();
        browser_take(&browser, bytes, (int)length, from, head & 0x40, now);
        std::vector<FoundServer> rows = browser_servers(browser);
        for (size_t i = 0; i < rows.size(); ++i)
            for (size_t k = i + 1; k < rows.size(); ++k)
                if (net_same_address(rows[i].address, rows[k].address))
                    __builtin_trap(); // a row is its address
        at += length;
        now += head >> 6;
        if ((int)service.entries.size() > service.max_entries || service.addresses.size() != service.entries.size())
            __builtin_trap(); // bounded, and the listed addresses follow the entries
    }
}
