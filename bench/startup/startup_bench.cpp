// Start-up as the user meets it: from exec to the tray icon docked (seen in
// the X events: the icon window reparented into the tray and mapped), then
// the resident memory 5 s later (RSS and PSS) and which large libraries the
// idle process holds.
// Usage: bench_startup [runs]
#include <poll.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/bench_util.h"
#include "tests/support/app_under_test.h"
#include "tests/support/x_session.h"

using bench::Clock;
using bench::Ms;
using testsupport::AppUnderTest;
using testsupport::XSession;

namespace {

// Waits for our icon window to be reparented away from the root window and
// mapped there; the time since t0 in ms, negative when it never docks.
double WaitForDock(XSession& x, Clock::time_point t0) {
    // Queued events are drained without blocking. Between batches, poll waits on the connection's
    // descriptor for at most 5 ms, so the 10 s deadline is checked often.
    xcb_connection_t* c = x.connection();
    xcb_window_t icon = XCB_NONE;
    const auto end = t0 + std::chrono::seconds(10);
    while (Clock::now() < end) {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            // Masking off the top bit also matches events that were delivered through SendEvent.
            const uint8_t type = e->response_type & 0x7F;
            // Only the first reparent away from the root of a window whose WM_CLASS contains
            // "vornika" is taken as the icon. Later reparents are ignored.
            if (type == XCB_REPARENT_NOTIFY && icon == XCB_NONE) {
                const auto* r = reinterpret_cast<xcb_reparent_notify_event_t*>(e);
                if (r->parent != x.root() && x.Property(r->window, "WM_CLASS").find("vornika") != std::string::npos) {
                    icon = r->window;
                    // Selecting structure notify on the icon itself makes its own MapNotify arrive
                    // on this connection.
                    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
                    xcb_change_window_attributes(c, icon, XCB_CW_EVENT_MASK, &mask);
                    // Mapped before we listened: docked already.
                    if (x.IsViewable(icon)) {
                        std::free(e);
                        return Ms(Clock::now() - t0);
                    }
                }
            } else if (type == XCB_MAP_NOTIFY && icon != XCB_NONE &&
                       reinterpret_cast<xcb_map_notify_event_t*>(e)->window == icon) {
                std::free(e);
                return Ms(Clock::now() - t0);
            }
            // Each event from xcb_poll_for_event is heap-allocated, so every path frees it,
            // including the two early returns.
            std::free(e);
        }
        pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
        poll(&p, 1, 5);
    }
    // No dock was seen within 10 s: both the reparent and the map are needed.
    return -1;
}

// Shared libraries mapped into pid whose names contain one of these.
std::string LoadedOf(pid_t pid, const std::vector<std::string>& names) {
    // A name counts once it appears in any line of the maps file. The output lists every name in
    // the given order, each followed by yes or no, for example "  libcurl yes  libdbus no".
    std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
    std::set<std::string> found;
    for (std::string line; std::getline(in, line);)
        for (const std::string& n : names)
            if (line.find(n) != std::string::npos) found.insert(n);
    std::string out;
    for (const std::string& n : names) out += "  " + n + (found.count(n) ? " yes" : " no");
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 7;
    XSession x(XSession::Options{1920, 1080, true, false});
    if (!x.ok()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    std::printf("load average before: %s\n", bench::LoadAverage().c_str());
    xcb_connection_t* c = x.connection();
    // Substructure notify on the root delivers the reparent of the icon away from the root, which
    // WaitForDock reads. Sync makes the mask take effect before the first start.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, x.root(), XCB_CW_EVENT_MASK, &mask);
    x.Sync();
    std::vector<double> dock, rss, pss;
    std::string libs, largest;
    for (int i = 0; i < runs; ++i) {
        AppUnderTest app(x);
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) std::free(e);
        const auto t0 = Clock::now();
        app.Start({"/hide"});
        const double ms = WaitForDock(x, t0);
        if (ms < 0) {
            std::fprintf(stderr, "the tray icon did not dock\n");
            return 1;
        }
        dock.push_back(ms);
        // Memory is read 5 s after the dock, measured from t0. The dock time is truncated to whole
        // milliseconds here.
        std::this_thread::sleep_until(t0 + std::chrono::milliseconds(static_cast<int>(ms)) + std::chrono::seconds(5));
        const pid_t pid = app.process().pid();
        rss.push_back(bench::SmapsKb(pid, "Rss") / 1024.0);
        pss.push_back(bench::SmapsKb(pid, "Pss") / 1024.0);
        // An empty "before" map turns the growth list into the 20 largest mappings by resident
        // size. This and the library list are overwritten each run, so only the last run's are
        // printed.
        largest = bench::DescribeGrowth({}, bench::RssByMapping(pid), 20);
        libs = LoadedOf(pid, {"libQt6Widgets", "libicu", "libfontconfig", "libfreetype", "libGLX_mesa", "_dri.so",
                              "libxcb-glx", "libcurl", "libdbus"});
        app.Stop();
        // Waits, with the result ignored, until the tray is empty, so the next run docks a new
        // icon.
        testsupport::WaitUntil([&] { return x.TrayIcons().empty(); }, std::chrono::seconds(5));
    }
    std::printf("exec -> tray icon docked (reparent + map seen): %s, %d runs\n",
                bench::Describe(bench::Summarize(dock)).c_str(), runs);
    std::printf("5 s after docking: RSS %s, PSS %s\n", bench::Describe(bench::Summarize(rss), "MiB").c_str(),
                bench::Describe(bench::Summarize(pss), "MiB").c_str());
    std::printf("libraries in the idle process:%s\n", libs.c_str());
    std::printf("largest resident mappings of the last run:\n%s", largest.c_str());
    std::printf("load average after: %s\n", bench::LoadAverage().c_str());
    // The shell's command -v exits non-zero when the program is not on PATH; that only prints a
    // note.
    for (const char* peer : {"flameshot", "ksnip"})
        if (std::system((std::string("command -v ") + peer + " >/dev/null 2>&1").c_str()) != 0)
            std::printf("(%s is not installed: left out)\n", peer);
    return 0;
}
