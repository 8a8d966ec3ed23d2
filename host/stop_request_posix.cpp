#include "host/stop_request.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <csignal>

namespace {

sigset_t StopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

}  // namespace

TStopRequests::TStopRequests() {
    const sigset_t set = StopSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

TStopRequests::~TStopRequests() = default;

void TStopRequests::Wait() {
    const sigset_t set = StopSignals();
    int signal = 0;
    sigwait(&set, &signal);
}

// A SIGTERM to the process ends the sigwait (the signal is blocked in every
// thread, so nothing else sees it).
void TStopRequests::Wake() { kill(getpid(), SIGTERM); }
