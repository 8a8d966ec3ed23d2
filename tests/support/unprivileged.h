#pragma once
// File permissions as an ordinary user meets them. Tests run as root in CI,
// and root writes into read-only folders: the action runs in a child process
// that first drops to the unprivileged user nobody (65534) when needed.
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>

namespace testsupport {

// fn's result (0..255), or nullopt when the child could not run it. fn runs
// in a forked copy of the test: only its result comes back, and paths it
// touches must be reachable by nobody (folders 0755 or 0555, say).
inline std::optional<int> RunUnprivileged(const std::function<int()>& fn) {
    const pid_t pid = fork();
    if (pid < 0) return std::nullopt;
    if (pid == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(255);
        _exit(fn() & 0xff);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) == 255) return std::nullopt;
    return WEXITSTATUS(status);
}

}  // namespace testsupport
