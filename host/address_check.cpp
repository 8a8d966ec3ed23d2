#include "host/address_check.h"

#include <cstring>

#ifndef _WIN32
#include <arpa/inet.h>
#include <netinet/in.h>
#endif

namespace {

struct TV4Range {
    uint32_t Net;
    int Bits;
    const char* Reason;
};

constexpr uint32_t V4(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    return (uint32_t(a) << 24) | (uint32_t(b) << 16) | (uint32_t(c) << 8) | d;
}

// Special-purpose IPv4 blocks: nothing in them is a public web server.
constexpr TV4Range kV4Ranges[] = {
    {V4(0, 0, 0, 0), 8, "unspecified"},        {V4(10, 0, 0, 0), 8, "private"},
    {V4(100, 64, 0, 0), 10, "shared (CGN)"},   {V4(127, 0, 0, 0), 8, "loopback"},
    {V4(169, 254, 0, 0), 16, "link-local"},    {V4(172, 16, 0, 0), 12, "private"},
    {V4(192, 0, 0, 0), 24, "protocol assignments"}, {V4(192, 0, 2, 0), 24, "documentation"},
    {V4(192, 88, 99, 0), 24, "6to4 relay"},    {V4(192, 168, 0, 0), 16, "private"},
    {V4(198, 18, 0, 0), 15, "benchmarking"},   {V4(198, 51, 100, 0), 24, "documentation"},
    {V4(203, 0, 113, 0), 24, "documentation"}, {V4(224, 0, 0, 0), 4, "multicast"},
    {V4(240, 0, 0, 0), 4, "reserved"},
};

std::string V4Reason(uint32_t ip) {
    for (const TV4Range& range : kV4Ranges) {
        uint32_t mask = range.Bits == 0 ? 0 : ~uint32_t(0) << (32 - range.Bits);
        if ((ip & mask) == range.Net) return range.Reason;
    }
    return {};
}

uint32_t V4At(const std::array<uint8_t, 16>& b, int at) {
    return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
}

bool AllZero(const std::array<uint8_t, 16>& b, int from, int to) {
    for (int i = from; i < to; ++i)
        if (b[i] != 0) return false;
    return true;
}

std::string V6Reason(const std::array<uint8_t, 16>& b) {
    auto embedded = [&](int at, const char* form) {
        std::string inner = V4Reason(V4At(b, at));
        return inner.empty() ? std::string() : std::string(form) + " " + inner;
    };
    if (AllZero(b, 0, 16)) return "unspecified";
    if (AllZero(b, 0, 15) && b[15] == 1) return "loopback";
    if (AllZero(b, 0, 10) && b[10] == 0xFF && b[11] == 0xFF) return embedded(12, "mapped");
    if (AllZero(b, 0, 12)) return embedded(12, "compatible");
    // NAT64 well-known prefix 64:ff9b::/96 and the local-use 64:ff9b:1::/48.
    if (b[0] == 0x00 && b[1] == 0x64 && b[2] == 0xFF && b[3] == 0x9B) {
        if (AllZero(b, 4, 12)) return embedded(12, "NAT64");
        return "NAT64 local use";
    }
    if (b[0] == 0x20 && b[1] == 0x02) return embedded(2, "6to4");
    if (b[0] == 0xFF) return "multicast";
    if ((b[0] & 0xFE) == 0xFC) return "unique local";
    if (b[0] == 0xFE && (b[1] & 0xC0) == 0x80) return "link-local";
    if (b[0] == 0xFE && (b[1] & 0xC0) == 0xC0) return "site-local";
    if (b[0] == 0x20 && b[1] == 0x01 && b[2] == 0x0D && b[3] == 0xB8) return "documentation";
    // 2001::/23 holds Teredo, ORCHID and other protocol assignments.
    if (b[0] == 0x20 && b[1] == 0x01 && b[2] < 0x02) return "protocol assignments";
    // Only 2000::/3 is global unicast today.
    if ((b[0] & 0xE0) != 0x20) return "not global unicast";
    return {};
}

}  // namespace

std::string NonPublicReason(const TIpAddress& address) {
    return address.V6 ? V6Reason(address.Bytes) : V4Reason(V4At(address.Bytes, 0));
}

bool IpFromSockaddr(const sockaddr* address, socklen_t length, TIpAddress& out) {
    if (!address) return false;
    TIpAddress result;
    if (address->sa_family == AF_INET && length >= static_cast<socklen_t>(sizeof(sockaddr_in))) {
        sockaddr_in v4;
        std::memcpy(&v4, address, sizeof v4);
        std::memcpy(result.Bytes.data(), &v4.sin_addr, 4);
    } else if (address->sa_family == AF_INET6 && length >= static_cast<socklen_t>(sizeof(sockaddr_in6))) {
        sockaddr_in6 v6;
        std::memcpy(&v6, address, sizeof v6);
        result.V6 = true;
        std::memcpy(result.Bytes.data(), &v6.sin6_addr, 16);
    } else {
        return false;
    }
    out = result;
    return true;
}

bool ParseIpText(std::string_view text, TIpAddress& out) {
    if (text.size() >= INET6_ADDRSTRLEN) return false;
    std::string copy(text);
    TIpAddress result;
    if (inet_pton(AF_INET, copy.c_str(), result.Bytes.data()) == 1) {
        out = result;
        return true;
    }
    result.V6 = true;
    if (inet_pton(AF_INET6, copy.c_str(), result.Bytes.data()) == 1) {
        out = result;
        return true;
    }
    return false;
}

std::string FormatIp(const TIpAddress& address) {
    char text[INET6_ADDRSTRLEN] = {};
    inet_ntop(address.V6 ? AF_INET6 : AF_INET, address.Bytes.data(), text, sizeof text);
    return text;
}
