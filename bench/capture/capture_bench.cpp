// Screen capture speed and file size.
//
//   bench_capture                 runs every screen size, each in a child process
//   bench_capture 3840 2160       one size on its own Xvfb
//
// For each size: our grab + PNG write (in the running program there is no
// process start, so it is timed in-process) beside scrot and maim writing
// the same screen to a file (timed as whole runs, as a user meets them);
// then the PNG tunings on the same picture; then the overlay's frame time
// while a drag moves the corner and the loupe across the screen.
#include <QApplication>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "capture/capture_state.h"
#include "capture/selection_overlay.h"
#include "platform/codecs/png_codec.h"
#include "platform/codecs/png_codec_deflate.h"
#include "platform/screen_grabber.h"
#include "platform/x11/x11_connection.h"
#include "tests/support/process.h"
#include "tests/support/x_session.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Something like a working desktop: a gradient wallpaper, flat windows with
// title bars, lines of small glyph-like marks (text), and one photo area.
std::vector<uint32_t> DesktopPicture(int w, int h) {
    std::vector<uint32_t> p(static_cast<std::size_t>(w) * h);
    std::mt19937 rng(42);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p[static_cast<std::size_t>(y) * w + x] =
                static_cast<uint32_t>(30 + y * 60 / h) << 16 | static_cast<uint32_t>(60 + x * 80 / w) << 8 | 140;
    auto fill = [&](int x0, int y0, int ww, int hh, uint32_t c) {
        for (int y = std::max(0, y0); y < std::min(h, y0 + hh); ++y)
            for (int x = std::max(0, x0); x < std::min(w, x0 + ww); ++x) p[static_cast<std::size_t>(y) * w + x] = c;
    };
    const int windows = 5;
    for (int i = 0; i < windows; ++i) {
        const int ww = w / 3 + static_cast<int>(rng() % (w / 4)), hh = h / 3 + static_cast<int>(rng() % (h / 4));
        const int x0 = static_cast<int>(rng() % (w - ww)), y0 = static_cast<int>(rng() % (h - hh));
        fill(x0, y0, ww, hh, 0xF4F4F4);
        fill(x0, y0, ww, 28, 0x3A4A5A);
        // Text: rows of 7x12 glyph cells with random strokes.
        for (int ty = y0 + 40; ty + 12 < y0 + hh - 10; ty += 18)
            for (int tx = x0 + 10; tx + 7 < x0 + ww - 10; tx += 8) {
                if (rng() % 9 == 0) continue;  // spaces
                for (int s = 0; s < 6; ++s) {
                    const int gx = tx + static_cast<int>(rng() % 6), gy = ty + static_cast<int>(rng() % 11);
                    fill(gx, gy, 1 + static_cast<int>(rng() % 2), 1 + static_cast<int>(rng() % 3), 0x202020 + (rng() % 3) * 0x101010);
                }
            }
    }
    // A photo: smooth colour with noise, an eighth of the screen.
    const int pw = w / 4, ph = h / 2, px = w - pw - 20, py = h / 4;
    for (int y = py; y < py + ph; ++y)
        for (int x = px; x < px + pw; ++x) {
            const int n = static_cast<int>(rng() % 24);
            const uint32_t r = static_cast<uint32_t>(std::clamp(100 + (x - px) * 120 / pw + n, 0, 255));
            const uint32_t g = static_cast<uint32_t>(std::clamp(80 + (y - py) * 100 / ph + n, 0, 255));
            const uint32_t b = static_cast<uint32_t>(std::clamp(60 + n * 2, 0, 255));
            p[static_cast<std::size_t>(y) * w + x] = r << 16 | g << 8 | b;
        }
    fill(0, h - 32, w, 32, 0x202830);  // a panel
    return p;
}

struct ToolResult {
    double ms = 0;
    uintmax_t bytes = 0;
};

ToolResult RunTool(const std::string& display, const std::vector<std::string>& argv, const std::string& out, int runs) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        fs::remove(out);
        testsupport::Process::Options o;
        o.argv = argv;
        o.env = {{"DISPLAY", display}};
        const auto t0 = Clock::now();
        testsupport::Process p(o);
        p.Wait(std::chrono::seconds(30));
        times.push_back(Ms(Clock::now() - t0));
    }
    ToolResult r;
    r.ms = Median(times);
    r.bytes = fs::exists(out) ? fs::file_size(out) : 0;
    return r;
}

int RunSize(int argc, char** argv, int w, int h) {
    testsupport::XSession::Options xo;
    xo.width = w;
    xo.height = h;
    testsupport::XSession x(xo);
    if (!x.ok()) {
        std::printf("no Xvfb for %dx%d\n", w, h);
        return 1;
    }
    x.SetRootPicture(DesktopPicture(w, h));
    setenv("DISPLAY", x.display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication app(argc, argv);

    const std::string dir = testsupport::MakeTempDir("vornika-bench-capture");
    const int runs = w > 2000 ? 7 : 11;
    std::printf("\n== %dx%d (median of %d runs)\n", w, h, runs);

    // Ours: grab + write, as a whole-screen capture does.
    auto grabber = platform::CreateScreenGrabber();
    const platform::ScreenRect area = platform::PrimaryScreenRect();
    Image img;
    std::vector<double> grabMs, writeMs, totalMs;
    const std::string ours = dir + "/ours.png";
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        grabber = platform::CreateScreenGrabber();
        grabber->Grab(area, img);
        const auto t1 = Clock::now();
        codecs::WritePngFile(img, ours);
        const auto t2 = Clock::now();
        grabMs.push_back(Ms(t1 - t0));
        writeMs.push_back(Ms(t2 - t1));
        totalMs.push_back(Ms(t2 - t0));
    }
    const double oursMs = Median(totalMs);
    const uintmax_t oursBytes = fs::file_size(ours);
    std::printf("vornika  grab %.1f ms (%s) + png %.1f ms = %.1f ms, %ju bytes\n", Median(grabMs),
                grabber->UsesSharedMemory() ? "MIT-SHM" : "GetImage", Median(writeMs), oursMs, oursBytes);

    const ToolResult scrot = RunTool(x.display(), {"scrot", "-o", dir + "/scrot.png"}, dir + "/scrot.png", runs);
    const ToolResult maim = RunTool(x.display(), {"maim", dir + "/maim.png"}, dir + "/maim.png", runs);
    std::printf("scrot    %.1f ms, %ju bytes\n", scrot.ms, scrot.bytes);
    std::printf("maim     %.1f ms, %ju bytes\n", maim.ms, maim.bytes);
    if (scrot.ms > 0 && maim.ms > 0 && scrot.bytes && maim.bytes)
        std::printf("ratios   time: %.2f of scrot, %.2f of maim;  size: %.2f of scrot, %.2f of maim\n",
                    oursMs / scrot.ms, oursMs / maim.ms, double(oursBytes) / scrot.bytes,
                    double(oursBytes) / maim.bytes);

    // PNG tunings on the same picture.
    using codecs::PngRowFilter;
    struct Tuning {
        const char* name;
        codecs::PngTuning t;
    } tunings[] = {
        {"default", {}},
        {"1 thread", {1, 0, PngRowFilter::Up, 1}},
        {"up 1", {1, 0, PngRowFilter::Up, 0}},
        {"sub 1", {1, 0, PngRowFilter::Sub, 0}},
        {"paeth 1", {1, 0, PngRowFilter::Paeth, 0}},
        {"adaptive 1", {1, 0, PngRowFilter::Adaptive, 0}},
        {"adaptive 3", {3, 0, PngRowFilter::Adaptive, 0}},
        {"adaptive 6", {6, 0, PngRowFilter::Adaptive, 0}},
        {"adaptive rle", {1, 3, PngRowFilter::Adaptive, 0}},
        {"none 1", {1, 0, PngRowFilter::None, 0}},
    };
    for (const Tuning& t : tunings) {
        std::vector<double> ms;
        std::size_t bytes = 0;
        for (int i = 0; i < std::max(3, runs / 2); ++i) {
            const auto t0 = Clock::now();
            bytes = codecs::EncodePngTuned(img, t.t).size();
            ms.push_back(Ms(Clock::now() - t0));
        }
        std::printf("  png %-20s %7.1f ms %9zu bytes (%.2f of maim)\n", t.name, Median(ms), bytes,
                    maim.bytes ? double(bytes) / maim.bytes : 0.0);
    }

    // The overlay during a drag: each step is one processed movement, drawn
    // and pushed to the X server; the round trip at the end of each step
    // waits until the server has taken the pixels.
    {
        capture::TCaptureState state;  // the loupe at the settings' defaults
        state.ScrShotDir = dir + "/";
        bool done = false;
        TMainWindow* o = TMainWindow::Create([&](TObject*, uint32_t, int32_t, int32_t) { done = true; }, 0, state);
        for (int i = 0; i < 20; ++i) app.processEvents();
        std::vector<double> frame;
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
            x.Sync();
            free(xcb_get_input_focus_reply(platform::x11::X11Connection(),
                                           xcb_get_input_focus(platform::x11::X11Connection()), nullptr));
            frame.push_back(Ms(Clock::now() - t0));
        }
        o->Cancel();
        for (int i = 0; i < 20 && !done; ++i) app.processEvents();
        std::sort(frame.begin(), frame.end());
        std::printf("overlay  frame during a drag: median %.2f ms, 95th %.2f ms, max %.2f ms\n", frame[frame.size() / 2],
                    frame[frame.size() * 95 / 100], frame.back());
    }
    fs::remove_all(dir);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3) return RunSize(argc, argv, std::atoi(argv[1]), std::atoi(argv[2]));
    const char* sizes[][2] = {{"1920", "1080"}, {"3840", "2160"}};
    int rc = 0;
    for (auto& s : sizes) {
        const std::string cmd = std::string("'") + argv[0] + "' " + s[0] + " " + s[1];
        std::fflush(stdout);
        rc |= std::system(cmd.c_str());
    }
    return rc;
}
