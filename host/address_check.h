#pragma once
// Which network addresses the host may fetch pictures from. A picture
// address a client posts must not make the host reach into its own machine
// or network, so only public unicast addresses pass.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <sys/socket.h>
#endif

struct TIpAddress {
    bool V6 = false;
    std::array<uint8_t, 16> Bytes{};  // IPv4 in the first four bytes
};

// Empty for a public unicast address; otherwise what kind of address it is
// ("loopback", "private", "link-local", ...), for the host's log.
// IPv6 forms that carry an IPv4 address (mapped, compatible, NAT64, 6to4)
// are judged by the IPv4 address inside.
std::string NonPublicReason(const TIpAddress& address);

// The address of an IPv4 or IPv6 socket address; false for other families.
bool IpFromSockaddr(const sockaddr* address, socklen_t length, TIpAddress& out);

// Standard text forms only: dotted quad or IPv6 (no brackets, no zone).
bool ParseIpText(std::string_view text, TIpAddress& out);

std::string FormatIp(const TIpAddress& address);
