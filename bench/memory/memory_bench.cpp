// Memory as the user meets it: the program at rest in the tray, then N
// Print captures and N Ctrl+Print region captures on a generated desktop,
// each uploaded to the reference host on loopback (automatic upload), with
// the one-picture window shown after each as usual; then at rest again.
// Prints the idle RSS/PSS before, the peak RSS during each kind of capture
// (above the idle figure, and as a multiple of the picture's RGBA size) and
// the idle RSS/PSS 5 s after the last one with its window still shown, and
// again once the window is put away with a tray click, and which mappings grew.
// Usage: bench_memory [count] [width height]
#include <unistd.h>

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "bench/support/bench_util.h"
#include "bench/support/desktop_picture.h"
#include "tests/support/app_under_test.h"
#include "tests/support/process.h"
#include "tests/support/x_session.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Pictures the host has stored so far.
std::size_t Stored(const std::string& dir) {
    std::size_t n = 0;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); it != fs::recursive_directory_iterator(); ++it)
        if (it->is_regular_file() && it->path().extension() != ".json" && it->path().extension() != ".txt") ++n;
    return n;
}

struct Reading {
    double rss = 0, pss = 0, anon = 0;
};

Reading Idle(pid_t pid) {
    return {bench::SmapsKb(pid, "Rss") / 1024.0, bench::SmapsKb(pid, "Pss") / 1024.0,
            bench::SmapsKb(pid, "Anonymous") / 1024.0};
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 10;
    const int w = argc > 3 ? std::atoi(argv[2]) : 3840, h = argc > 3 ? std::atoi(argv[3]) : 2160;
    testsupport::XSession::Options xo;
    xo.width = w;
    xo.height = h;
    xo.trayHost = true;
    testsupport::XSession x(xo);
    if (!x.ok()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    setenv("DISPLAY", x.display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    {
        QGuiApplication app(argc, argv);
        x.SetRootPicture(bench::DesktopPicture(w, h));
    }

    const std::string data = testsupport::MakeTempDir("vornika-bench-memory");
    const int port = bench::FreePort();
    testsupport::Process::Options ho;
    ho.argv = {testsupport::BuiltProgram("vornika-host"), "--port", std::to_string(port), "--data", data,
               "--max-body", "64M"};
    testsupport::Process host(ho);

    testsupport::AppUnderTest vornika(x);
    vornika.WriteIni("[Form]\nShowFormStart=0\n[Service]\nDomain=localhost:" + std::to_string(port) +
                     "\n[Auto]\nAutoUploadScreenShot=1\n");
    vornika.Start({"/hide"});
    const std::string shots = vornika.dir() + "/ScreenShots";
    if (!testsupport::WaitUntil([&] { return !x.TrayIcons().empty() && fs::is_directory(shots); }, 15s)) {
        std::fprintf(stderr, "vornika did not start\n");
        return 1;
    }
    const pid_t pid = vornika.process().pid();
    std::printf("%dx%d, picture %.1f MiB as RGBA; load average %s\n", w, h, w * 4.0 * h / 1048576.0,
                bench::LoadAverage().c_str());
    std::this_thread::sleep_for(5s);
    const Reading before = Idle(pid);
    const auto mappingsBefore = bench::RssByMapping(pid);
    std::printf("idle before any capture:   RSS %6.1f MiB  PSS %6.1f MiB  (anonymous %.1f MiB, the rest library and file pages)\n",
                before.rss, before.pss, before.anon);

    bench::DirWatch watch(shots);
    auto capture = [&](bool region) {
        bench::ResetPeak(pid);
        const std::size_t stored = Stored(data);
        watch.Drain();
        if (region) {
            x.Tap("Print", {"Control_L"});
            testsupport::WaitUntil([&] { return !x.PopupWindows().empty(); }, 3s);
            std::this_thread::sleep_for(100ms);
            x.MovePointer(w / 5, h / 5);
            x.Button(1, true);
            x.MovePointer(w * 4 / 5, h * 4 / 5);
            x.MovePointer(w * 4 / 5 + 1, h * 4 / 5);
            std::this_thread::sleep_for(50ms);
            x.Button(1, false);
        } else {
            x.Tap("Print");
        }
        const bool saved = watch.WaitFor("!screenshot.png", 5s);
        const bool uploaded = testsupport::WaitUntil([&] { return Stored(data) > stored; }, 10s);
        std::this_thread::sleep_for(500ms);  // the upload worker ends
        return std::pair<double, bool>{bench::StatusKb(pid, "VmHWM") / 1024.0, saved && uploaded};
    };
    const double rgba = w * 4.0 * h / 1048576.0;
    for (bool region : {false, true}) {
        double peak = 0;
        int ok = 0;
        for (int i = 0; i < count; ++i) {
            const auto [p, done] = capture(region);
            peak = std::max(peak, p);
            ok += done;
        }
        std::printf("%-12s x%-3d peak RSS %6.1f MiB: %5.1f MiB above idle = %.2f x the RGBA picture (%d/%d saved and uploaded)\n",
                    region ? "Ctrl+Print" : "Print", count, peak, peak - before.rss, (peak - before.rss) / rgba, ok, count);
    }
    std::this_thread::sleep_for(5s);
    const Reading after = Idle(pid);
    std::printf("idle 5 s after the last:   RSS %6.1f MiB  PSS %6.1f MiB  (anonymous %.1f MiB)\n", after.rss, after.pss,
                after.anon);
    std::printf("against before: RSS %+.1f MiB, of which anonymous %+.1f MiB\n", after.rss - before.rss,
                after.anon - before.anon);
    std::printf("resident size that changed most, by mapping:\n%s",
                bench::DescribeGrowth(mappingsBefore, bench::RssByMapping(pid), 15).c_str());

    // The user puts the last window away with a click on the tray icon: the
    // program is back where it started, at rest with no window shown.
    const std::optional<testsupport::Rect> icon = x.SettledTrayIcon();
    if (!icon) {
        std::fprintf(stderr, "the tray icon did not settle\n");
        return 1;
    }
    if (!x.WaitForWindow("WndOnePic", true, 1000)) std::fprintf(stderr, "the picture's window was not shown\n");
    x.Click(icon->x + icon->width / 2, icon->y + icon->height / 2);
    if (!x.WaitForWindow("WndOnePic", false, 5000)) {
        std::fprintf(stderr, "the picture's window did not go away on a tray click\n");
        return 1;
    }
    std::this_thread::sleep_for(5s);
    const Reading putAway = Idle(pid);
    std::printf("idle 5 s after the window was put away: RSS %6.1f MiB  PSS %6.1f MiB  (anonymous %.1f MiB)\n",
                putAway.rss, putAway.pss, putAway.anon);
    std::printf("against before: RSS %+.1f MiB, of which anonymous %+.1f MiB\n", putAway.rss - before.rss,
                putAway.anon - before.anon);
    std::printf("resident size that changed most, by mapping:\n%s",
                bench::DescribeGrowth(mappingsBefore, bench::RssByMapping(pid), 15).c_str());
    std::printf("load average after: %s\n", bench::LoadAverage().c_str());
    vornika.Stop();
    fs::remove_all(data);
    return 0;
}
