#pragma once
// The controller in unit tests: it runs as if the program lay in a scratch
// folder, with a recording desktop, a tray icon and hotkeys that note what
// they are asked, a timer the test fires, and the capture desktop the test
// chooses. Start-up is the program's own (FormCreate).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "app/main_form.h"
#include "platform/hotkeys.h"
#include "platform/one_shot_timer.h"
#include "platform/popup_gui_app.h"
#include "platform/tray_icon.h"
#include "platform/ui_thread.h"
#include "tests/support/env_var.h"
#include "tests/support/recording_desktop.h"
#include "tests/support/temp_dir.h"

namespace testsupport {

class RecordingTrayIcon final : public platform::ITrayIcon {
public:
    void SetHint(const std::string& text) override { hint = text; }
    void SetMenu(std::vector<platform::TrayMenuItem> items) override { menu = std::move(items); }
    void Show() override { shown = true; }
    void ShowBalloon(const std::string& title, const std::string& text) override {
        balloons.push_back(title + ": " + text);
    }
    std::string hint;
    std::vector<std::string> balloons;
    std::vector<platform::TrayMenuItem> menu;
    bool shown = false;
};

class RecordingHotkeys final : public platform::IGlobalHotkeys {
public:
    bool Register(int id, platform::HotkeyModifier modifier) override {
        registered[id] = modifier;
        return true;
    }
    void Unregister(int id) override { registered.erase(id); }
    std::map<int, platform::HotkeyModifier> registered;
};

// The one-shot timer; the test says when its time has come.
class ManualTimer final : public platform::IOneShotTimer {
public:
    void Start(int intervalMs) override {
        enabled = true;
        lastInterval = intervalMs;
        ++starts;
    }
    void Stop() override { enabled = false; }
    bool Enabled() const override { return enabled; }
    // Fires as the real timer does: only while it runs.
    void Fire() {
        if (enabled && OnTimer) OnTimer();
    }
    bool enabled = false;
    int lastInterval = 0;
    int starts = 0;
};

// A desktop without a screen: every capture fails, reported from the event loop.
inline capture::TCaptureDesktop NoScreen() {
    capture::TCaptureDesktop d;
    d.primaryScreen = [] { return platform::ScreenRect{}; };
    d.grab = [](const platform::ScreenRect&) -> std::unique_ptr<platform::IScreenPicture> { return nullptr; };
    d.activeWindowFrame = [] { return std::optional<platform::ScreenRect>(); };
    d.post = [](std::function<void()> fn) { platform::PostToUiThread(std::move(fn)); };
    return d;
}

class ControllerUnderTest {
public:
    // capture: the screen and the overlay window of the captures.
    explicit ControllerUnderTest(capture::TCaptureDesktop capture = NoScreen()) : FCapture(std::move(capture)) {
        platform::EnsureGuiApplication();
        platform::OpenUiHandOff();
        // The autostart entry of a fresh start goes to the scratch folder.
        testsupport::SetEnv("XDG_CONFIG_HOME", dir.File("config"));
    }
    ~ControllerUnderTest() { main.reset(); }

    // Starts the controller with this INI file; args as on the command line
    // ("/hide": no window at start).
    TFMain& Start(const std::string& ini, const std::vector<std::string>& args = {"/hide"}) {
        main.reset();
        WriteBytes(Folder() + "vornika.ini", ini);
        TPlatformParts parts{
            .Desktop = desktop,
            .CreateTrayIcon =
                [this] {
                    auto icon = std::make_unique<RecordingTrayIcon>();
                    tray = icon.get();
                    return icon;
                },
            .CreateGlobalHotkeys =
                [this] {
                    auto keys = std::make_unique<RecordingHotkeys>();
                    hotkeys = keys.get();
                    return keys;
                },
            .CreateOneShotTimer =
                [this] {
                    auto t = std::make_unique<ManualTimer>();
                    timer = t.get();
                    return t;
                },
            .CaptureDesktop = [this](capture::TCaptureState&) { return FCapture; },
            .PrepareCapture = nullptr,
            .HandOff = platform::RunOnUiThreadAndWait,
            .CloseHandOff = platform::CloseUiHandOff,
            .Post = platform::PostToUiThread,
            .UploadHttp = {},  // in this process: the test's own program is no helper
            .ExePath = Folder() + "vornika",
        };
        main = std::make_unique<TFMain>(std::move(parts));
        main->FormCreate(args);
        return *main;
    }

    // The program's folder, with a trailing separator of this system (the
    // program joins its own paths with it, '\\' on Windows).
    std::string Folder() const { return Utf8FromPath(dir.Path() / ""); }
    // A path below the program's folder, given with '/', in this system's form.
    std::string InFolder(const std::string& relative) const {
        return Utf8FromPath((dir.Path() / PathFromUtf8(relative)).make_preferred());
    }
    std::string Ini() const { return ReadBytes(Folder() + "vornika.ini"); }

    TTempDir dir{"vornika-controller"};
    RecordingDesktop desktop;
    RecordingTrayIcon* tray = nullptr;
    RecordingHotkeys* hotkeys = nullptr;
    ManualTimer* timer = nullptr;
    std::unique_ptr<TFMain> main;

private:
    capture::TCaptureDesktop FCapture;
};

}  // namespace testsupport
