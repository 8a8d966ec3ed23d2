#include "loopback_server.h"

#include <ws2tcpip.h>

#include <cstdlib>

namespace win32test {
namespace {

struct TWinsock {
    TWinsock() {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    }
    ~TWinsock() { WSACleanup(); }
};

// A TCP socket bound to a free port of 127.0.0.1; the port is 0 when that failed.
SOCKET LoopbackSocket(int& port) {
    static TWinsock winsock;
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    port = 0;
    if (s == INVALID_SOCKET) return s;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return s;
    int len = sizeof addr;
    getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    return s;
}

// Waits up to ms for s to become readable.
bool Readable(SOCKET s, int ms) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    return select(0, &set, nullptr, nullptr, &tv) > 0;
}

// The head and, by its Content-Length, the body of one request.
std::string ReadRequest(SOCKET s, const std::atomic<bool>& stop) {
    std::string data;
    char buf[8192];
    std::size_t want = std::string::npos;
    while (!stop && data.size() < want) {
        if (!Readable(s, 100)) continue;
        const int n = recv(s, buf, sizeof buf, 0);
        if (n <= 0) break;
        data.append(buf, static_cast<std::size_t>(n));
        const std::size_t headEnd = data.find("\r\n\r\n");
        if (headEnd == std::string::npos) continue;
        std::size_t length = 0;
        const std::size_t at = data.find("\r\nContent-Length: ");
        if (at != std::string::npos && at < headEnd) length = std::strtoul(data.c_str() + at + 18, nullptr, 10);
        want = headEnd + 4 + length;
    }
    return data;
}

}  // namespace

TLoopbackServer::TLoopbackServer(TCannedReply Reply) : FReply(std::move(Reply)) {
    FListen = LoopbackSocket(FPort);
    listen(FListen, 8);
    FThread = std::thread([this] { Serve(); });
}

TLoopbackServer::~TLoopbackServer() {
    FStop = true;
    FThread.join();
    closesocket(FListen);
}

std::vector<std::string> TLoopbackServer::Requests() {
    std::lock_guard lock(FMutex);
    return FRequests;
}

void TLoopbackServer::Serve() {
    std::vector<SOCKET> stalled;
    while (!FStop) {
        if (!Readable(FListen, 100)) continue;
        const SOCKET c = accept(FListen, nullptr, nullptr);
        if (c == INVALID_SOCKET) continue;
        std::string request = ReadRequest(c, FStop);
        {
            std::lock_guard lock(FMutex);
            FRequests.push_back(std::move(request));
        }
        if (FReply.Stall) {
            stalled.push_back(c);
            continue;
        }
        const std::string answer = "HTTP/1.1 " + std::to_string(FReply.Status) + " Canned\r\nContent-Length: " +
                                   std::to_string(FReply.Body.size()) + "\r\nConnection: close\r\n" +
                                   FReply.ExtraHead + "\r\n" + FReply.Body;
        send(c, answer.data(), static_cast<int>(answer.size()), 0);
        shutdown(c, SD_SEND);
        closesocket(c);
    }
    for (SOCKET c : stalled) closesocket(c);
}

TClosedPort::TClosedPort() {
    FSocket = LoopbackSocket(FPort);
}

TClosedPort::~TClosedPort() { closesocket(FSocket); }

}  // namespace win32test
