// The split: fork before anything else runs; the parent waits on a pipe for
// one status byte and ends with it, so the caller's $(...) and exit status
// arrive while the child stays on.
#include "platform/background.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace platform {
namespace {

class ForegroundRelease final : public IForegroundRelease {
public:
    explicit ForegroundRelease(int fd) : FFd(fd) {}
    ~ForegroundRelease() override {
        if (FFd >= 0) close(FFd);
    }

    void Release(int Status) override {
        if (FFd < 0) return;
        std::fflush(stdout);
        std::fflush(stderr);
        // Our copies of the caller's pipes close, so its $(...) ends too.
        if (const int null = open("/dev/null", O_RDWR | O_CLOEXEC); null >= 0) {
            dup2(null, STDIN_FILENO);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            close(null);
        }
        setsid();
        const unsigned char byte = static_cast<unsigned char>(Status);
        while (write(FFd, &byte, 1) < 0 && errno == EINTR) {
        }
        close(FFd);
        FFd = -1;
    }

private:
    int FFd;
};

[[noreturn]] void WaitForStatus(pid_t child, int fd) {
    unsigned char byte = 0;
    ssize_t n;
    while ((n = read(fd, &byte, 1)) < 0 && errno == EINTR) {
    }
    if (n == 1) std::_Exit(byte);
    // The work ended without releasing us: its own status is ours.
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    std::_Exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0));
}

}  // namespace

std::unique_ptr<IForegroundRelease> ContinueInBackground() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return nullptr;
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return nullptr;
    }
    if (child > 0) {
        close(fds[1]);
        WaitForStatus(child, fds[0]);
    }
    close(fds[0]);
    return std::make_unique<ForegroundRelease>(fds[1]);
}

}  // namespace platform
