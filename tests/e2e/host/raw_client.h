#pragma once
// Plain sockets for the tests that must send what no HTTP client library
// would: endless request lines, trickled headers, oversized chunked bodies.
// Loopback only; the source address can be another loopback address, so
// that a capped "attacker" address does not lock out the test's own
// requests from 127.0.0.1.
#include <chrono>
#include <string>

#include <sys/types.h>

// A connected socket to 127.0.0.1:port from source (an address in
// 127.0.0.0/8), or -1.
int ConnectFrom(const std::string& source, int port);

// Sends all bytes; false when the peer has closed or reset.
bool SendAll(int fd, const std::string& bytes);

// True when the peer has sent something or closed, within the wait.
bool Readable(int fd, std::chrono::milliseconds wait);

// Reads what the peer sends until it closes or the time is up.
std::string ReadUntilClosed(int fd, std::chrono::milliseconds wait);

// A line of /proc/<pid>/status ("VmHWM", "VmRSS") in kilobytes, or -1.
long ProcStatusKb(pid_t pid, const std::string& field);

// Closes the socket when it goes out of scope.
class TSocket {
public:
    explicit TSocket(int fd = -1) : Fd_(fd) {}
    ~TSocket();
    TSocket(TSocket&& other) noexcept : Fd_(other.Fd_) { other.Fd_ = -1; }
    TSocket& operator=(TSocket&& other) noexcept;
    TSocket(const TSocket&) = delete;
    TSocket& operator=(const TSocket&) = delete;
    int Fd() const { return Fd_; }
    void Close();

private:
    int Fd_;
};
