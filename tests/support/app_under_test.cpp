#include "tests/support/app_under_test.h"

#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace testsupport {

AppUnderTest::AppUnderTest(const XSession& x)
    : AppUnderTest(std::map<std::string, std::string>{
          {"DISPLAY", x.display()},
          {"QT_QPA_PLATFORM", "xcb"},
          {"DBUS_SESSION_BUS_ADDRESS", "disabled:"},
          // Also when the tests themselves run inside a Wayland desktop.
          {"VORNIKA_BACKEND", "x11"}}) {}

AppUnderTest::AppUnderTest(std::map<std::string, std::string> sessionEnv) : FSessionEnv(std::move(sessionEnv)) {
    const std::string root = MakeTempDir("vornika-e2e");
    FDir = root + "/app";
    FHome = root + "/home";
    fs::create_directories(FDir);
    fs::create_directories(FHome + "/.config");
    fs::create_directories(FHome + "/bin");
    // It is also the runtime folder, which is private to its user.
    fs::permissions(FHome, fs::perms::owner_all);
    fs::copy_file(BuiltProgram(), exePath(), fs::copy_options::overwrite_existing);
    // The stand-in browser: appends each address it gets to a file.
    const std::string opener = FHome + "/bin/xdg-open";
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$HOME/opened-urls\"\n";
    fs::permissions(opener, fs::perms::owner_all);
}

AppUnderTest::~AppUnderTest() {
    FProcess.Kill();
    std::error_code ec;
    fs::remove_all(fs::path(FDir).parent_path(), ec);
}

void AppUnderTest::WriteIni(const std::string& content) const { std::ofstream(iniPath(), std::ios::binary) << content; }

std::string AppUnderTest::ReadIni() const { return ReadFile(iniPath()); }

Process::Options AppUnderTest::Options(const std::vector<std::string>& args) const {
    Process::Options o;
    o.argv = {exePath()};
    o.argv.insert(o.argv.end(), args.begin(), args.end());
    o.env["HOME"] = FHome;
    o.env["XDG_CONFIG_HOME"] = configHome();
    o.env["XDG_RUNTIME_DIR"] = FHome;
    o.env["PATH"] = FHome + "/bin:/usr/bin:/bin";
    for (const auto& [name, value] : FSessionEnv) o.env[name] = value;
    // The program must not depend on its working folder. (Built from a char:
    // GCC 12 warns wrongly about assigning the literal "/" here.)
    o.workDir = std::string(1, '/');
    o.stderrFile = FHome + "/stderr.txt";
    o.stdoutFile = FHome + "/stdout.txt";
    return o;
}

void AppUnderTest::Start(const std::vector<std::string>& args) { FProcess = Process(Options(args)); }

Process AppUnderTest::StartAnother(const std::vector<std::string>& args) const { return Process(Options(args)); }

AppUnderTest::Command AppUnderTest::StartCommand(const std::vector<std::string>& args,
                                                const std::map<std::string, std::string>& env) const {
    Process::Options o = Options(args);
    const std::string base = FHome + "/command-" + std::to_string(++FCommands);
    o.stdoutFile = base + ".out";
    o.stderrFile = base + ".err";
    for (const auto& [k, v] : env) o.env[k] = v;
    Command c{Process(), o.stdoutFile, o.stderrFile};
    c.process = Process(o);
    return c;
}

std::optional<int> AppUnderTest::Stop(std::chrono::milliseconds limit) {
    FProcess.Signal(SIGTERM);
    return FProcess.Wait(limit);
}

std::vector<std::string> AppUnderTest::OpenedUrls() const {
    std::vector<std::string> urls;
    std::ifstream in(FHome + "/opened-urls");
    for (std::string line; std::getline(in, line);) urls.push_back(line);
    return urls;
}

std::string AppUnderTest::StderrText() const { return ReadFile(FHome + "/stderr.txt"); }

}  // namespace testsupport
