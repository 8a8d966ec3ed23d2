#pragma once
// A small HTTP/1.1 server on the loopback interface that records every
// request byte for byte and answers from a handler. Each connection gets one
// answer and is closed. A handler may ask to stall: the connection is kept
// open and never answered, as a hung service would, or to trickle its answer.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace uploadtest {

struct RecordedRequest {
    std::string Method;
    std::string Target;
    std::string Head;  // request line and header lines, as received
    std::vector<std::pair<std::string, std::string>> Headers;
    std::string Body;
    // Value of the first header with this name (any letter case), or "" .
    std::string Header(const std::string& Name) const;
    bool HasHeader(const std::string& Name) const;
    int CountHeader(const std::string& Name) const;
};

struct Reply {
    int Status = 200;
    std::string Body;
    bool Stall = false;
    // When set, the body goes out one byte at a time, this many milliseconds
    // apart: fast enough never to look stalled, yet never finished in time.
    int TrickleMs = 0;
};

class RawHttpServer {
public:
    using Handler = std::function<Reply(const RecordedRequest&)>;
    explicit RawHttpServer(Handler H);
    ~RawHttpServer();
    int Port() const { return FPort; }
    std::vector<RecordedRequest> Requests();

private:
    void AcceptLoop();
    void Serve(std::intptr_t fd);
    Handler FHandler;
    std::intptr_t FListen = -1;  // a socket of the system (a descriptor, or a SOCKET on Windows)
    int FPort = 0;
    std::atomic<bool> FStop{false};
    std::mutex FMutex;
    std::vector<RecordedRequest> FRequests;
    std::vector<std::thread> FConnections;
    std::thread FAcceptThread;
};

}  // namespace uploadtest
