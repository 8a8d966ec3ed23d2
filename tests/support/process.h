#pragma once
// A child process for end-to-end tests: started with an argument list and an
// environment, killed (with its process group) when the object goes away.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace testsupport {

class Process {
public:
    struct Options {
        std::vector<std::string> argv;
        std::map<std::string, std::string> env;  // added to (or replacing in) the test's environment
        std::string workDir;
        std::string stdoutFile;  // empty: /dev/null
        std::string stderrFile;  // empty: /dev/null
        std::vector<std::string> unsetEnv = {};  // taken out of the test's environment (before env is applied)
    };

    Process() = default;
    explicit Process(const Options& options);
    ~Process();
    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return FPid; }
    bool running();
    // The exit status (or 128 + signal) once the process has ended within the time limit.
    std::optional<int> Wait(std::chrono::milliseconds limit);
    void Signal(int sig);
    void Kill();

private:
    pid_t FPid = -1;
    std::optional<int> FStatus;
};

// Polls pred every few milliseconds until it holds or the limit passes.
bool WaitUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit);

// A program of this build (build/vornika, build/vornika-host, ...).
std::string BuiltProgram(const std::string& name = "vornika");

std::string ReadFile(const std::string& path);

}  // namespace testsupport
