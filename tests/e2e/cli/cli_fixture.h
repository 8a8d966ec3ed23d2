#pragma once
// The program's commands run as a script runs them: on a private X server
// with a picture on the root window, alone or with a running copy of the
// program, against the real reference host on loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/image.h"
#include "tests/support/app_under_test.h"
#include "tests/support/host_process.h"
#include "tests/support/x_session.h"

namespace clitest {

using namespace std::chrono_literals;

inline constexpr int kW = 640;
inline constexpr int kH = 480;

struct Outcome {
    std::optional<int> status;
    std::string out, err;
};

// Root window pixels that differ from their neighbours, so that a shifted
// or cropped capture cannot pass.
std::vector<uint32_t> DesktopPicture(uint32_t seed = 0);
// "" when the picture equals the pixels (colour only), else the first difference.
std::string FirstDifference(const Image& picture, const std::vector<uint32_t>& pixels, int width, int height);
// The body of an http:// address ("" when it cannot be fetched).
std::string Fetch(const std::string& url);
// The value of the first "label: value" line of --print output.
std::string Printed(const std::string& out, const std::string& label);
// Every value of "label: value" lines, in order.
std::vector<std::string> AllPrinted(const std::string& out, const std::string& label);
std::string ReadBytes(const std::string& path);
int LineCount(const std::string& text);

class CliTest : public testing::Test {
protected:
    CliTest();
    void SetUp() override;
    void TearDown() override;

    // Starts the reference host and points the program at it; pictures go
    // as PNG, so what comes back is the screenshot file byte for byte.
    void UseHost();
    // Points the program at a port where nothing listens.
    void UseNoHost();
    // The tray program, ready for requests.
    void StartRunningCopy();
    // A command to its end.
    Outcome Run(const std::vector<std::string>& args, std::chrono::milliseconds limit = 30s);
    std::string Clipboard() const;

    testsupport::XSession x;
    std::unique_ptr<testsupport::AppUnderTest> app;
    std::string dataDir;
    std::unique_ptr<testsupport::HostProcess> host;
    std::unique_ptr<testsupport::ReservedPort> closedPort;
    std::vector<uint32_t> desktop;
    std::string iniExtra;  // more INI lines for UseHost / UseNoHost
};

}  // namespace clitest
