// Time from exec to the tray icon docked, and resident memory at idle.
// Usage: bench_startup [runs]
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include <algorithm>

#include "tests/support/app_under_test.h"
#include "tests/support/x_session.h"

using namespace std::chrono;
using testsupport::AppUnderTest;
using testsupport::XSession;

namespace {

// kB figures of /proc/<pid>/smaps_rollup.
long SmapsField(pid_t pid, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    return -1;
}

bool MapsContain(pid_t pid, const std::string& needle) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(in, line);)
        if (line.find(needle) != std::string::npos) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
    XSession x(XSession::Options{1920, 1080, true, false});
    if (!x.ok()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    std::vector<double> dockMs;
    long rss = -1, pss = -1;
    bool gl = false, curl = false;
    for (int i = 0; i < runs; ++i) {
        AppUnderTest app(x);
        const auto start = steady_clock::now();
        app.Start({"/hide"});
        if (!testsupport::WaitUntil([&] { return !x.TrayIcons().empty(); }, seconds(10))) {
            std::fprintf(stderr, "tray icon did not dock\n");
            return 1;
        }
        dockMs.push_back(duration<double, std::milli>(steady_clock::now() - start).count());
        if (i == runs - 1) {
            std::this_thread::sleep_for(seconds(2));
            rss = SmapsField(app.process().pid(), "Rss");
            pss = SmapsField(app.process().pid(), "Pss");
            // libGL itself is a link dependency of Qt's GUI library; what costs
            // memory is Qt's GL integration and the GL driver it loads.
            gl = MapsContain(app.process().pid(), "glx-integration") ||
                 MapsContain(app.process().pid(), "libGLX_mesa") || MapsContain(app.process().pid(), "_dri.so");
            curl = MapsContain(app.process().pid(), "libcurl");
        }
        app.Stop();
        testsupport::WaitUntil([&] { return x.TrayIcons().empty(); }, seconds(5));
    }
    std::sort(dockMs.begin(), dockMs.end());
    std::printf("exec to tray icon docked: median %.1f ms (min %.1f, max %.1f, %d runs)\n", dockMs[dockMs.size() / 2],
                dockMs.front(), dockMs.back(), runs);
    std::printf("idle resident memory: RSS %.1f MiB, PSS %.1f MiB\n", rss / 1024.0, pss / 1024.0);
    std::printf("idle process loaded GL integration or driver: %s, libcurl: %s\n", gl ? "yes" : "no",
                curl ? "yes" : "no");
    return 0;
}
