// Screen capture as the user meets it.
//
//   bench_capture [rounds]          1920x1080 and 3840x2160, each in a child on its own Xvfb
//   bench_capture W H [rounds]      one size
//
// On a generated desktop picture (windows of text, gradients, a photo):
//  1. Print -> file renamed into place, timed from outside: this program
//     presses Print through XTest and waits on an inotify watch for the
//     rename; scrot and maim (and flameshot, ksnip when installed) write the
//     same screen and are timed as whole processes. Rounds are interleaved
//     (A B C A B C ...) after a warm-up. Medians, min-max, the CPU time a
//     run (less sensitive to other load than the times), the ratio round by
//     round, and file sizes.
//  2. Ctrl+Print -> the overlay shown: until the X server reports the
//     overlay window mapped (it is painted from the grab as it maps; the
//     screen is then checked to hold the picture).
//  3. The same steps inside this process: the 300 ms timer, the grab, the
//     PNG encode and the file write, so a regression shows where.
//  4. PNG tunings on the picture, and the overlay's frame time during a drag.
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QEventLoop>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/bench_util.h"
#include "bench/support/desktop_picture.h"
#include "capture/capture_state.h"
#include "capture/selection_overlay.h"
#include "platform/backend.h"
#include "platform/codecs/png_codec.h"
#include "platform/codecs/png_codec_deflate.h"
#include "platform/one_shot_timer.h"
#include "platform/screen_grabber.h"
#include "platform/x11/x11_connection.h"
#include "tests/support/app_under_test.h"
#include "tests/support/x_session.h"

namespace fs = std::filesystem;
using bench::Clock;
using bench::Ms;

namespace {

constexpr double kTimerMs = 300;

bool Installed(const std::string& tool) {
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

struct Tool {
    std::string name;
    std::function<double(double& cpuMs)> run;  // ms, negative on failure
    std::string file;
    std::vector<double> ms;
    double cpuMs = 0;  // summed over the counted rounds
};

// Waits for the next MapNotify of a window with this title.
double WaitForMap(testsupport::XSession& x, const std::string& title, Clock::time_point t0) {
    xcb_connection_t* c = x.connection();
    const auto end = t0 + std::chrono::seconds(5);
    while (Clock::now() < end) {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            const bool map = (e->response_type & 0x7F) == XCB_MAP_NOTIFY;
            const xcb_window_t w = map ? reinterpret_cast<xcb_map_notify_event_t*>(e)->window : 0;
            std::free(e);
            if (map && (x.Property(w, "WM_NAME") == title || x.Property(w, "_NET_WM_NAME") == title))
                return Ms(Clock::now() - t0);
        }
        pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
        poll(&p, 1, 5);
    }
    return -1;
}

void Drop(xcb_connection_t* c) {
    while (xcb_generic_event_t* e = xcb_poll_for_event(c)) std::free(e);
}

int RunSize(int argc, char** argv, int w, int h, int rounds) {
    testsupport::XSession::Options xo;
    xo.width = w;
    xo.height = h;
    xo.trayHost = true;
    testsupport::XSession x(xo);
    if (!x.ok()) {
        std::printf("no Xvfb for %dx%d\n", w, h);
        return 1;
    }
    setenv("DISPLAY", x.display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    QGuiApplication app(argc, argv);
    const std::vector<uint32_t> desktop = bench::DesktopPicture(w, h);
    x.SetRootPicture(desktop);

    const std::string dir = testsupport::MakeTempDir("vornika-bench-capture");
    testsupport::AppUnderTest vornika(x);
    vornika.WriteIni("[Form]\nShowFormStart=0\n[Auto]\nNotShowFormAfterScreenshot=1\n");
    vornika.Start({"/hide"});
    const std::string shots = vornika.dir() + "/ScreenShots";
    if (!testsupport::WaitUntil([&] { return fs::is_directory(shots); }, std::chrono::seconds(10))) {
        std::printf("vornika did not start\n");
        return 1;
    }
    bench::DirWatch watch(shots);
    bool ready = false;
    for (int i = 0; i < 20 && !ready; ++i) {
        watch.Drain();
        x.Tap("Print");
        ready = watch.WaitFor("!screenshot.png", std::chrono::milliseconds(1500));
    }
    if (!ready) {
        std::printf("Print never produced a screenshot\n");
        return 1;
    }

    const std::map<std::string, std::string> env{{"DISPLAY", x.display()}};
    std::vector<Tool> tools;
    const pid_t vornikaPid = vornika.process().pid();
    tools.push_back({"vornika",
                     [&](double& cpuMs) {
                         std::this_thread::sleep_for(std::chrono::milliseconds(100));
                         watch.Drain();
                         const double cpu0 = bench::CpuMs(vornikaPid);
                         const auto t0 = Clock::now();
                         x.Tap("Print");
                         const bool done = watch.WaitFor("!screenshot.png", std::chrono::seconds(5));
                         const double ms = Ms(Clock::now() - t0);
                         cpuMs = bench::CpuMs(vornikaPid) - cpu0;
                         return done ? ms : -1.0;
                     },
                     vornika.screenshotPath(),
                     {}});
    auto external = [&](const std::string& name, std::vector<std::string> argv, const std::string& file) {
        if (!Installed(argv[0])) {
            std::printf("(%s is not installed: left out)\n", name.c_str());
            return;
        }
        tools.push_back({name, [argv, env, file](double& cpuMs) {
                             fs::remove(file);
                             return bench::RunProcessMs(argv, env, &cpuMs);
                         },
                         file, {}});
    };
    external("scrot", {"scrot", "-o", dir + "/scrot.png"}, dir + "/scrot.png");
    external("maim", {"maim", dir + "/maim.png"}, dir + "/maim.png");
    external("flameshot", {"flameshot", "full", "--path", dir + "/flameshot.png"}, dir + "/flameshot.png");
    external("ksnip", {"ksnip", "--fullscreen", "--save", "--path", dir + "/ksnip.png"}, dir + "/ksnip.png");

    std::printf("\n== %dx%d, %d interleaved rounds after 2 of warm-up; load average %s\n", w, h, rounds,
                bench::LoadAverage().c_str());
    for (int r = -2; r < rounds; ++r)
        for (Tool& t : tools) {
            double cpu = 0;
            const double ms = t.run(cpu);
            if (r >= 0 && ms >= 0) {
                t.ms.push_back(ms);
                t.cpuMs += cpu;
            }
        }
    std::printf("load average after: %s\n", bench::LoadAverage().c_str());

    std::printf("Print (or the tool's run) -> file in place:\n");
    const uintmax_t oursBytes = fs::exists(tools[0].file) ? fs::file_size(tools[0].file) : 0;
    for (const Tool& t : tools) {
        const uintmax_t bytes = fs::exists(t.file) ? fs::file_size(t.file) : 0;
        std::printf("  %-9s %s, %d runs, CPU %.0f ms a run, file %ju bytes\n", t.name.c_str(),
                    bench::Describe(bench::Summarize(t.ms)).c_str(), static_cast<int>(t.ms.size()),
                    t.ms.empty() ? 0.0 : t.cpuMs / t.ms.size(), bytes);
    }
    std::vector<double> after;
    for (double v : tools[0].ms) after.push_back(v - kTimerMs);
    std::printf("  vornika after its %.0f ms pause: %s\n", kTimerMs, bench::Describe(bench::Summarize(after)).c_str());
    for (std::size_t i = 1; i < tools.size(); ++i) {
        const Tool& t = tools[i];
        std::vector<double> whole, afterTimer;
        for (std::size_t k = 0; k < std::min(t.ms.size(), tools[0].ms.size()); ++k) {
            whole.push_back(tools[0].ms[k] / t.ms[k]);
            afterTimer.push_back((tools[0].ms[k] - kTimerMs) / t.ms[k]);
        }
        const bench::Stats a = bench::Summarize(whole), b = bench::Summarize(afterTimer);
        const uintmax_t bytes = fs::exists(t.file) ? fs::file_size(t.file) : 0;
        std::printf("  ratio to %-9s whole %.2f (%.2f-%.2f), after the pause %.2f (%.2f-%.2f), file size %.3f\n",
                    t.name.c_str(), a.median, a.min, a.max, b.median, b.min, b.max,
                    bytes ? static_cast<double>(oursBytes) / bytes : 0.0);
    }

    // Ctrl+Print: until the overlay is on the screen.
    {
        xcb_connection_t* c = x.connection();
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, x.root(), XCB_CW_EVENT_MASK, &mask);
        x.Sync();
        std::vector<double> shown;
        int wrong = 0;
        const std::vector<uint32_t> screen = x.Grab({0, 0, w, h});  // the desktop with the tray on it
        for (int r = -1; r < rounds; ++r) {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            Drop(c);
            const auto t0 = Clock::now();
            x.Tap("Print", {"Control_L"});
            const double ms = WaitForMap(x, "Quarnel", t0);
            if (r >= 0 && ms >= 0) shown.push_back(ms);
            if (x.Grab({0, 0, w, h}) != screen) ++wrong;
            x.Tap("Escape");
            testsupport::WaitUntil([&] { return x.PopupWindows().empty(); }, std::chrono::seconds(3));
        }
        const uint32_t none = 0;
        xcb_change_window_attributes(c, x.root(), XCB_CW_EVENT_MASK, &none);
        std::vector<double> afterPause;
        for (double v : shown) afterPause.push_back(v - kTimerMs);
        std::printf("Ctrl+Print -> overlay mapped with the picture: %s; after the pause %s%s\n",
                    bench::Describe(bench::Summarize(shown)).c_str(), bench::Describe(bench::Summarize(afterPause)).c_str(),
                    wrong ? " (THE SCREEN DIFFERED FROM THE PICTURE)" : "");
    }
    vornika.Stop();

    // The same steps inside this process.
    {
        std::vector<double> fired, grabMs, encodeMs, writeMs;
        std::unique_ptr<platform::IOneShotTimer> timer = platform::Backend().CreateOneShotTimer();
        for (int i = 0; i < rounds; ++i) {
            QEventLoop loop;
            Clock::time_point t0;
            timer->OnTimer = [&] {
                fired.push_back(Ms(Clock::now() - t0));
                loop.quit();
            };
            t0 = Clock::now();
            timer->Start(static_cast<int>(kTimerMs));
            loop.exec();
        }
        const platform::ScreenRect area{0, 0, w, h};
        std::size_t bytes = 0;
        std::vector<double> coldMs;
        for (int i = 0; i < rounds; ++i) {
            // As the program does: a grabber for each capture, made ready when
            // the pause starts.
            std::unique_ptr<platform::IScreenGrabber> grabber = platform::CreateScreenGrabber();
            grabber->Prepare(area);
            std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(kTimerMs)));
            const auto t0 = Clock::now();
            std::unique_ptr<platform::IScreenPicture> picture = grabber->GrabPicture(area);
            const auto t1 = Clock::now();
            bytes = codecs::EncodePng(picture->Pixels()).size();
            const auto t2 = Clock::now();
            codecs::WritePngFile(picture->Pixels(), dir + "/ours.png");
            const auto t3 = Clock::now();
            grabMs.push_back(Ms(t1 - t0));
            encodeMs.push_back(Ms(t2 - t1));
            writeMs.push_back(Ms(t3 - t2));
            picture.reset();
            // The same grab without the preparation, for comparison.
            const auto c0 = Clock::now();
            picture = platform::CreateScreenGrabber()->GrabPicture(area);
            coldMs.push_back(Ms(Clock::now() - c0));
        }
        std::printf("inside the process (%d runs):\n", rounds);
        std::printf("  timer of %.0f ms fired after %s\n", kTimerMs, bench::Describe(bench::Summarize(fired)).c_str());
        std::printf("  grab (%s)        %s; not made ready: %s\n",
                    platform::CreateScreenGrabber()->UsesSharedMemory() ? "MIT-SHM" : "GetImage",
                    bench::Describe(bench::Summarize(grabMs)).c_str(), bench::Describe(bench::Summarize(coldMs)).c_str());
        std::printf("  copy                 none: the file is encoded from the grab's memory\n");
        std::printf("  PNG encode           %s, %zu bytes\n", bench::Describe(bench::Summarize(encodeMs)).c_str(), bytes);
        std::printf("  encode + write file  %s\n", bench::Describe(bench::Summarize(writeMs)).c_str());

        // PNG tunings on the same picture.
        const Image img = [&] {
            Image i(w, h);
            i.pixels = desktop;
            return i;
        }();
        const uintmax_t maimBytes = fs::exists(dir + "/maim.png") ? fs::file_size(dir + "/maim.png") : 0;
        using codecs::PngRowFilter;
        constexpr auto kZlib = codecs::PngDeflater::Zlib;
        struct Tuning {
            const char* name;
            codecs::PngTuning t;
        } tunings[] = {
            {"default", {}},
            {"1 thread", {1, 0, PngRowFilter::Up, 1}},
            {"sub", {1, 0, PngRowFilter::Sub, 0}},
            {"paeth", {1, 0, PngRowFilter::Paeth, 0}},
            {"adaptive", {1, 0, PngRowFilter::Adaptive, 0}},
            {"zlib up 1", {1, 0, PngRowFilter::Up, 0, kZlib}},
            {"zlib up rle", {1, 3, PngRowFilter::Up, 0, kZlib}},
            {"zlib up 2", {2, 0, PngRowFilter::Up, 0, kZlib}},
            {"zlib adapt 6", {6, 0, PngRowFilter::Adaptive, 0, kZlib}},
        };
        // CPU time (all threads) tells tunings apart on a busy machine, where
        // the time on the clock does not.
        auto cpuNow = [] {
            timespec ts{};
            clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
            return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
        };
        std::printf("PNG tunings (median of 5; CPU time of all threads):\n");
        for (const Tuning& t : tunings) {
            std::vector<double> ms, cpu;
            std::size_t size = 0;
            for (int i = 0; i < 5; ++i) {
                const double c0 = cpuNow();
                const auto t0 = Clock::now();
                size = codecs::EncodePngTuned(img, t.t).size();
                ms.push_back(Ms(Clock::now() - t0));
                cpu.push_back(cpuNow() - c0);
            }
            std::printf("  %-12s %7.1f ms, CPU %7.1f ms %9zu bytes (%.3f of maim)\n", t.name, bench::Summarize(ms).median,
                        bench::Summarize(cpu).median, size, maimBytes ? static_cast<double>(size) / maimBytes : 0.0);
        }
    }

    // The overlay during a drag: each step is one processed movement, drawn
    // and pushed to the X server; the round trip at the end of each step
    // waits until the server has taken the pixels.
    {
        capture::TCaptureState state;
        state.ScrShotDir = dir + "/";
        bool done = false;
        TMainWindow* o = TMainWindow::Create([&](TObject*, uint32_t, int32_t, int32_t) { done = true; }, 0, state);
        for (int i = 0; i < 20; ++i) app.processEvents();
        std::vector<double> frame;
        if (o) {
            o->MouseMove(w / 2, h / 2);
            o->ButtonDown(w / 2, h / 2);
            const int steps = 300;
            for (int i = 0; i < steps; ++i) {
                // A sweep towards the bottom-left corner and back, so that the
                // loupe jumps corners as well.
                const double t = static_cast<double>(i) / steps;
                const int px = static_cast<int>(w / 2 - (w / 2 - 20) * (t < 0.5 ? 2 * t : 2 - 2 * t));
                const int py = static_cast<int>(h / 2 + (h / 2 - 20) * (t < 0.5 ? 2 * t : 2 - 2 * t));
                const auto t0 = Clock::now();
                o->MouseMove(px, py);
                xcb_connection_t* c = platform::x11::X11Connection();
                std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
                frame.push_back(Ms(Clock::now() - t0));
            }
            o->Cancel();
        }
        for (int i = 0; i < 20 && !done; ++i) app.processEvents();
        const bench::Stats s = bench::Summarize(frame);
        std::printf("overlay frame during a drag: %s\n", bench::Describe(s).c_str());
    }
    fs::remove_all(dir);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3) return RunSize(argc, argv, std::atoi(argv[1]), std::atoi(argv[2]), argc > 3 ? std::atoi(argv[3]) : 15);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 15;
    const char* sizes[][2] = {{"1920", "1080"}, {"3840", "2160"}};
    int rc = 0;
    for (auto& s : sizes) {
        const std::string cmd = std::string("'") + argv[0] + "' " + s[0] + " " + s[1] + " " + std::to_string(rounds);
        std::fflush(stdout);
        rc |= std::system(cmd.c_str());
    }
    return rc;
}
