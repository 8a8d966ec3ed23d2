#include "tests/support/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace testsupport {

Process::Process(const Options& options) {
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (eq) env[std::string(*e, static_cast<std::size_t>(eq - *e))] = eq + 1;
    }
    for (const std::string& k : options.unsetEnv) env.erase(k);
    for (const auto& [k, v] : options.env) env[k] = v;
    std::vector<std::string> envStrings;
    for (const auto& [k, v] : env) envStrings.push_back(k + "=" + v);

    FPid = fork();
    if (FPid == 0) {
        setpgid(0, 0);
        if (!options.workDir.empty() && chdir(options.workDir.c_str()) != 0) _exit(126);
        auto redirect = [](const std::string& file, int fd) {
            const int out = open(file.empty() ? "/dev/null" : file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (out >= 0) dup2(out, fd);
        };
        redirect(options.stdoutFile, 1);
        redirect(options.stderrFile, 2);
        const int in = open("/dev/null", O_RDONLY);
        if (in >= 0) dup2(in, 0);
        std::vector<char*> argv;
        for (const auto& a : options.argv) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (auto& s : envStrings) envp.push_back(s.data());
        envp.push_back(nullptr);
        execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }
}

Process::~Process() { Kill(); }

Process::Process(Process&& other) noexcept : FPid(other.FPid), FStatus(other.FStatus) { other.FPid = -1; }

Process& Process::operator=(Process&& other) noexcept {
    if (this != &other) {
        Kill();
        FPid = other.FPid;
        FStatus = other.FStatus;
        other.FPid = -1;
    }
    return *this;
}

bool Process::running() {
    if (FPid <= 0 || FStatus) return false;
    int status = 0;
    const pid_t r = waitpid(FPid, &status, WNOHANG);
    if (r == FPid) {
        FStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return false;
    }
    return r == 0;
}

std::optional<int> Process::Wait(std::chrono::milliseconds limit) {
    WaitUntil([this] { return !running(); }, limit);
    return FStatus;
}

void Process::Signal(int sig) {
    if (FPid > 0 && running()) kill(FPid, sig);
}

void Process::Kill() {
    if (FPid <= 0) return;
    if (running()) {
        kill(-FPid, SIGTERM);
        if (!Wait(std::chrono::milliseconds(2000))) {
            kill(-FPid, SIGKILL);
            Wait(std::chrono::milliseconds(2000));
        }
    }
    // Children that outlived the leader (a tray host's helpers, say).
    kill(-FPid, SIGKILL);
    FPid = -1;
}

bool WaitUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (true) {
        if (pred()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string BuiltProgram(const std::string& name) {
    // A test that runs as another user gets copies it can read (see session_user.h).
    const char* dir = std::getenv("VORNIKA_BUILD_DIR");
    return std::string(dir && *dir ? dir : VORNIKA_BINARY_DIR) + "/" + name;
}


}  // namespace testsupport
