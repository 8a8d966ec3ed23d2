#pragma once
// Small pieces every benchmark uses: statistics, whole-process timing,
// memory readings of a process, and a wait for a file to be renamed into
// place.
#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;
double Ms(Clock::duration d);

struct Stats {
    double median = 0, min = 0, max = 0;
    std::size_t n = 0;
};
Stats Summarize(std::vector<double> v);
// "median 12.3 (min 11.0, max 15.2)"
std::string Describe(const Stats& s, const char* unit = "ms");

// The load average line of /proc/loadavg, to print beside figures.
std::string LoadAverage();

// Runs argv (with env added) to its end; the time from fork to exit in ms,
// or a negative number when it failed. cpuMs, when given, receives the CPU
// time (user + system) the process used.
double RunProcessMs(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env = {},
                    double* cpuMs = nullptr);

// CPU time (user + system, its ended threads included) pid has used so far.
double CpuMs(pid_t pid);

// A free TCP port on 127.0.0.1 for a host to listen on.
int FreePort();

// kB figures of /proc/<pid>/status (VmRSS, VmHWM) and smaps_rollup (Rss, Pss).
long StatusKb(pid_t pid, const std::string& field);
long SmapsKb(pid_t pid, const std::string& field);
// Resident kB of pid by what is mapped: a file's path, or [heap], [stack],
// [anon] (anonymous mappings), a shared memory segment's name...
std::map<std::string, long> RssByMapping(pid_t pid);
// The mappings whose resident size changed most from before to after, one
// line each ("  +1234 kB  /usr/lib/..."), largest change first.
std::string DescribeGrowth(const std::map<std::string, long>& before, const std::map<std::string, long>& after,
                           std::size_t lines);
// Starts counting the peak resident size (VmHWM) of pid anew.
void ResetPeak(pid_t pid);

// Reports files moved or written into one folder.
class DirWatch {
public:
    explicit DirWatch(const std::string& dir);
    ~DirWatch();
    DirWatch(const DirWatch&) = delete;
    DirWatch& operator=(const DirWatch&) = delete;
    // Waits until name is renamed into the folder (or written and closed
    // there); false when the limit passes first.
    bool WaitFor(const std::string& name, std::chrono::milliseconds limit);
    // Forgets events that arrived so far.
    void Drain();

private:
    int FFd = -1;
};

}  // namespace bench
