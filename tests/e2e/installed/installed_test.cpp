// The installed packages as a user meets them: `vornika` and `vornika-host`
// found in the PATH, run as an ordinary user on a private X server with a
// tray. The program's own folder (/usr/bin) is not writable for that user,
// so its files go to the user's XDG folders. Run by the package install
// cycle (packaging/tests/install_cycle.sh) after the packages are installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "platform/codecs/png_codec.h"
#include "tests/support/process.h"
#include "tests/support/x_session.h"

using namespace std::chrono_literals;
using testsupport::Process;
using testsupport::WaitUntil;
using testsupport::XSession;
namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 1280, kHeight = 800;
// The upload button of the one-picture window, relative to the window.
constexpr int kUploadX = 220, kUploadY = 103;
// The unprivileged user the programs run as when the test runs as root.
constexpr uid_t kNobody = 65534;

// A folder that belongs to the user the programs run as.
std::string UserDir(const std::string& prefix) {
    const std::string dir = testsupport::MakeTempDir(prefix);
    if (::geteuid() == 0 && ::chown(dir.c_str(), kNobody, kNobody) != 0) return {};
    return dir;
}

// Writes a file below a user folder as that user would have: everything
// from the folder down belongs to the user.
void WriteUserFile(const std::string& userDir, const std::string& path, const std::string& content) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
    if (::geteuid() != 0) return;
    for (const auto& e : fs::recursive_directory_iterator(userDir))
        if (::lchown(e.path().c_str(), kNobody, kNobody) != 0) ADD_FAILURE() << "cannot hand " << e.path() << " over";
}

class InstalledPackages : public testing::Test {
protected:
    InstalledPackages() : x(XSession::Options{kWidth, kHeight, /*trayHost=*/true, /*compositor=*/false}) {}

    void SetUp() override {
        ASSERT_TRUE(x.ok()) << "Xvfb did not start";
        home = UserDir("vornika-installed-home");
        hostData = UserDir("vornika-installed-host");
        ASSERT_FALSE(home.empty() || hostData.empty());
    }

    void TearDown() override {
        program.Kill();
        host.Kill();
        std::error_code ec;
        fs::remove_all(home, ec);
        fs::remove_all(hostData, ec);
    }

    std::string ConfigHome() const { return home + "/.config"; }
    std::string IniPath() const { return ConfigHome() + "/vornika/vornika.ini"; }
    std::string ShotPath() const { return home + "/Pictures/Vornika/!screenshot.png"; }

    // A command found in the PATH, as the ordinary user.
    Process::Options AsUser(std::vector<std::string> argv, const std::string& log) const {
        Process::Options o;
        if (::geteuid() == 0) {
            argv.insert(argv.begin(), {"setpriv", "--reuid=" + std::to_string(kNobody),
                                       "--regid=" + std::to_string(kNobody), "--clear-groups"});
        }
        o.argv = std::move(argv);
        o.env["PATH"] = "/usr/bin:/bin";
        o.env["HOME"] = home;
        o.env["XDG_CONFIG_HOME"] = ConfigHome();
        o.env["XDG_RUNTIME_DIR"] = home;
        o.env["DISPLAY"] = x.display();
        o.env["QT_QPA_PLATFORM"] = "xcb";
        o.env["DBUS_SESSION_BUS_ADDRESS"] = "disabled:";
        o.workDir = home;
        o.stdoutFile = home + "/" + log + ".out";
        o.stderrFile = home + "/" + log + ".err";
        return o;
    }

    // vornika-host on a free loopback port; the port it took, 0 when it did not come up.
    int StartHost() {
        host = Process(AsUser({"vornika-host", "--port", "0", "--data", hostData}, "host"));
        int port = 0;
        WaitUntil([&] {
            std::smatch m;
            const std::string banner = testsupport::ReadFile(home + "/host.out");
            if (std::regex_search(banner, m, std::regex("listening on http://127\\.0\\.0\\.1:([0-9]+)/")))
                port = std::stoi(m[1]);
            return port != 0;
        }, 10s);
        return port;
    }

    std::string Log(const std::string& name) const { return testsupport::ReadFile(home + "/" + name + ".err"); }

    XSession x;
    std::string home, hostData;
    Process host, program;
};

TEST_F(InstalledPackages, ProgramFromThePathKeepsItsFilesInTheUsersFoldersAndUploadsToTheInstalledHost) {
    const int port = StartHost();
    ASSERT_NE(port, 0) << Log("host");
    // The settings the program reads come from the user's config folder.
    WriteUserFile(home, IniPath(), "[Service]\r\nDomain=localhost:" + std::to_string(port) + "\r\n");
    program = Process(AsUser({"vornika", "/hide"}, "vornika"));
    ASSERT_TRUE(WaitUntil([&] { return !x.TrayIcons().empty(); }, 10s)) << "no tray icon\n" << Log("vornika");

    // Started from the PATH: the autostart entry names the program, not its path.
    const std::string autostart = ConfigHome() + "/autostart/Vornika.desktop";
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(autostart); }, 5s));
    EXPECT_NE(testsupport::ReadFile(autostart).find("\nExec=vornika /hide\n"), std::string::npos)
        << testsupport::ReadFile(autostart);

    // Print writes the capture to the pictures folder and shows its window.
    ASSERT_TRUE(WaitUntil([&] {
        x.Tap("Print");
        return x.WaitForWindow("WndOnePic", true, 1500);
    }, 15s)) << Log("vornika");
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(ShotPath()); }, 5s));
    const std::optional<Image> shot = codecs::DecodePngFile(ShotPath());
    ASSERT_TRUE(shot.has_value());
    EXPECT_EQ(shot->width, kWidth);
    EXPECT_EQ(shot->height, kHeight);

    // Uploading it stores the user identifier the host handed out in the INI
    // file of the config folder, and the host keeps the picture.
    const testsupport::Rect w = x.Geometry(*x.FindWindow("WndOnePic"));
    x.Click(w.x + kUploadX, w.y + kUploadY);
    EXPECT_TRUE(WaitUntil([&] { return testsupport::ReadFile(IniPath()).find("puid=") != std::string::npos; }, 15s))
        << testsupport::ReadFile(IniPath()) << Log("vornika");
    EXPECT_TRUE(WaitUntil([&] { return fs::exists(hostData + "/index") && !fs::is_empty(hostData + "/index"); }, 5s));

    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(5s), 0) << Log("vornika");
    // Nothing was written beside the executable.
    for (const char* beside : {"/usr/bin/vornika.ini", "/usr/bin/ScreenShots", "/usr/bin/Res"})
        EXPECT_FALSE(fs::exists(beside)) << beside;
}

TEST_F(InstalledPackages, MenuEntryStartsTheProgramWithItsWindow) {
    // The command of the installed menu entry, as the desktop runs it.
    std::ifstream entry("/usr/share/applications/vornika.desktop");
    ASSERT_TRUE(entry.good());
    std::string exec;
    for (std::string line; std::getline(entry, line);)
        if (line.rfind("Exec=", 0) == 0) exec = line.substr(5);
    ASSERT_EQ(exec, "vornika");
    program = Process(AsUser({exec}, "vornika"));
    EXPECT_TRUE(x.WaitForWindow("WndMain", true, 10000)) << Log("vornika");
    EXPECT_TRUE(WaitUntil([&] { return !x.TrayIcons().empty(); }, 10s));
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(5s), 0) << Log("vornika");
}

}  // namespace
