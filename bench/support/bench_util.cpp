/*
 * Shared benchmark helpers: timing and summarising samples, running a child process, reading
 * process figures from /proc, picking a loopback port and watching a directory with inotify.
 * Memory figures come from /proc/<pid>/status, smaps_rollup and smaps, in kB. For a per-step peak,
 * call ResetPeak before the step, then read StatusKb with "VmHWM". DirWatch is made before the
 * events it should see, Drain drops what has queued so far, and WaitFor then looks for a file
 * name.
 */
#include "bench/support/bench_util.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace bench {

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The vector is taken by value, so sorting leaves the caller's copy alone; an empty vector yields
// a default Stats. Example: {3,1,2,4} sorts to 1,2,3,4, and the median is (2+3)/2 = 2.5.
Stats Summarize(std::vector<double> v) {
    Stats s;
    if (v.empty()) return s;
    std::sort(v.begin(), v.end());
    s.n = v.size();
    s.min = v.front();
    s.max = v.back();
    s.median = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    return s;
}

// Output is formatted into 128 bytes, so longer text is cut short.
std::string Describe(const Stats& s, const char* unit) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "median %7.1f %s (min %.1f, max %.1f)", s.median, unit, s.min, s.max);
    return buf;
}

std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

double RunProcessMs(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                    double* cpuMs) {
    const auto t0 = Clock::now();
    const pid_t pid = fork();
    // In the child, env entries override the inherited environment, stdout and stderr go to
    // /dev/null, and execvp searches PATH. A failed exec exits with 127, which makes the parent
    // return -1.
    if (pid == 0) {
        for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
        const int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 1);
        dup2(devnull, 2);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // The wall time runs from just before fork to after wait4. The rusage from wait4 holds the
    // child's CPU time, which is reported through cpuMs even when the run failed.
    wait4(pid, &status, 0, &usage);
    const double ms = Ms(Clock::now() - t0);
    if (cpuMs)
        *cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                 (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

double CpuMs(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    // The command name in parentheses may contain spaces or ')', so parsing starts two characters
    // after the last ')', at field 3.
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    std::string field;
    double utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        // Fields 14 and 15 are user and system time in clock ticks. For example, 250 ticks at 100
        // per second give 2500 ms.
        if (i == 14) utime = std::stod(field);
        if (i == 15) stime = std::stod(field);
    }
    return (utime + stime) * 1e3 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    // With the zeroed port, bind lets the kernel choose a free loopback port. getsockname reads it
    // back, and the socket is closed so the caller can bind that port itself.
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

namespace {
// Returns the number after the first line starting with "field:". atol skips the padding and stops
// at " kB", so "VmHWM:   123456 kB" gives 123456. Returns -1 when the field or the file is absent.
long Field(const std::string& file, const std::string& field) {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(field + ":", 0) == 0) return std::atol(line.c_str() + field.size() + 1);
    return -1;
}
}  // namespace

long StatusKb(pid_t pid, const std::string& field) { return Field("/proc/" + std::to_string(pid) + "/status", field); }
long SmapsKb(pid_t pid, const std::string& field) {
    return Field("/proc/" + std::to_string(pid) + "/smaps_rollup", field);
}

std::map<std::string, long> RssByMapping(pid_t pid) {
    std::map<std::string, long> rss;
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps");
    std::string line, name;
    while (std::getline(in, line)) {
        // A mapping's first line: "start-end perms offset dev inode [name]".
        if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < line.find(' ')) {
            std::istringstream fields(line);
            std::string range, perms, offset, dev, inode;
            fields >> range >> perms >> offset >> dev >> inode;
            // The rest of the line, leading blanks skipped, is the name; it may contain spaces.
            std::getline(fields >> std::ws, name);
            if (name.empty()) name = "[anon]";
        } else if (line.rfind("Rss:", 0) == 0) {
            // Mappings sharing a name, such as a library's several segments, add into one total.
            rss[name] += std::atol(line.c_str() + 4);
        }
    }
    return rss;
}

// Change is after minus before, so a name present in only one map counts in full. Zero changes are
// dropped, and shrinkage ranks by size too. Example: before libA 100, after libA 60 and [anon] 500
// give "+500 [anon]" then "-40 libA", capped at `lines` entries.
std::string DescribeGrowth(const std::map<std::string, long>& before, const std::map<std::string, long>& after,
                           std::size_t lines) {
    std::map<std::string, long> change;
    for (const auto& [name, kb] : after) change[name] += kb;
    for (const auto& [name, kb] : before) change[name] -= kb;
    std::vector<std::pair<long, std::string>> sorted;
    for (const auto& [name, kb] : change)
        if (kb) sorted.emplace_back(kb, name);
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return std::labs(a.first) > std::labs(b.first); });
    std::string out;
    for (std::size_t i = 0; i < sorted.size() && i < lines; ++i) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "  %+7ld kB  ", sorted[i].first);
        out += buf + sorted[i].second + "\n";
    }
    return out;
}

void ResetPeak(pid_t pid) {
    std::ofstream out("/proc/" + std::to_string(pid) + "/clear_refs");
    // Writing 5 to clear_refs resets the process's peak resident size, VmHWM, to its current RSS.
    out << "5";
}

DirWatch::DirWatch(const std::string& dir) {
    FFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // Reports files that were closed after writing or moved in. Non-blocking, so Drain stops once
    // the queue is empty. If init fails, FFd stays negative and WaitFor returns false.
    if (FFd >= 0) inotify_add_watch(FFd, dir.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
}

DirWatch::~DirWatch() {
    if (FFd >= 0) close(FFd);
}

void DirWatch::Drain() {
    alignas(inotify_event) char buf[4096];
    while (FFd >= 0 && read(FFd, buf, sizeof buf) > 0) {
    }
}

// Returns true on the first event whose file name equals name exactly, and false once limit
// passes. A poll timeout or error just loops back to the deadline check.
bool DirWatch::WaitFor(const std::string& name, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    alignas(inotify_event) char buf[4096];
    while (FFd >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{FFd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        const ssize_t n = read(FFd, buf, sizeof buf);
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
            if (e->len && name == e->name) return true;
            // Records vary in length: a header plus len bytes of padded name.
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
    }
    return false;
}

}  // namespace bench
