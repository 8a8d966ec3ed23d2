// Starts that end before any window: help, version and bad usage work
// without a display, and a start that cannot reach one says so in one line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/app_under_test.h"
#include "tests/support/process.h"

using namespace std::chrono_literals;
using testsupport::Process;

namespace {

struct Outcome {
    std::optional<int> status;
    std::string out, err;
};

// The built program with the given DISPLAY (unset when empty), no Wayland
// session and the given environment besides.
Outcome RunWithDisplay(const std::vector<std::string>& args, const std::string& display,
                       const std::map<std::string, std::string>& env = {}) {
    const std::string dir = testsupport::MakeTempDir("vornika-cli-start");
    Process::Options o;
    o.argv = {testsupport::BuiltProgram()};
    o.argv.insert(o.argv.end(), args.begin(), args.end());
    o.unsetEnv = {"WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "QT_QPA_PLATFORM", "DISPLAY", "VORNIKA_BACKEND"};
    o.env = env;
    if (!display.empty()) o.env["DISPLAY"] = display;
    o.env["HOME"] = dir;
    o.env["XDG_CONFIG_HOME"] = dir;
    o.stdoutFile = dir + "/out";
    o.stderrFile = dir + "/err";
    Process p(o);
    Outcome r{p.Wait(20s), testsupport::ReadFile(o.stdoutFile), testsupport::ReadFile(o.stderrFile)};
    std::filesystem::remove_all(dir);
    return r;
}

int Lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

class CliStart : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(testsupport::BuiltProgram())) << "build the vornika target first";
    }
};

TEST_F(CliStart, HelpAndVersionNeedNoDisplay) {
    struct Case {
        std::vector<std::string> args;
        const char* starts;
    };
    const Case cases[] = {
        {{"--help"}, "Usage: vornika"},
        {{"capture", "region", "--help"}, "Usage: vornika"},
        {{"--version"}, "Vornika 1."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const Outcome r = RunWithDisplay(c.args, "");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.rfind(c.starts, 0), 0u) << r.out;
        EXPECT_EQ(r.err, "") << "nothing from the toolkit";
    }
    const Outcome version = RunWithDisplay({"--version"}, "");
    EXPECT_NE(version.out.find("\nbackends: wayland, x11\n"), std::string::npos) << version.out;
    EXPECT_NE(version.out.find("\nthis session: x11\n"), std::string::npos) << version.out;
    // A backend asked for by name, and one this build lacks.
    const Outcome wayland = RunWithDisplay({"--version"}, "", {{"VORNIKA_BACKEND", "wayland"}});
    EXPECT_NE(wayland.out.find("\nthis session: wayland\n"), std::string::npos) << wayland.out;
    EXPECT_EQ(wayland.err, "");
    const Outcome unknown = RunWithDisplay({"--version"}, "", {{"VORNIKA_BACKEND", "win32"}});
    EXPECT_EQ(unknown.status, 0);
    EXPECT_NE(unknown.out.find("\nthis session: x11\n"), std::string::npos) << unknown.out;
    EXPECT_EQ(unknown.err, "vornika: VORNIKA_BACKEND names \"win32\", which this build does not have; using x11\n");
}

TEST_F(CliStart, WithoutADisplayTheProgramSaysSoInOneLine) {
    struct Case {
        std::vector<std::string> args;
        std::string display;
        const char* says;
        int status;
    };
    const Case cases[] = {
        {{}, "", "DISPLAY", 1},
        {{"/hide"}, "", "DISPLAY", 1},
        // A display nobody serves.
        {{"/hide"}, ":4093", "cannot open the display \":4093\"", 1},
        // A capture with no running copy to hand it to: the capture failed.
        {{"capture", "screen", "--print"}, ":4093", "cannot open the display \":4093\"", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args) + " DISPLAY=" + c.display);
        const Outcome r = RunWithDisplay(c.args, c.display);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(Lines(r.err), 1) << r.err;
        EXPECT_EQ(r.err.rfind("vornika: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(CliStart, BadUsageEndsWithStatusTwoAndTheUsage) {
    const std::vector<std::string> cases[] = {
        {"--frobnicate"},
        {"capture", "everything"},
        {"capture", "screen", "--delay", "later"},
        {"upload"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        const Outcome r = RunWithDisplay(args, "");
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err.rfind("vornika: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find("\nUsage: vornika"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

}  // namespace
