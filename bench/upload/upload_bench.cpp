// Prints: a 20 MB picture posted by the upload worker (its requests in its
// own process, and in the helper process as the program runs them) and by
// `curl -F` to the reference host on loopback, all timed as whole processes
// in interleaved rounds (medians, min-max, the ratios round by round), the
// worker process's peak memory, a new client's first small request in the
// process and through the helper (what starting the helper costs), and the
// PNG -> JPEG conversion of a 3840x2160 screenshot.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "bench/support/bench_util.h"
#include "platform/codecs/png_codec.h"
#include "upload/picture_prep.h"
#include "upload/upload_module.h"
#include "upload/uploader.h"

namespace {

using Clock = std::chrono::steady_clock;

bool Accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

long PeakKb() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// Child mode: one upload of the file through the worker, its requests in
// this process or in the helper (the built program, as the tray program runs
// them); prints seconds and peak memory.
int WorkerUpload(const std::string& domain, const std::string& file, bool viaHelper) {
    TUploadParams p;
    p.ServiceDomain = domain;
    p.thumb_size = 180;
    bool stored = false;
    const auto t0 = Clock::now();
    {
        // The calling thread serves as the UI thread: a mutex-guarded inline hand-off.
        std::mutex m;
        upload::TServiceIdentity identity;
        TUploadManager manager(identity, [&m](const std::function<void()>& fn) {
            std::lock_guard lock(m);
            fn();
            return true;
        });
        if (viaHelper) manager.SetHttpTransport({std::string(VORNIKA_BINARY_DIR) + "/vornika"});
        manager.StartUploader([](TObject*, uint32_t, int32_t, int32_t) {}, {0, file, nullptr, p},
                              [&](int32_t, const TUploadAddresses& a) { stored = !a.Url.empty(); });
        while (manager.Busy()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    std::printf("%f %ld %d\n", s, PeakKb(), stored ? 1 : 0);
    return stored ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--worker") return WorkerUpload(argv[2], argv[3], argv[4] == std::string("helper"));

    const std::string dir = std::filesystem::temp_directory_path() / ("vornika-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const int port = bench::FreePort();
    const std::string host = std::string(VORNIKA_BINARY_DIR) + "/vornika-host";
    const pid_t hostPid = ::fork();
    if (hostPid == 0) {
        ::execl(host.c_str(), host.c_str(), "--port", std::to_string(port).c_str(), "--data", (dir + "/data").c_str(),
                "--max-body", "64M", "--quiet", static_cast<char*>(nullptr));
        _exit(127);
    }
    for (int i = 0; i < 500 && !Accepts(port); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));

    // A 20 MB PNG: noise does not compress.
    Image noise(2900, 2300);
    std::mt19937 rng(42);
    for (auto& px : noise.pixels) px = rng() & 0xFFFFFF;
    const std::string file = dir + "/big.png";
    codecs::WritePngFile(noise, file);
    const double mb = std::filesystem::file_size(file) / 1048576.0;
    const std::string domain = "localhost:" + std::to_string(port);

    // The worker with its requests in its own process and in the helper,
    // and curl, all as whole processes, interleaved, after one warm-up round.
    const int runs = 9;
    std::vector<double> worker, helper, curl, ratio, helperRatio;
    long peak = 0;
    int failed = 0;
    auto runWorker = [&](const char* where, long& kb) {
        const std::string cmd = std::string(argv[0]) + " --worker " + domain + " " + file + " " + where;
        const auto t0 = Clock::now();
        FILE* p = ::popen(cmd.c_str(), "r");
        double s = 0;
        int ok = 0;
        const bool read = p && std::fscanf(p, "%lf %ld %d", &s, &kb, &ok) == 3 && ok;
        const bool exited = p && ::pclose(p) == 0;
        return read && exited ? bench::Ms(Clock::now() - t0) : -1.0;
    };
    for (int i = -1; i < runs; ++i) {
        long kb = 0, helperKb = 0;
        const double workerMs = runWorker("process", kb);
        const double helperMs = runWorker("helper", helperKb);
        const double curlMs = bench::RunProcessMs({"curl", "-s", "-o", "/dev/null", "-F", "file1=@" + file, "-F",
                                                   "status=2", "-F", "send=1", "http://up1." + domain + "/uploadpic/"});
        if (workerMs < 0 || helperMs < 0 || curlMs < 0) {
            ++failed;
            continue;
        }
        if (i < 0) continue;
        worker.push_back(workerMs);
        helper.push_back(helperMs);
        curl.push_back(curlMs);
        ratio.push_back(workerMs / curlMs);
        helperRatio.push_back(helperMs / workerMs);
        peak = std::max(peak, kb);
    }
    std::printf("upload of %.1f MB to the local host, whole processes, %d interleaved rounds (load average %s):\n", mb,
                runs, bench::LoadAverage().c_str());
    std::printf("  worker                  %s\n  worker through helper   %s\n  curl -F                 %s\n",
                bench::Describe(bench::Summarize(worker)).c_str(), bench::Describe(bench::Summarize(helper)).c_str(),
                bench::Describe(bench::Summarize(curl)).c_str());
    const bench::Stats r = bench::Summarize(ratio), h = bench::Summarize(helperRatio);
    std::printf("  ratio worker/curl, round by round: median %.2f (min %.2f, max %.2f)%s\n", r.median, r.min, r.max,
                failed ? " SOME ROUNDS FAILED" : "");
    std::printf("  ratio through helper/in the process, round by round: median %.2f (min %.2f, max %.2f)\n", h.median,
                h.min, h.max);
    std::printf("  worker process peak memory %.1f MB (file %.1f MB)\n", peak / 1024.0, mb);

    // What the helper adds to a small request: a new client's first GET,
    // which starts the helper, against the same in the process.
    std::vector<double> firstGet[2];
    for (int i = -1; i < 15; ++i)
        for (const bool viaHelper : {false, true}) {
            const auto t0 = Clock::now();
            platform::THttpClient http(
                platform::THttpTransport{viaHelper ? std::string(VORNIKA_BINARY_DIR) + "/vornika" : std::string()});
            const bool ok = http.Get("http://" + domain + "/uploadparams/").Ok;
            if (ok && i >= 0) firstGet[viaHelper].push_back(bench::Ms(Clock::now() - t0));
        }
    std::printf("a new client's first request (GET /uploadparams/), 15 interleaved rounds:\n  in the process  %s\n"
                "  through helper  %s\n",
                bench::Describe(bench::Summarize(firstGet[0])).c_str(),
                bench::Describe(bench::Summarize(firstGet[1])).c_str());

    // JPEG conversion of a 4K screenshot (flat areas and gradients, like a desktop).
    Image shot(3840, 2160);
    for (int y = 0; y < 2160; ++y)
        for (int x = 0; x < 3840; ++x)
            shot.at(x, y) = (y / 40 % 5 == 0) ? 0x00F0F0F0 : uint32_t(x * 255 / 3840) << 16 | uint32_t(y * 255 / 2160) << 8 | 0x60;
    const std::string shotFile = dir + "/!screenshot.png";
    codecs::WritePngFile(shot, shotFile);
    double best = 1e9;
    std::vector<uint8_t> jpeg;
    for (int i = 0; i < 5; ++i) {
        const auto t0 = Clock::now();
        upload::PngFileToJpeg(shotFile, upload::kOnePicJpegQuality, jpeg);
        best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    std::printf("3840x2160 PNG -> quality-75 JPEG: %.1f ms (best of 5), %zu bytes\n", best * 1000, jpeg.size());

    ::kill(hostPid, SIGTERM);
    ::waitpid(hostPid, nullptr, 0);
    std::filesystem::remove_all(dir);
    return 0;
}
