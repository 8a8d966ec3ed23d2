// The WinHTTP client against a loopback server of the test's own: the bytes
// it sends, its limits and its failures, worded as the Linux client words them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

// Before any Windows header: the program's message numbers share their names
// with the Windows macros.
#include "platform/http/http_client.h"

#include "loopback_server.h"

namespace {

using platform::THttpBodySource;
using platform::THttpClient;
using platform::THttpPostProgress;
using platform::THttpResult;
using win32test::TCannedReply;
using win32test::TClosedPort;
using win32test::TLoopbackServer;

const std::vector<std::string> kHeaders = {
    "Accept: text/html, */*;q=0.1",
    "Accept-Language: ru-RU,ru;q=0.9,en;q=0.8",
    "Cookie: puid=abc",
};

void Configure(THttpClient& http) {
    http.SetUserAgent("Vornika (ver. 1.0)");
    http.SetHeaders(kHeaders);
    http.SetTimeouts({5000, 1, 10, 10000});
}

THttpBodySource BodyOf(const std::string& bytes, std::size_t& offset) {
    return {bytes.size(), [&bytes, &offset](char* dest, std::size_t size) {
                const std::size_t n = std::min(size, bytes.size() - offset);
                std::memcpy(dest, bytes.data() + offset, n);
                offset += n;
                return n;
            }};
}

struct TProgressLog {
    std::vector<uint64_t> Starts, Sent;
    int SendDone = 0, ReceiveDone = 0;
    THttpPostProgress Callbacks() {
        return {[this](uint64_t t) { Starts.push_back(t); }, [this](uint64_t s) { Sent.push_back(s); },
                [this] { ++SendDone; }, [this] { ++ReceiveDone; }};
    }
};

TCannedReply Answer(int status, std::string body, std::string extraHead = {}) {
    TCannedReply reply;
    reply.Status = status;
    reply.Body = std::move(body);
    reply.ExtraHead = std::move(extraHead);
    return reply;
}

std::string Domain(const TLoopbackServer& server) {
    if (server.Port() == 0) ADD_FAILURE() << "the loopback server found no port";
    return "up7.localhost:" + std::to_string(server.Port()); }

// The request's head as it arrived, up to and with the blank line.
std::string HeadOf(const std::string& request) {
    const std::size_t end = request.find("\r\n\r\n");
    return end == std::string::npos ? request : request.substr(0, end + 4);
}

// The head the Linux client sends for these lines, and the one line WinHTTP
// adds at its end: it keeps the connection open by saying so.
std::string ExpectedHead(const std::string& requestLine, const std::vector<std::string>& lines) {
    std::string head = requestLine + "\r\n";
    for (const std::string& line : lines) head += line + "\r\n";
    return head + "Connection: Keep-Alive\r\n\r\n";
}

TEST(WinHttpClient, MultipartPostGoesOutAsTheLinuxClientSendsIt) {
    TLoopbackServer server(Answer(200, "http://a/1\r\nhttp://a/2\r\nhttp://a/3\r\n"));
    THttpClient http;
    Configure(http);
    // Bytes that a text protocol could mangle: NUL, CR LF, high bytes.
    std::string body = "--------121326101010123\r\nContent-Disposition: form-data; name=\"file1\"; "
                       "filename=\"1.png\"\r\nContent-Type: image/png\r\n\r\n";
    body += std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    for (int i = 0; i < 200000; ++i) body += static_cast<char>(i * 7 % 256);
    body += "\r\n----------121326101010123--\r\n";
    std::size_t offset = 0;
    TProgressLog log;
    const THttpResult r = http.Post("http://" + Domain(server) + "/uploadpic/",
                                    "multipart/form-data; boundary=--------121326101010123", BodyOf(body, offset),
                                    log.Callbacks());
    ASSERT_TRUE(r.Ok) << r.Error;
    EXPECT_EQ(r.Status, 200);
    EXPECT_EQ(r.Body, "http://a/1\r\nhttp://a/2\r\nhttp://a/3\r\n");

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string& raw = requests[0];
    const std::vector<std::string> expected = {
        "Host: " + Domain(server),
        "User-Agent: Vornika (ver. 1.0)",
        kHeaders[0],
        kHeaders[1],
        kHeaders[2],
        "Content-Type: multipart/form-data; boundary=--------121326101010123",
        "Content-Length: " + std::to_string(body.size()),
    };
    EXPECT_EQ(HeadOf(raw), ExpectedHead("POST /uploadpic/ HTTP/1.1", expected));
    EXPECT_TRUE(raw.substr(HeadOf(raw).size()) == body) << "the body arrived changed";

    EXPECT_EQ(log.Starts, std::vector<uint64_t>{body.size()});
    ASSERT_FALSE(log.Sent.empty());
    EXPECT_EQ(log.Sent.back(), body.size());
    EXPECT_TRUE(std::is_sorted(log.Sent.begin(), log.Sent.end()));
    EXPECT_EQ(log.SendDone, 1);
    EXPECT_EQ(log.ReceiveDone, 1);
}

TEST(WinHttpClient, GetCarriesTheSameHeadLines) {
    TLoopbackServer server(Answer(200, "usn=up1\nappver=1.0"));
    THttpClient http;
    Configure(http);
    const THttpResult r = http.Get("http://" + Domain(server) + "/uploadparams/");
    ASSERT_TRUE(r.Ok) << r.Error;
    EXPECT_EQ(r.Body, "usn=up1\nappver=1.0");
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string& raw = requests[0];
    const std::vector<std::string> expected = {
        "Host: " + Domain(server), "User-Agent: Vornika (ver. 1.0)", kHeaders[0], kHeaders[1], kHeaders[2],
    };
    EXPECT_EQ(raw, ExpectedHead("GET /uploadparams/ HTTP/1.1", expected)) << "a GET carries no body";
}

struct AnswerCase {
    const char* name;
    TCannedReply reply;
    std::size_t cap;
    bool ok;
    long status;
    std::string error;
};

class WinHttpAnswer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(WinHttpAnswer, IsTakenOrRefusedAsOnLinux) {
    const AnswerCase& c = GetParam();
    TLoopbackServer server(c.reply);
    THttpClient http;
    Configure(http);
    http.SetMaxAnswerBytes(c.cap);
    const THttpResult r = http.Get("http://" + Domain(server) + "/uploadparams/");
    EXPECT_EQ(r.Ok, c.ok) << r.Error;
    EXPECT_EQ(r.Status, c.status);
    EXPECT_EQ(r.Error, c.error);
    EXPECT_EQ(r.Body, c.ok ? c.reply.Body : "");
    // A redirect is handed back, never followed.
    EXPECT_EQ(server.Requests().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WinHttpAnswer,
    ::testing::Values(AnswerCase{"JustUnderTheCap", Answer(200, std::string(1000, 'x')), 1000, true, 200, ""},
                      AnswerCase{"OneByteOverTheCap", Answer(200, std::string(1001, 'x')), 1000, false, 200,
                                 "the answer is too large"},
                      AnswerCase{"LargeAnswerOverTheCap", Answer(200, std::string(300000, 'y')), 200000, false, 200,
                                 "the answer is too large"},
                      AnswerCase{"ErrorStatus", Answer(404, "missing"), 1000, false, 404, "HTTP status 404"},
                      AnswerCase{"RedirectNotFollowed",
                                 Answer(302, "", "Location: /elsewhere/\r\n"),
                                 1000,
                                 false,
                                 302,
                                 "HTTP status 302"}),
    [](const auto& info) { return std::string(info.param.name); });

struct TimeoutCase {
    const char* name;
    platform::THttpTimeouts timeouts;
    std::string error;
};

class WinHttpTimeout : public ::testing::TestWithParam<TimeoutCase> {};

TEST_P(WinHttpTimeout, StalledServerIsGivenUp) {
    const TimeoutCase& c = GetParam();
    TCannedReply stall;
    stall.Stall = true;
    TLoopbackServer server(stall);
    THttpClient http;
    Configure(http);
    http.SetTimeouts(c.timeouts);
    std::string body = "field";
    std::size_t offset = 0;
    TProgressLog log;
    const THttpResult r = http.Post("http://" + Domain(server) + "/uploadpic/", "text/plain", BodyOf(body, offset),
                                    log.Callbacks());
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Error, c.error);
    EXPECT_EQ(log.SendDone, 1);
    EXPECT_EQ(log.ReceiveDone, 0) << "no answer arrived";
    EXPECT_EQ(server.Requests().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, WinHttpTimeout,
                         ::testing::Values(TimeoutCase{"WholeAnswerTooLate", {5000, 1, 30, 1500},
                                                       "the answer took too long"},
                                           TimeoutCase{"NothingArrivesForTooLong", {5000, 1, 1, 0},
                                                       "Timeout was reached"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WinHttpClient, RefusedConnectionIsReportedAsOnLinux) {
    TClosedPort closed;
    ASSERT_NE(closed.Port(), 0);
    THttpClient http;
    Configure(http);
    std::string body = "x";
    std::size_t offset = 0;
    TProgressLog log;
    const THttpResult r = http.Post("http://127.0.0.1:" + std::to_string(closed.Port()) + "/uploadpic/",
                                    "text/plain", BodyOf(body, offset), log.Callbacks());
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Error, "Couldn't connect to server");
    EXPECT_EQ(log.Starts.size(), 1u);
    EXPECT_EQ(log.SendDone, 1) << "sending ends, also when it ends early";
    EXPECT_EQ(log.ReceiveDone, 0);
}

TEST(WinHttpClient, AbortFlagEndsAWaitForAStalledServer) {
    TCannedReply stall;
    stall.Stall = true;
    TLoopbackServer server(stall);
    THttpClient http;
    Configure(http);
    http.SetTimeouts({5000, 1, 600, 600000});  // only the flag can end this wait
    std::atomic<bool> abort{false};
    http.SetAbortFlag(&abort);
    std::thread raiser([&] {
        while (server.Requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        abort = true;
    });
    const THttpResult r = http.Get("http://" + Domain(server) + "/uploadparams/");
    raiser.join();
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Error, "Operation was aborted by an application callback");
    // A raised flag stops the next request before it goes out.
    EXPECT_FALSE(http.Get("http://" + Domain(server) + "/uploadparams/").Ok);
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST(WinHttpClient, OnlyPlainHttpAddressesAreTaken) {
    THttpClient http;
    EXPECT_EQ(http.Get("https://127.0.0.1:1/uploadparams/").Error, "Unsupported protocol");
    EXPECT_EQ(http.Get("http://127.0.0.1:99999/").Error, "URL using bad/illegal format or missing URL");
    EXPECT_EQ(http.Get("no address").Error, "URL using bad/illegal format or missing URL");
}

struct ProxyCase {
    const char* name;
    std::string user, password;
    std::string authorization;  // expected header value, empty: no header
};

class WinHttpProxy : public ::testing::TestWithParam<ProxyCase> {};

TEST_P(WinHttpProxy, RequestGoesToTheProxyWithBasicCredentials) {
    const ProxyCase& c = GetParam();
    TLoopbackServer proxy(Answer(200, "usn=up1"));
    THttpClient http;
    Configure(http);
    http.SetProxy({true, "127.0.0.1", proxy.Port(), c.user, c.password});
    // The service's name is the proxy's to resolve: it never has to exist here.
    const THttpResult r = http.Get("http://up7.service.invalid:8642/uploadparams/");
    ASSERT_TRUE(r.Ok) << r.Error;
    EXPECT_EQ(r.Body, "usn=up1");
    const auto requests = proxy.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string& raw = requests[0];
    std::vector<std::string> expected = {"Host: up7.service.invalid:8642"};
    if (!c.authorization.empty()) expected.push_back("Proxy-Authorization: " + c.authorization);
    for (const std::string& line : {std::string("User-Agent: Vornika (ver. 1.0)"),
                                    std::string("Proxy-Connection: Keep-Alive"), kHeaders[0], kHeaders[1],
                                    kHeaders[2]})
        expected.push_back(line);
    EXPECT_EQ(raw, ExpectedHead("GET http://up7.service.invalid:8642/uploadparams/ HTTP/1.1", expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WinHttpProxy,
    ::testing::Values(ProxyCase{"UserAndPassword", "user", "pa:ss", "Basic dXNlcjpwYTpzcw=="},
                      ProxyCase{"Utf8Password", "ivan", "пароль", "Basic aXZhbjrQv9Cw0YDQvtC70Yw="},
                      ProxyCase{"BlankUserSendsNoCredentials", "  ", "secret", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
