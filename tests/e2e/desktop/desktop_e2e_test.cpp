// The desktop services of the backend on a real X server, in a Russian
// session: which addresses reach the browser opener, a browser that cannot
// open an address, and the save dialog of Qt speaking the user's language.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/backend.h"
#include "platform/desktop.h"
#include "tests/support/process.h"
#include "tests/support/x_session.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// One X server and one application for the whole program, as the program has.
class DesktopEnvironment : public testing::Environment {
public:
    void SetUp() override {
        static testsupport::XSession session(testsupport::XSession::Options{1024, 768});
        ASSERT_TRUE(session.ok()) << "Xvfb did not start";
        bin = testsupport::MakeTempDir("vornika-desktop-bin");
        setenv("DISPLAY", session.display().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        // A Russian session: the language Qt's own texts must follow.
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
        unsetenv("LANGUAGE");
        setenv("LANG", "ru_RU.UTF-8", 1);
        setenv("PATH", (bin + ":" + getenv("PATH")).c_str(), 1);
        static int argc = 1;
        static char name[] = "desktop_e2e_tests";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<platform::Application>(argc, argv);
    }
    void TearDown() override {
        app.reset();
        fs::remove_all(bin);
    }
    static inline std::string bin;  // holds the stand-in xdg-open
    static inline std::unique_ptr<platform::Application> app;
};

testing::Environment* const desktop_environment = testing::AddGlobalTestEnvironment(new DesktopEnvironment);

// Runs the event loop until pred holds or the limit passes.
bool ProcessUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Watches for a visible top-level widget of type W while the test runs (also
// inside the modal loops of dialogs), hands it to seen once and lets it close.
template <class W>
class Watcher {
public:
    explicit Watcher(std::function<void(W&)> seen) : seen_(std::move(seen)) {
        timer_.setInterval(50);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* found = qobject_cast<W*>(w);
                if (!found || !found->isVisible()) continue;
                ++count;
                seen_(*found);
                found->reject();
                return;
            }
        });
        timer_.start();
    }
    int count = 0;

private:
    std::function<void(W&)> seen_;
    QTimer timer_;
};

std::string Utf8(const QString& s) { return s.toStdString(); }

// The stand-in browser opener: records each address, then ends with status.
void StandInOpener(int status) {
    const std::string path = DesktopEnvironment::bin + "/xdg-open";
    std::ofstream(path) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" << DesktopEnvironment::bin
                        << "/opened\"\nexit " << status << "\n";
    fs::permissions(path, fs::perms::owner_all);
    fs::remove(DesktopEnvironment::bin + "/opened");
}

std::vector<std::string> Opened() {
    std::vector<std::string> lines;
    std::ifstream in(DesktopEnvironment::bin + "/opened");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(DesktopBrowser, OpensWebAddressesAndSaysWhenItCannot) {
    const struct {
        const char* name;
        std::string address;
        int openerStatus;      // of the stand-in xdg-open
        bool reachesOpener;
        bool message;          // a message box naming the address
    } cases[] = {
        {"WebAddressOpened", "http://localhost:8642/my/abc", 0, true, false},
        {"NoBrowser", "https://pictures.test/p/x?a=1&b=<b>2</b>", 3, true, true},
        {"LocalFile", "file:///etc/passwd", 0, false, true},
        {"Option", "--help", 0, false, true},
    };
    platform::IDesktop& desktop = platform::Backend().Desktop();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StandInOpener(c.openerStatus);
        std::vector<std::string> messages;
        Watcher<QMessageBox> boxes([&](QMessageBox& box) { messages.push_back(Utf8(box.text())); });
        desktop.OpenUrl(c.address);
        if (c.reachesOpener) {
            ASSERT_TRUE(ProcessUntil([] { return !Opened().empty(); }, 5s));
        }
        if (c.message) {
            ASSERT_TRUE(ProcessUntil([&] { return !messages.empty(); }, 5s));
            EXPECT_NE(messages[0].find(c.address), std::string::npos) << messages[0];
        }
        // Time for a late message or a late opener to show up.
        ProcessUntil([] { return false; }, 500ms);
        EXPECT_EQ(Opened(), c.reachesOpener ? std::vector<std::string>{c.address} : std::vector<std::string>{});
        EXPECT_EQ(messages.size(), c.message ? 1u : 0u);
    }
}

// Qt's save dialog in the Russian session: its buttons read in Russian.
TEST(DesktopDialogs, SaveDialogSpeaksTheUsersLanguage) {
    std::vector<std::string> buttons;
    Watcher<QFileDialog> dialogs([&](QFileDialog& dialog) {
        for (QAbstractButton* b : dialog.findChildren<QAbstractButton*>())
            if (b->isVisible() && !b->text().isEmpty()) buttons.push_back(Utf8(b->text()));
    });
    const auto choice = platform::Backend().Desktop().ChooseSaveFile(
        {{"Portable Network Graphics (*.png)", {"*.png"}}, {"JPEG Image File (*.jpg)", {"*.jpg"}}}, 1, ".png", "");
    EXPECT_FALSE(choice.has_value());
    ASSERT_EQ(dialogs.count, 1);
    EXPECT_NE(std::find(buttons.begin(), buttons.end(), "&Сохранить"), buttons.end()) << testing::PrintToString(buttons);
    EXPECT_NE(std::find(buttons.begin(), buttons.end(), "Отмена"), buttons.end()) << testing::PrintToString(buttons);
}

}  // namespace
