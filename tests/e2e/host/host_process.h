#pragma once
// Runs the real vornika-host for a test and stops it afterwards.
#include <string>
#include <vector>

#include <sys/types.h>

class THostProcess {
public:
    // Starts build/vornika-host with --port 0 --quiet --data dataDir and the
    // extra arguments, and waits (up to 10 s) for its "listening" line.
    // Port() is 0 when it did not come up.
    THostProcess(const std::string& dataDir, const std::vector<std::string>& extra = {});
    ~THostProcess();
    THostProcess(const THostProcess&) = delete;
    THostProcess& operator=(const THostProcess&) = delete;

    int Port() const { return port_; }
    pid_t Pid() const { return pid_; }
    const std::string& Banner() const { return banner_; }
    // SIGTERM and wait; gives the exit status (-1 when it had to be killed).
    int Stop();

private:
    pid_t pid_ = -1;
    int port_ = 0;
    std::string banner_;
};
