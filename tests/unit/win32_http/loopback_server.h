#pragma once
// A small HTTP server on 127.0.0.1 (winsock) for the WinHTTP client's tests:
// it keeps every request's bytes as they arrived and answers each
// connection once from a canned reply, then closes it. A reply may stall:
// the connection stays open and unanswered until the server ends.
#include <winsock2.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace win32test {

struct TCannedReply {
    int Status = 200;
    std::string Body;
    std::string ExtraHead;  // further header lines, each ending in CR LF
    bool Stall = false;
};

class TLoopbackServer {
public:
    explicit TLoopbackServer(TCannedReply Reply);
    ~TLoopbackServer();
    TLoopbackServer(const TLoopbackServer&) = delete;
    TLoopbackServer& operator=(const TLoopbackServer&) = delete;

    int Port() const { return FPort; }
    // The raw bytes of each request, head and body, in arrival order.
    std::vector<std::string> Requests();

private:
    void Serve();
    TCannedReply FReply;
    SOCKET FListen = INVALID_SOCKET;
    int FPort = 0;
    std::atomic<bool> FStop{false};
    std::mutex FMutex;
    std::vector<std::string> FRequests;
    std::thread FThread;
};

// A loopback port that is bound but never listens: connections are refused.
class TClosedPort {
public:
    TClosedPort();
    ~TClosedPort();
    TClosedPort(const TClosedPort&) = delete;
    TClosedPort& operator=(const TClosedPort&) = delete;
    int Port() const { return FPort; }

private:
    SOCKET FSocket = INVALID_SOCKET;
    int FPort = 0;
};

}  // namespace win32test
