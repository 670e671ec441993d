// Datagram transport on POSIX UDP sockets.
#include "platform/datagram.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

// Shared by the whole process and overwritten by the next operation, so a caller reads it through
// net_error_name right after a failure. It points at string literals, so nobody frees it.
const char *last_net_error = nullptr;
bool library_started = false;

void start_library()
{
    library_started = true;
}

void set_error(int error)
{
    last_net_error = net_error_for(error);
}

// The socket's own family (AF_INET6 or AF_INET).
int socket_domain(int s)
{
    int domain = AF_INET;
    socklen_t length = sizeof domain;
    // When the family can't be read the socket counts as IPv4; for a closed descriptor and an IPv4
    // target, bind or sendto then reports the real error.
    if (getsockopt(s, SOL_SOCKET, SO_DOMAIN, &domain, &length) != 0)
        return AF_INET;
    return domain;
}

// An address in the form a socket of a family takes: IPv4 addresses are
// mapped into IPv6 ones for an IPv6 socket. False when an IPv4 socket is
// given an IPv6 address.
bool to_sockaddr(const NetAddress &a, int domain, sockaddr_storage *out, socklen_t *length)
{
    // The mapped form below relies on this: bytes 0 to 9 of the IPv6 address must be zero.
    memset(out, 0, sizeof *out);
    if (domain == AF_INET6) {
        sockaddr_in6 *s = (sockaddr_in6 *)out;
        s->sin6_family = AF_INET6;
        s->sin6_port = a.port;
        if (a.family == NET_IPV4) {
            s->sin6_addr.s6_addr[10] = 0xff;
            s->sin6_addr.s6_addr[11] = 0xff;
            memcpy(&s->sin6_addr.s6_addr[12], a.address, 4);
        } else {
            memcpy(&s->sin6_addr, a.address, 16);
            s->sin6_scope_id = a.scope;
        }
        *length = sizeof *s;
        return true;
    }
    if (a.family != NET_IPV4)
        return false;
    sockaddr_in *s = (sockaddr_in *)out;
    s->sin_family = AF_INET;
    s->sin_port = a.port;
    memcpy(&s->sin_addr, a.address, 4);
    *length = sizeof *s;
    return true;
}

// A socket address as a NetAddress; IPv4-mapped IPv6 addresses become IPv4.
NetAddress from_sockaddr(const sockaddr *address)
{
    // Family 0 stays in place for any other socket family, and net_resolve takes that as a
    // failure.
    NetAddress a;
    if (address->sa_family == AF_INET6) {
        const sockaddr_in6 *s = (const sockaddr_in6 *)address;
        a.port = s->sin6_port;
        // Unwrapping keeps an IPv4 peer equal to itself in net_same_host and the hashes, whichever
        // kind of socket it was heard on.
        if (IN6_IS_ADDR_V4MAPPED(&s->sin6_addr)) {
            a.family = NET_IPV4;
            memcpy(a.address, &s->sin6_addr.s6_addr[12], 4);
        } else {
            a.family = NET_IPV6;
            memcpy(a.address, &s->sin6_addr, 16);
            a.scope = s->sin6_scope_id;
        }
    } else if (address->sa_family == AF_INET) {
        const sockaddr_in *s = (const sockaddr_in *)address;
        a.family = NET_IPV4;
        a.port = s->sin_port;
        memcpy(a.address, &s->sin_addr, 4);
    }
    return a;
}

int nonblocking_socket(int domain)
{
    int s = socket(domain, SOCK_DGRAM, 0);
    if (s < 0)
        return -1;
    int flags = fcntl(s, F_GETFL, 0);
    if (flags < 0 || fcntl(s, F_SETFL, flags | O_NONBLOCK) < 0) {
        // close may change errno, and the callers turn errno into the error name, so the fcntl
        // error is carried across it.
        int error = errno;
        close(s);
        errno = error;
        return -1;
    }
    return s;
}

} // namespace

const char *net_error_for(int error)
{
    switch (error) {
    case EINTR:
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
        // Null lets a caller of net_recv tell "nothing waiting" from a real failure, since both
        // return -1.
        return nullptr;
    case EFAULT:
        return "WSAEFAULT";
    case EINVAL:
        return "WSAEINVAL";
    case EINPROGRESS:
        return "WSAEINPROGRESS";
    case ENOTSOCK:
    case EBADF:
        return "WSAENOTSOCK";
    case EAFNOSUPPORT:
        return "WSAEAFNOSUPPORT";
    case EMSGSIZE:
        return "WSAEMSGSIZE";
    case EOPNOTSUPP:
        return "WSAEOPNOTSUPP";
    case ENETDOWN:
    case ENETUNREACH:
        return "WSAENETDOWN";
    case ENETRESET:
        return "WSAENETRESET";
    case ECONNRESET:
    case ECONNREFUSED:
        return "WSAECONNRESET";
    case EISCONN:
        return "WSAEISCONN";
    case ESHUTDOWN:
        return "WSAESHUTDOWN";
    case ETIMEDOUT:
        return "WSAETIMEDOUT";
    default:
        return "Programmer too lazy error";
    }
}

// Splits off a port, looks the host up, then puts the port into the first address found. The
// result is reset at the start, so it has family 0 whenever false is returned. A failure here
// leaves the error name null.
bool net_resolve(NetAddress *a, const char *text, int default_port)
{
    last_net_error = nullptr;
    start_library();
    *a = NetAddress();
    std::string host = text ? text : "";
    int port = default_port;
    auto read_port = [&](const std::string &digits) {
        int value;
        char extra;
        // The %c catches trailing text: "5000" converts one item and passes, "5000x" converts two
        // and is refused, as is 65536. `port` changes only on success.
        if (sscanf(digits.c_str(), "%d%c", &value, &extra) != 1 || value < 0 || value > 65535)
            return false;
        port = value;
        return true;
    };
    if (!host.empty() && host[0] == '[') {
        size_t close_bracket = host.find(']');
        if (close_bracket == std::string::npos)
            return false;
        // Taken before `host` is cut down: "[::1]:5000" leaves ":5000" here and "::1" as the host.
        std::string rest = host.substr(close_bracket + 1);
        host = host.substr(1, close_bracket - 1);
        if (!rest.empty() && (rest[0] != ':' || !read_port(rest.substr(1))))
            return false;
    } else if (std::count(host.begin(), host.end(), ':') == 1) {
        size_t colon = host.find(':');
        // A tail that is no port stays part of the host name, so "host:abc" goes to the lookup
        // whole, while "host:5000" becomes "host" and 5000. A text with two or more colons and no
        // bracket skips this and is looked up unsplit, as a bare IPv6 address.
        if (read_port(host.substr(colon + 1)))
            host.erase(colon);
    }
    addrinfo hints;
    memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo *found = nullptr;
    if (host.empty() || getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
        return false;
    *a = from_sockaddr(found->ai_addr);
    freeaddrinfo(found);
    if (a->family == 0)
        return false;
    a->port = htons((uint16_t)port);
    return true;
}

int net_socket()
{
    last_net_error = nullptr;
    start_library();
    int s = nonblocking_socket(AF_INET6);
    if (s >= 0) {
        int off = 0;
        // With this option on, the socket would refuse the mapped addresses to_sockaddr builds. If
        // it can't be cleared, the socket is given up for an IPv4 one.
        if (setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off) == 0)
            return s;
        close(s);
    }
    s = nonblocking_socket(AF_INET);
    if (s < 0)
        set_error(errno);
    return s;
}

// IPv6 has no broadcast, so this one is IPv4 whatever net_socket gives.
int net_broadcast_socket()
{
    last_net_error = nullptr;
    start_library();
    int s = nonblocking_socket(AF_INET);
    int on = 1;
    if (s >= 0 && setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
        close(s);
        s = -1;
    }
    if (s < 0)
        set_error(errno);
    return s;
}

bool net_bind(int s, int port)
{
    last_net_error = nullptr;
    sockaddr_storage a;
    memset(&a, 0, sizeof a);
    socklen_t length;
    if (socket_domain(s) == AF_INET6) {
        sockaddr_in6 *six = (sockaddr_in6 *)&a;
        six->sin6_family = AF_INET6;
        six->sin6_port = htons((uint16_t)port);
        six->sin6_addr = in6addr_any;
        length = sizeof *six;
    } else {
        sockaddr_in *four = (sockaddr_in *)&a;
        four->sin_family = AF_INET;
        four->sin_port = htons((uint16_t)port);
        four->sin_addr.s_addr = htonl(INADDR_ANY);
        length = sizeof *four;
    }
    if (bind(s, (const sockaddr *)&a, length) != 0) {
        set_error(errno);
        return false;
    }
    return true;
}

int net_send(int s, const void *bytes, int length, const NetAddress &to)
{
    last_net_error = nullptr;
    sockaddr_storage a;
    socklen_t size;
    if (!to_sockaddr(to, socket_domain(s), &a, &size)) {
        set_error(EAFNOSUPPORT);
        return -1;
    }
    ssize_t n = sendto(s, bytes, (size_t)length, MSG_NOSIGNAL, (const sockaddr *)&a, size);
    if (n < 0) {
        set_error(errno);
        return -1;
    }
    return (int)n;
}

int net_recv(int s, void *buffer, int size, NetAddress *from)
{
    last_net_error = nullptr;
    sockaddr_storage a;
    socklen_t length = sizeof a;
    // An empty datagram gives 0, which is a success, so callers must test for a negative result.
    ssize_t n = recvfrom(s, buffer, (size_t)size, 0, (sockaddr *)&a, &length);
    if (n < 0) {
        set_error(errno);
        return -1;
    }
    if (from)
        *from = from_sockaddr((const sockaddr *)&a);
    return (int)n;
}

void net_close(int s)
{
    last_net_error = nullptr;
    if (s >= 0)
        close(s);
}

void net_shutdown()
{
    last_net_error = nullptr;
    library_started = false;
}

const char *net_error_name()
{
    return last_net_error;
}

bool net_same_host(const NetAddress &a, const NetAddress &b)
{
    // For IPv4 just the first four bytes count; port and scope are left out of the comparison.
    int bytes = a.family == NET_IPV6 ? 16 : 4;
    return a.family == b.family && memcmp(a.address, b.address, (size_t)bytes) == 0;
}

bool net_is_loopback(const NetAddress &a)
{
    static const uint8_t six[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    if (a.family == NET_IPV4)
        return a.address[0] == 127;
    return a.family == NET_IPV6 && memcmp(a.address, six, 16) == 0;
}

bool net_same_address(const NetAddress &a, const NetAddress &b)
{
    return a.port == b.port && net_same_host(a, b);
}

uint64_t net_address_hash(const NetAddress &a, bool with_port)
{
    // FNV-1a over the family, the address bytes and the port.
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint8_t v) { h = (h ^ v) * 1099511628211ull; };
    mix((uint8_t)a.family);
    // Covers the same bytes net_same_host compares, so equal hosts get equal hashes.
    for (int i = 0; i < (a.family == NET_IPV6 ? 16 : 4); ++i)
        mix(a.address[i]);
    if (with_port) {
        // The port is split as stored, in network order, so the hash differs between little-endian
        // and big-endian machines and suits tables in memory only.
        mix((uint8_t)(a.port & 0xff));
        mix((uint8_t)(a.port >> 8));
    }
    return h;
}

bool net_same_network(const NetAddress &a, const NetAddress &b)
{
    // Eight bytes are the /64 prefix: 2001:db8::1 and 2001:db8::2 match, 2001:db8:0:1::1 does not.
    int bytes = a.family == NET_IPV6 ? 8 : 4;
    return a.family == b.family && memcmp(a.address, b.address, (size_t)bytes) == 0;
}

uint64_t net_network_hash(const NetAddress &a)
{
    NetAddress network = a;
    // Clearing the host half gives the addresses net_same_network calls equal the same hash.
    if (a.family == NET_IPV6)
        memset(network.address + 8, 0, 8);
    return net_address_hash(network, false);
}

void net_host_text(const NetAddress &a, char *text, int size)
{
    // "?" remains as the text if inet_ntop fails.
    char host[INET6_ADDRSTRLEN] = "?";
    inet_ntop(a.family == NET_IPV6 ? AF_INET6 : AF_INET, a.address, host, sizeof host);
    snprintf(text, (size_t)size, "%s", host);
}

void net_address_text(const NetAddress &a, char *text, int size)
{
    char host[INET6_ADDRSTRLEN];
    net_host_text(a, host, sizeof host);
    snprintf(text, (size_t)size, a.family == NET_IPV6 ? "[%s]:%d" : "%s:%d", host, ntohs(a.port));
}
