#include "cli_fixture.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/http/http_client.h"

namespace fs = std::filesystem;

namespace clitest {

std::vector<uint32_t> DesktopPicture(uint32_t seed) {
    std::vector<uint32_t> px(static_cast<std::size_t>(kW) * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            px[static_cast<std::size_t>(y) * kW + x] =
                ((x * 7 + seed) & 0xFF) << 16 | ((y * 5 + seed) & 0xFF) << 8 | ((x ^ y) & 0xFF);
    return px;
}

std::string FirstDifference(const Image& picture, const std::vector<uint32_t>& pixels, int width, int height) {
    if (picture.width != width || picture.height != height)
        return "size " + std::to_string(picture.width) + "x" + std::to_string(picture.height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((picture.at(x, y) & 0xFFFFFF) != (pixels[static_cast<std::size_t>(y) * width + x] & 0xFFFFFF))
                return "pixel " + std::to_string(x) + "," + std::to_string(y);
    return "";
}

std::string Fetch(const std::string& url) {
    platform::THttpClient http;
    const platform::THttpResult r = http.Get(url);
    return r.Ok ? r.Body : std::string();
}

std::vector<std::string> AllPrinted(const std::string& out, const std::string& label) {
    std::vector<std::string> values;
    std::istringstream in(out);
    const std::string prefix = label + ": ";
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) values.push_back(line.substr(prefix.size()));
    return values;
}

std::string Printed(const std::string& out, const std::string& label) {
    const std::vector<std::string> values = AllPrinted(out, label);
    return values.empty() ? std::string() : values.front();
}

std::string ReadBytes(const std::string& path) { return testsupport::ReadFile(path); }

int LineCount(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

CliTest::CliTest() : x(testsupport::XSession::Options{kW, kH, /*trayHost=*/false, /*compositor=*/false}) {}

void CliTest::SetUp() {
    ASSERT_TRUE(fs::exists(testsupport::BuiltProgram())) << "build the vornika target first";
    ASSERT_TRUE(fs::exists(testsupport::BuiltProgram("vornika-host"))) << "build the vornika-host target first";
    ASSERT_TRUE(x.ok()) << "Xvfb did not start";
    desktop = DesktopPicture();
    x.SetRootPicture(desktop);
    app = std::make_unique<testsupport::AppUnderTest>(x);
    dataDir = testsupport::MakeTempDir("vornika-cli-host");
}

void CliTest::TearDown() {
    if (app) app->process().Kill();
    host.reset();
    std::error_code ec;
    fs::remove_all(dataDir, ec);
}

void CliTest::UseHost() {
    host = std::make_unique<testsupport::HostProcess>(dataDir);
    ASSERT_NE(host->Port(), 0) << host->Problem();
    app->WriteIni("[Service]\nDomain=localhost:" + std::to_string(host->Port()) + "\n[OnePic]\nPicExt=png\n" +
                  iniExtra);
}

void CliTest::UseNoHost() {
    closedPort = std::make_unique<testsupport::ReservedPort>();  // nobody answers there
    const int port = closedPort->Port();
    ASSERT_NE(port, 0);
    app->WriteIni("[Service]\nDomain=localhost:" + std::to_string(port) + "\n" + iniExtra);
}

void CliTest::StartRunningCopy() {
    app->Start({"/hide"});
    // Without a tray host the program says so as the last step of its start.
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] { return app->StderrText().find("no system tray") != std::string::npos; }, 10s))
        << app->StderrText();
}

Outcome CliTest::Run(const std::vector<std::string>& args, std::chrono::milliseconds limit) {
    testsupport::AppUnderTest::Command c = app->StartCommand(args);
    Outcome o;
    o.status = c.process.Wait(limit);
    o.out = c.Out();
    o.err = c.Err();
    return o;
}

std::string CliTest::Clipboard() const {
    std::string out;
    const std::string command = "DISPLAY=" + x.display() + " timeout 5 xclip -o -selection clipboard 2>/dev/null";
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[512];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

}  // namespace clitest
