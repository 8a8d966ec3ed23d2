#include "tests/support/host_process.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include "tests/support/process.h"

namespace testsupport {

HostProcess::HostProcess(const std::string& dataDir, const std::vector<std::string>& extra) {
    const std::string binary = BuiltProgram("vornika-host");
    if (!std::filesystem::exists(binary)) {
        FProblem = "vornika-host is not built (" + binary + ")";
        return;
    }
    int out[2];
    if (pipe(out) != 0) {
        FProblem = "no pipe";
        return;
    }
    std::vector<std::string> args = {binary, "--port", "0", "--quiet", "--data", dataDir};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    FPid = fork();
    if (FPid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    if (FPid < 0) {
        close(out[0]);
        FProblem = "fork failed";
        return;
    }
    // The host prints its address once it listens; the pipe ends when it exits.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (FBanner.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buffer[256];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        FBanner.append(buffer, static_cast<std::size_t>(n));
    }
    close(out[0]);
    // "... listening on http://<address>:<port>/"
    const std::string listening = "listening on http://";
    const std::size_t from = FBanner.find(listening);
    const std::size_t slash = from == std::string::npos ? from : FBanner.find('/', from + listening.size());
    const std::size_t colon = slash == std::string::npos ? slash : FBanner.rfind(':', slash);
    if (colon != std::string::npos && colon > from) {
        const std::string digits = FBanner.substr(colon + 1, slash - colon - 1);
        if (!digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos) FPort = std::stoi(digits);
    }
    if (FPort == 0) FProblem = "vornika-host did not come up: \"" + FBanner + "\"";
}

std::string HostProcess::Problem() const { return FProblem; }

int HostProcess::Stop() {
    if (FPid <= 0) return -1;
    kill(FPid, SIGTERM);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (true) {
        const pid_t done = waitpid(FPid, &status, WNOHANG);
        if (done == FPid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(FPid, SIGKILL);
            waitpid(FPid, &status, 0);
            FPid = -1;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    FPid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

HostProcess::~HostProcess() { Stop(); }

ReservedPort::ReservedPort() {
    FFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (FFd >= 0 && ::setsockopt(FFd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 &&
        ::bind(FFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(FFd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        FPort = ntohs(addr.sin_port);
}

ReservedPort::~ReservedPort() {
    if (FFd >= 0) ::close(FFd);
}

bool AcceptsConnections(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

}  // namespace testsupport
