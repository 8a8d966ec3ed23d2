// The host's rules for what it fetches, which byte range it serves and which
// writes it takes. Addresses are only classified here, never connected to.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#endif

#include "host/address_check.h"
#include "host/byte_range.h"
#include "host/origin_check.h"

namespace {

struct IpCase {
    const char* address;
    bool isPublic;
};

void PrintTo(const IpCase& c, std::ostream* os) { *os << c.address; }

class HostAddressClass : public ::testing::TestWithParam<IpCase> {};

TEST_P(HostAddressClass, OnlyPublicUnicastPasses) {
    TIpAddress ip;
    ASSERT_TRUE(ParseIpText(GetParam().address, ip));
    std::string reason = NonPublicReason(ip);
    EXPECT_EQ(reason.empty(), GetParam().isPublic) << GetParam().address << ": " << reason;
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostAddressClass,
    ::testing::Values(
        IpCase{"127.0.0.1", false}, IpCase{"127.255.255.254", false}, IpCase{"0.0.0.0", false},
        IpCase{"10.1.2.3", false}, IpCase{"172.16.0.1", false}, IpCase{"172.31.255.255", false},
        IpCase{"192.168.1.1", false}, IpCase{"169.254.169.254", false}, IpCase{"100.64.0.1", false},
        IpCase{"224.0.0.1", false}, IpCase{"239.255.255.250", false}, IpCase{"255.255.255.255", false},
        IpCase{"192.0.2.1", false}, IpCase{"198.18.0.1", false}, IpCase{"240.0.0.1", false},
        IpCase{"172.15.255.255", true}, IpCase{"172.32.0.0", true}, IpCase{"8.8.8.8", true},
        IpCase{"93.184.216.34", true}, IpCase{"100.128.0.1", true}, IpCase{"11.0.0.1", true},
        IpCase{"::", false}, IpCase{"::1", false}, IpCase{"fe80::1", false}, IpCase{"fc00::1", false},
        IpCase{"fd12:3456::1", false}, IpCase{"ff02::1", false}, IpCase{"fec0::1", false},
        IpCase{"2001:db8::1", false}, IpCase{"2001::1", false}, IpCase{"100::1", false},
        IpCase{"::ffff:127.0.0.1", false}, IpCase{"::ffff:10.0.0.1", false}, IpCase{"::ffff:8.8.8.8", true},
        IpCase{"::127.0.0.1", false}, IpCase{"64:ff9b::a9fe:a9fe", false}, IpCase{"64:ff9b::808:808", true},
        IpCase{"64:ff9b:1::1", false}, IpCase{"2002:7f00:1::", false}, IpCase{"2002:c0a8:101::", false},
        IpCase{"2002:808:808::", true}, IpCase{"2a00:1450:4001::1", true}, IpCase{"2606:4700::1111", true}));

TEST(HostAddressClass, SocketAddressesOfBothFamilies) {
    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    v4.sin_addr.s_addr = htonl(0x0A000001);  // 10.0.0.1
    TIpAddress ip;
    ASSERT_TRUE(IpFromSockaddr(reinterpret_cast<sockaddr*>(&v4), sizeof v4, ip));
    EXPECT_EQ(FormatIp(ip), "10.0.0.1");
    EXPECT_EQ(NonPublicReason(ip), "private");
    sockaddr_in6 v6{};
    v6.sin6_family = AF_INET6;
    v6.sin6_addr.s6_addr[15] = 1;  // ::1
    ASSERT_TRUE(IpFromSockaddr(reinterpret_cast<sockaddr*>(&v6), sizeof v6, ip));
    EXPECT_EQ(NonPublicReason(ip), "loopback");
    EXPECT_FALSE(IpFromSockaddr(reinterpret_cast<sockaddr*>(&v4), sizeof v4 - 1, ip)) << "short";
    sockaddr other{};
    other.sa_family = AF_UNIX;
    EXPECT_FALSE(IpFromSockaddr(&other, sizeof other, ip));
    EXPECT_FALSE(ParseIpText("127.1", ip)) << "odd spellings are the resolver's business";
}

struct RangeCase {
    const char* header;
    TRangeKind kind;
    uint64_t offset, length;
};

void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.header; }

class HostByteRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(HostByteRange, OfAHundredByteFile) {
    TByteRange r = ChooseRange(GetParam().header, 100);
    EXPECT_EQ(r.Kind, GetParam().kind);
    EXPECT_EQ(r.Offset, GetParam().offset);
    EXPECT_EQ(r.Length, GetParam().length);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostByteRange,
    ::testing::Values(RangeCase{"", TRangeKind::Whole, 0, 100}, RangeCase{"bytes=0-9", TRangeKind::Part, 0, 10},
                      RangeCase{"bytes=90-", TRangeKind::Part, 90, 10}, RangeCase{"bytes=-10", TRangeKind::Part, 90, 10},
                      RangeCase{"bytes=-500", TRangeKind::Part, 0, 100}, RangeCase{"bytes=50-500", TRangeKind::Part, 50, 50},
                      RangeCase{" Bytes = 5-5 ", TRangeKind::Whole, 0, 100}, RangeCase{"BYTES=5-5", TRangeKind::Part, 5, 1},
                      RangeCase{"bytes=100-", TRangeKind::Unsatisfiable, 0, 0}, RangeCase{"bytes=-0", TRangeKind::Unsatisfiable, 0, 0},
                      RangeCase{"bytes=0-1,5-6", TRangeKind::Whole, 0, 100}, RangeCase{"bytes=0-,0-,0-", TRangeKind::Whole, 0, 100},
                      RangeCase{"bytes=9-5", TRangeKind::Whole, 0, 100}, RangeCase{"bytes=a-b", TRangeKind::Whole, 0, 100},
                      RangeCase{"items=0-9", TRangeKind::Whole, 0, 100}, RangeCase{"bytes=18446744073709551615-", TRangeKind::Unsatisfiable, 0, 0},
                      RangeCase{"bytes=99999999999999999999999-", TRangeKind::Whole, 0, 100}));

struct OriginCase {
    const char* origin;
    const char* fetchSite;
    const char* host;
    bool refused;
};

void PrintTo(const OriginCase& c, std::ostream* os) { *os << c.origin << " / " << c.fetchSite << " -> " << c.host; }

class HostCrossSite : public ::testing::TestWithParam<OriginCase> {};

TEST_P(HostCrossSite, WritesFromElsewhereAreRefused) {
    const OriginCase& c = GetParam();
    EXPECT_EQ(IsCrossSiteWrite(c.origin, c.fetchSite, c.host), c.refused);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostCrossSite,
    ::testing::Values(OriginCase{"", "", "localhost:8642", false},
                      OriginCase{"http://localhost:8642", "", "localhost:8642", false},
                      OriginCase{"HTTP://LocalHost:8642", "same-origin", "localhost:8642", false},
                      OriginCase{"http://pics.example", "", "pics.example:80", false},
                      OriginCase{"https://pics.example", "same-origin", "pics.example", false},
                      OriginCase{"https://pics.example:443", "", "pics.example", false},
                      OriginCase{"", "same-site", "pics.example", false},
                      OriginCase{"", "none", "pics.example", false},
                      OriginCase{"http://attacker.example", "", "localhost:8642", true},
                      OriginCase{"http://localhost:8643", "", "localhost:8642", true},
                      OriginCase{"http://localhost:8642.attacker.example", "", "localhost:8642", true},
                      OriginCase{"null", "", "localhost:8642", true},
                      OriginCase{"http://localhost:8642/", "", "localhost:8642", true},
                      OriginCase{"http://localhost:8642", "", "", true},
                      OriginCase{"", "cross-site", "localhost:8642", true},
                      OriginCase{"http://localhost:8642", "Cross-Site", "localhost:8642", true}));

}  // namespace
