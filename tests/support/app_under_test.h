#pragma once
// The real program, installed portably into a fresh folder and run on a
// test's X server, with its own HOME and XDG folders and a stand-in browser
// that records the addresses it is asked to open.
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/x_session.h"

namespace testsupport {

class AppUnderTest {
public:
    // On a test's X server: Qt on xcb, no session bus.
    explicit AppUnderTest(const XSession& x);
    // In another desktop session: its variables (display, bus, runtime
    // folder) replace the defaults.
    explicit AppUnderTest(std::map<std::string, std::string> sessionEnv);
    ~AppUnderTest();

    // Folder holding the executable, its INI, ScreenShots/ and Res/.
    const std::string& dir() const { return FDir; }
    std::string exePath() const { return FDir + "/vornika"; }
    std::string iniPath() const { return FDir + "/vornika.ini"; }
    std::string screenshotPath() const { return FDir + "/ScreenShots/!screenshot.png"; }
    std::string configHome() const { return FHome + "/.config"; }
    std::string autostartEntry() const { return configHome() + "/autostart/Vornika.desktop"; }

    void WriteIni(const std::string& content) const;
    std::string ReadIni() const;

    // Starts the program; waits for nothing.
    void Start(const std::vector<std::string>& args = {});
    // Starts another copy with the same folders (for single-instance tests).
    Process StartAnother(const std::vector<std::string>& args = {}) const;
    // A command of the program (capture, upload, ...) with the same folders and
    // its own stdout and stderr files.
    struct Command {
        Process process;
        std::string stdoutFile, stderrFile;
        std::string Out() const { return ReadFile(stdoutFile); }
        std::string Err() const { return ReadFile(stderrFile); }
    };
    Command StartCommand(const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& env = {}) const;
    Process& process() { return FProcess; }
    bool running() { return FProcess.running(); }
    // Sends SIGTERM and waits for the exit status.
    std::optional<int> Stop(std::chrono::milliseconds limit = std::chrono::milliseconds(5000));

    // Addresses the program opened in the "browser", in order.
    std::vector<std::string> OpenedUrls() const;
    std::string StderrText() const;

private:
    Process::Options Options(const std::vector<std::string>& args) const;

    std::map<std::string, std::string> FSessionEnv;
    std::string FDir;
    std::string FHome;
    Process FProcess;
    mutable int FCommands = 0;
};

}  // namespace testsupport
