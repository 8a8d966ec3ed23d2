#pragma once
// The real reference host for a test, on a port it picks itself, and
// loopback ports the test holds.
#include <sys/types.h>

#include <string>
#include <vector>

namespace testsupport {

class HostProcess {
public:
    // Starts build/vornika-host with --port 0 --quiet --data dataDir and the
    // extra arguments, and reads the port from the line it prints when it
    // listens (waiting up to 10 s). Port() is 0 when it did not come up;
    // Problem() then says why, for the test's failure message (a host that
    // is not built is such a failure, never a reason to skip).
    explicit HostProcess(const std::string& dataDir, const std::vector<std::string>& extra = {});
    ~HostProcess();
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    int Port() const { return FPort; }
    pid_t Pid() const { return FPid; }
    // "localhost:<port>", the service domain the program is given.
    std::string Domain() const { return "localhost:" + std::to_string(FPort); }
    const std::string& Banner() const { return FBanner; }
    std::string Problem() const;
    // SIGTERM and wait; gives the exit status (-1 when it had to be killed).
    int Stop();

private:
    pid_t FPid = -1;
    int FPort = 0;
    std::string FBanner;
    std::string FProblem;
};

// A loopback TCP port that the test holds (bound, never listening) for the
// object's life. Connections to it are refused, and the system hands it to
// no other program meanwhile, unlike a port found free and let go again. A
// program told to use it can still listen on it when it binds with
// SO_REUSEADDR, as servers do (tinyproxy among them).
class ReservedPort {
public:
    ReservedPort();
    ~ReservedPort();
    ReservedPort(const ReservedPort&) = delete;
    ReservedPort& operator=(const ReservedPort&) = delete;
    int Port() const { return FPort; }

private:
    int FFd = -1;
    int FPort = 0;
};

// Whether something accepts TCP connections on the loopback port.
bool AcceptsConnections(int port);

}  // namespace testsupport
