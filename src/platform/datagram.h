// Datagram transport: a thin layer over UDP sockets, IPv4 and IPv6.
// Resolving "host:port" and "[v6]:port" texts, non-blocking sockets,
// sending and receiving. Every
// operation first clears the last error name and sets it on failure; the
// callers build their messages from it ("sendto error (%.100s)").
//
// The client never binds a port (the system picks one at its first send);
// the race server binds its listening port with net_bind. A socket is an
// IPv6 one that also speaks IPv4 (addresses of IPv4 peers arrive as plain
// IPv4 addresses), or an IPv4 one where the system has no IPv6.
#pragma once

#include <cstdint>

enum { NET_IPV4 = 4, NET_IPV6 = 6, NET_ADDRESS_TEXT = 64 };

// A peer's address: IPv4 (the first four bytes of `address`) or IPv6.
struct NetAddress {
    uint16_t family = 0; // NET_IPV4 or NET_IPV6; 0: none
    uint16_t port = 0;   // network byte order
    uint8_t address[16] = {};
    uint32_t scope = 0; // an IPv6 link-local address's interface
};

// Resolves "host", "host:port" (the port after the last ':' when it reads as
// a number), "[v6 address]:port", "[v6 address]" or a bare IPv6 address
// into an address, with the default port when none is given. A name
// resolving to both families gives the system's preferred one. False when
// the host does not resolve.
bool net_resolve(NetAddress *address, const char *text, int default_port);

// A non-blocking datagram socket for both families, or -1.
int net_socket();

// A non-blocking IPv4 socket allowed to send broadcasts (the LAN's servers
// are asked through it), or -1.
int net_broadcast_socket();

// Binds a socket to a local port on every interface (the server's port).
bool net_bind(int socket, int port);

// Sends a datagram; the bytes sent or -1.
int net_send(int socket, const void *bytes, int length, const NetAddress &to);

// Receives a datagram; its length, or -1 (with no error name when nothing
// was waiting). A datagram longer than the buffer is cut to it.
int net_recv(int socket, void *buffer, int size, NetAddress *from);

void net_close(int socket);

// Clears the library-started flag (nothing else to do on this platform).
void net_shutdown();

// The error name of the last failed operation, or null.
const char *net_error_name();

// The error name for an errno value (null for the ones that are not
// errors: interrupted, would block).
const char *net_error_for(int error);

// Whether two addresses are the same host and port.
bool net_same_address(const NetAddress &a, const NetAddress &b);

// Whether an address is this machine's own loopback (127.0.0.0/8, ::1).
bool net_is_loopback(const NetAddress &address);

// Whether two addresses are the same host, whatever their ports.
bool net_same_host(const NetAddress &a, const NetAddress &b);

// A hash of the host and, when asked, the port (for tables of peers).
uint64_t net_address_hash(const NetAddress &address, bool with_port);

// Whether two addresses are on one network as limits count them: the same
// IPv4 address, or the same IPv6 /64 (a host's privacy addresses change
// within its /64, so one host is never many).
bool net_same_network(const NetAddress &a, const NetAddress &b);

// A key for the network of an address, as net_same_network tells them apart.
uint64_t net_network_hash(const NetAddress &address);

// "a.b.c.d:port" or "[v6]:port" (NET_ADDRESS_TEXT bytes are enough).
void net_address_text(const NetAddress &address, char *text, int size);

// The host alone: "a.b.c.d" or the IPv6 address without brackets.
void net_host_text(const NetAddress &address, char *text, int size);
