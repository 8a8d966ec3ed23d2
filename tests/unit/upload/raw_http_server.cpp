#include "raw_http_server.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstring>

#include "common/text.h"

namespace uploadtest {
namespace {

// The few socket calls that differ between Winsock and POSIX.
#ifdef _WIN32
using TNativeSocket = SOCKET;
using TIoSize = int;
constexpr int kNoSignal = 0;
constexpr int kShutWrite = SD_SEND;
int PollOne(TNativeSocket s, int timeoutMs) {
    WSAPOLLFD p{s, POLLRDNORM, 0};
    return WSAPoll(&p, 1, timeoutMs);
}
void CloseSocket(TNativeSocket s) { ::closesocket(s); }
struct TSocketLibrary {
    TSocketLibrary() {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    }
    ~TSocketLibrary() { WSACleanup(); }
};
#else
using TNativeSocket = int;
using TIoSize = ssize_t;
constexpr int kNoSignal = MSG_NOSIGNAL;
constexpr int kShutWrite = SHUT_WR;
int PollOne(TNativeSocket s, int timeoutMs) {
    pollfd p{s, POLLIN, 0};
    return ::poll(&p, 1, timeoutMs);
}
void CloseSocket(TNativeSocket s) { ::close(s); }
struct TSocketLibrary {};
#endif

TNativeSocket Native(std::intptr_t s) { return static_cast<TNativeSocket>(s); }

}  // namespace

std::string RecordedRequest::Header(const std::string& Name) const {
    for (const auto& [k, v] : Headers)
        if (EqualsNoCaseAscii(k, Name)) return v;
    return {};
}

bool RecordedRequest::HasHeader(const std::string& Name) const { return CountHeader(Name) > 0; }

int RecordedRequest::CountHeader(const std::string& Name) const {
    int n = 0;
    for (const auto& h : Headers)
        if (EqualsNoCaseAscii(h.first, Name)) ++n;
    return n;
}

RawHttpServer::RawHttpServer(Handler H) : FHandler(std::move(H)) {
    [[maybe_unused]] static TSocketLibrary library;
    const TNativeSocket listener = ::socket(AF_INET, SOCK_STREAM, 0);
    FListen = static_cast<std::intptr_t>(listener);
    int one = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&one), sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listener, 16);
    socklen_t len = sizeof addr;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    FPort = ntohs(addr.sin_port);
    FAcceptThread = std::thread([this] { AcceptLoop(); });
}

RawHttpServer::~RawHttpServer() {
    FStop = true;
    if (FAcceptThread.joinable()) FAcceptThread.join();
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(FMutex);
        threads.swap(FConnections);
    }
    for (auto& t : threads) t.join();
    CloseSocket(Native(FListen));
}

std::vector<RecordedRequest> RawHttpServer::Requests() {
    std::lock_guard lock(FMutex);
    return FRequests;
}

void RawHttpServer::AcceptLoop() {
    while (!FStop) {
        if (PollOne(Native(FListen), 50) <= 0) continue;
        const TNativeSocket fd = ::accept(Native(FListen), nullptr, nullptr);
        if (static_cast<std::intptr_t>(fd) < 0) continue;
        std::lock_guard lock(FMutex);
        FConnections.emplace_back([this, fd] { Serve(static_cast<std::intptr_t>(fd)); });
    }
}

namespace {

// Reads more bytes into buf; false on end, error or stop.
bool ReadMore(TNativeSocket fd, std::string& buf, const std::atomic<bool>& stop) {
    while (!stop) {
        const int r = PollOne(fd, 50);
        if (r < 0) return false;
        if (r == 0) continue;
        char chunk[65536];
        const TIoSize n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) return false;
        buf.append(chunk, static_cast<std::size_t>(n));
        return true;
    }
    return false;
}

}  // namespace

void RawHttpServer::Serve(std::intptr_t socket) {
    const TNativeSocket fd = Native(socket);
    std::string buf;
    std::size_t headEnd;
    while ((headEnd = buf.find("\r\n\r\n")) == std::string::npos)
        if (!ReadMore(fd, buf, FStop)) {
            CloseSocket(fd);
            return;
        }
    RecordedRequest req;
    req.Head = buf.substr(0, headEnd + 2);
    const auto lines = SplitLines(req.Head);
    if (!lines.empty()) {
        const auto sp1 = lines[0].find(' ');
        const auto sp2 = lines[0].find(' ', sp1 + 1);
        req.Method = lines[0].substr(0, sp1);
        req.Target = lines[0].substr(sp1 + 1, sp2 - sp1 - 1);
    }
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto colon = lines[i].find(':');
        if (colon == std::string::npos) continue;
        req.Headers.emplace_back(lines[i].substr(0, colon), TrimBlanks(lines[i].substr(colon + 1)));
    }
    std::size_t length = 0;
    const std::string cl = req.Header("Content-Length");
    if (!cl.empty()) length = std::stoull(cl);
    buf.erase(0, headEnd + 4);
    while (buf.size() < length)
        if (!ReadMore(fd, buf, FStop)) break;
    req.Body = buf.substr(0, length);
    {
        std::lock_guard lock(FMutex);
        FRequests.push_back(req);
    }
    const Reply reply = FHandler ? FHandler(req) : Reply{404, ""};
    if (reply.Stall) {
        std::string ignore;
        while (!FStop && ReadMore(fd, ignore, FStop)) {
        }
        CloseSocket(fd);
        return;
    }
    const std::string out = "HTTP/1.1 " + std::to_string(reply.Status) + " X\r\nContent-Type: text/plain\r\n" +
                            "Content-Length: " + std::to_string(reply.Body.size()) +
                            "\r\nConnection: close\r\n\r\n" + reply.Body;
    // The head goes at once; a trickled body one byte per step.
    const std::size_t step = reply.TrickleMs > 0 ? 1 : out.size();
    std::size_t sent = 0;
    while (sent < out.size() && !FStop) {
        const std::size_t headLeft = out.size() - reply.Body.size() > sent ? out.size() - reply.Body.size() - sent : 0;
        const std::size_t want = std::min(out.size() - sent, headLeft > 0 ? headLeft : step);
        const TIoSize n = ::send(fd, out.data() + sent, static_cast<int>(want), kNoSignal);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
        if (reply.TrickleMs > 0 && headLeft == 0) std::this_thread::sleep_for(std::chrono::milliseconds(reply.TrickleMs));
    }
    ::shutdown(fd, kShutWrite);
    std::string ignore;
    while (ReadMore(fd, ignore, FStop)) {
    }
    CloseSocket(fd);
}

}  // namespace uploadtest
