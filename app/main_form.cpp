// The controller's life: start-up, tray icon and menu, hotkeys, the settings
// command and shutdown.
#include "app/setting_keys.h"
#include "app/main_form.h"

#include <cstdio>

#include "app/app_paths.h"
#include "app/app_state.h"
#include "app/autostart.h"
#include "app/hotkey_notice.h"
#include "app/service_config.h"
#include "app/settings_catalogue.h"
#include "app/tray_menu.h"
#include "common/text.h"
#include "common/version.h"
#include "platform/desktop.h"
#include "platform/hotkeys.h"
#include "platform/one_shot_timer.h"
#include "platform/tray_icon.h"
#include "platform/ui_thread.h"
#include "popup/popup_wnd.h"
#include "settings/dialog/settings_dialog.h"
#include "settings/settings.h"
#include "upload/uploader.h"

namespace {
constexpr int kCtrlSnapshotId = 1;
constexpr int kAltSnapshotId = 2;
constexpr int kSnapshotId = 3;
}  // namespace

TFMain::TFMain(platform::IDesktop& desktop) : FDesktop(desktop) {}

TFMain::~TFMain() {
    if (!FDestroying) {
        FormClose();
        FormDestroy();
    }
}

TEventProc TFMain::EventProc() {
    return [this](TObject* Sender, uint32_t Msg, int32_t wParam, int32_t lParam) {
        if (!FDestroying) MainEventProc(Sender, Msg, wParam, lParam);
    };
}

void TFMain::FormCreate(const std::vector<std::string>& args) {
    TrayIcon = platform::CreateTrayIcon();
    TrayIcon->SetHint("Vornika");
    TrayIcon->OnClick = [this](const platform::KeyModifiers& held) { TrayIconClick(held); };
    InitTrayMenu();

    Uploads = std::make_unique<TUploadManager>(State.Identity, platform::RunOnUiThreadAndWait,
                                               platform::CloseUiHandOff);
    Uploads->SetFailureReport([this](int32_t index, const std::string& reason) {
        if (OnUploadFailed) OnUploadFailed(index, reason);
    });
    TimerScrShot = platform::CreateOneShotTimer();
    TimerScrShot->OnTimer = [this] { TimerScrShotTimer(); };

    MovedForm = false;
    ScrShotWidth = 0;
    ScrShotHeight = 0;
    State.PicList.clear();
    isUpload = false;

    const AppPaths paths = ResolveAppPaths(CurrentExePath());
    FExePath = paths.ExePath;
    State.AppDir = paths.AppDir;
    State.ResDir = paths.ResDir;
    CreateAppFolders(paths);
    State.Capture.ScrShotDir = paths.ScrShotDir;

    Settings = std::make_unique<TSettings>(paths.IniPath);
    Settings->OnWriteError = [this](const std::string& message) { ReportWriteError(message); };
    Settings->FormFactory = SettingsDialogFactory();
    InitSettings(*Settings, [this] { UpdateAutoStart(); });
    // A stored identifier that is no plain token (an edited or older file) is not used.
    State.Identity.Puid = Settings->ReadSettingsItemStr(keys::Upload::puid);
    if (!upload::IsPuid(State.Identity.Puid)) State.Identity.Puid.clear();
    State.Identity.ServAppVer = Settings->ReadSettingsItemStr(keys::Upload::ServAppVer);
    FService = ReadServiceConfig(*Settings);
    platform::THttpTimeouts timeouts;
    timeouts.AnswerMs = long{FService.AnswerTimeoutSeconds} * 1000;
    Uploads->SetTimeouts(timeouts);

    RegisterHotkeys();
    LastWndShow = nullptr;

    const std::string first = args.empty() ? std::string() : LowerAscii(args.front());
    if (first != "/hide" && Settings->ReadSettingsItemBool(keys::Form::ShowFormStart)) BuildWindow(pwMain, true);

    // Shown last, so that a docked icon means the program is fully up.
    TrayIcon->Show();
    NoticeRefusedHotkeys();
}

void TFMain::ReportWriteError(const std::string& message) {
    // During shutdown nobody is there to click a message box away, and the
    // refused writes of one action (a dialog's OK, a window storing its place)
    // need only one box: the next one may show once the event loop has moved on.
    if (FClosed || FShowingWriteError) {
        std::fprintf(stderr, "Vornika: %s\n", message.c_str());
        return;
    }
    FShowingWriteError = true;
    FDesktop.ShowMessage(message);
    platform::PostToUiThread([this] { FShowingWriteError = false; });
}

void TFMain::UpdateAutoStart() {
    if (Settings) ::UpdateAutoStart(*Settings, FExePath);
}

void TFMain::InitTrayMenu() {
    std::vector<platform::TrayMenuItem> items;
    for (const TTrayMenuEntry& entry : TrayMenuEntries()) {
        std::function<void()> onClick;
        switch (entry.Command) {
            case TTrayCommand::RegionShot: onClick = [this] { N1Click(); }; break;
            case TTrayCommand::ScreenShot: onClick = [this] { N4Click(); }; break;
            case TTrayCommand::UploadedPictures: onClick = [this] { N7Click(); }; break;
            case TTrayCommand::Settings: onClick = [this] { N5Click(); }; break;
            case TTrayCommand::About: onClick = [this] { N10Click(); }; break;
            case TTrayCommand::Exit: onClick = [this] { N3Click(); }; break;
            case TTrayCommand::None: break;
        }
        items.push_back({entry.Caption, entry.Image, std::move(onClick)});
    }
    TrayIcon->SetMenu(std::move(items));
}

void TFMain::RegisterHotkeys() {
    Hotkeys = platform::CreateGlobalHotkeys();
    Hotkeys->OnHotKey = [this](int id) { WMHotKey(id); };
    CTRL_SNAPSHOT_ID = kCtrlSnapshotId;
    ALT_SNAPSHOT_ID = kAltSnapshotId;
    SNAPSHOT_ID = kSnapshotId;
    // A grab that another client holds is absent; the user hears of it once
    // the tray icon is up.
    FRefusedHotkeys.Region = !Hotkeys->Register(CTRL_SNAPSHOT_ID, platform::HotkeyModifier::Ctrl);
    FRefusedHotkeys.Window = !Hotkeys->Register(ALT_SNAPSHOT_ID, platform::HotkeyModifier::Alt);
    FRefusedHotkeys.Screen = !Hotkeys->Register(SNAPSHOT_ID, platform::HotkeyModifier::None);
}

void TFMain::NoticeRefusedHotkeys() {
    if (!FRefusedHotkeys.Any()) return;
    const std::string program = ProgramCommand(FExePath);
    std::fprintf(stderr, "%s\n", app::RefusedHotkeysLine(FRefusedHotkeys, program).c_str());
    TrayIcon->ShowBalloon("Vornika", app::RefusedHotkeysBalloon(FRefusedHotkeys, program));
}

void TFMain::TrayIconClick(const platform::KeyModifiers& held) {
    if (isScreenshot) return;
    if (held.ctrl) {
        StartScreenshot(0, false);
    } else if (held.shift) {
        StartScreenshot(ssoEntireScr, false);
    } else if (held.alt) {
        StartScreenshot(ssoActiveWindow, false);
    } else if (AnyWindowVisible()) {
        HideAllWindows();
    } else if (LastWndShow) {
        ShowPopup(LastWndShow);
    } else {
        BuildWindow(pwMain, true);
    }
}

void TFMain::WMHotKey(int id) {
    if (id == CTRL_SNAPSHOT_ID) StartScreenshot(0, false);
    if (id == ALT_SNAPSHOT_ID) StartScreenshot(ssoActiveWindow, false);
    if (id == SNAPSHOT_ID) StartScreenshot(ssoEntireScr, false);
}

void TFMain::N1Click() { StartScreenshot(0, false); }
void TFMain::N4Click() { StartScreenshot(ssoEntireScr, false); }
void TFMain::N7Click() { FDesktop.OpenUrl(FService.BaseAddress() + "/my/" + State.Identity.Puid); }
void TFMain::N10Click() { FDesktop.OpenUrl(FService.BaseAddress() + "/screenshot"); }

void TFMain::N3Click() {
    if (OnQuit) OnQuit();
}

void TFMain::N5Click() {
    if (isUpload || !Settings) return;
    if (LastWndShow) {
        IsWndShow = LastWndShow->IsVisible();
        HideAllWindows();
    } else {
        IsWndShow = false;
    }
    int result = 2;
    try {
        result = Settings->ShowSettings("Настройки (ver. " VORNIKA_VERSION ")", 560, 320);
    } catch (...) {
        // The window that was visible comes back below whatever happened.
    }
    if (result == 1) UpdateAutoStart();
    if (IsWndShow) ShowPopup(LastWndShow);
}

std::string TFMain::ScreenshotFile() const { return State.Capture.ScrShotPath(); }

void TFMain::RestoreLastWindow() {
    if (LastWndShow && !LastWndShow->IsVisible()) ShowPopup(LastWndShow);
}

void TFMain::FormClose() {
    if (FClosed) return;
    FClosed = true;
    StopWorkers();
    if (Hotkeys) {
        Hotkeys->Unregister(CTRL_SNAPSHOT_ID);
        Hotkeys->Unregister(ALT_SNAPSHOT_ID);
        Hotkeys->Unregister(SNAPSHOT_ID);
    }
    if (TimerScrShot) TimerScrShot->Stop();
    for (auto* w : {pwMain.get(), pwOnePic.get(), pwListPics.get()})
        if (w) w->Close();
}

void TFMain::FormDestroy() {
    FDestroying = true;
    State.PicList.clear();
    pwMain.reset();
    pwOnePic.reset();
    pwListPics.reset();
    LastWndShow = nullptr;
    Hotkeys.reset();
    TimerScrShot.reset();
    TrayIcon.reset();
    Uploads.reset();
    Settings.reset();
}

void TFMain::StopWorkers() {
    // A worker still running is told to stop and joined before any object it
    // reports to goes away; it delivers nothing after this.
    if (Uploads) Uploads->Shutdown();
}
