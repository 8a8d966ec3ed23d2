// The controller's life: start-up, tray icon and menu, hotkeys, the settings
// command and shutdown.
#include "app/main_form.h"

#include <cstdio>

#include "app/app_paths.h"
#include "app/app_windows.h"
#include "app/autostart.h"
#include "app/hotkey_notice.h"
#include "app/pic_list_window.h"
#include "app/screenshot_flow.h"
#include "app/setting_keys.h"
#include "app/settings_catalogue.h"
#include "app/tray_menu.h"
#include "app/uploads.h"
#include "common/text.h"
#include "common/version.h"
#include "platform/desktop.h"
#include "platform/hotkeys.h"
#include "platform/one_shot_timer.h"
#include "platform/tray_icon.h"
#include "popup/popup_wnd.h"
#include "settings/dialog/settings_dialog.h"
#include "settings/settings.h"
#include "upload/uploader.h"

namespace {
constexpr int kCtrlSnapshotId = 1;
constexpr int kAltSnapshotId = 2;
constexpr int kSnapshotId = 3;
}  // namespace

TFMain::TFMain(TPlatformParts Parts) : FParts(std::move(Parts)) {}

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
    TrayIcon = FParts.CreateTrayIcon();
    TrayIcon->SetHint("Vornika");
    TrayIcon->OnClick = [this](const platform::KeyModifiers& held) { TrayIconClick(held); };
    InitTrayMenu();

    State.PicList.clear();

    const AppPaths paths = ResolveAppPaths(FParts.ExePath);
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

    // The parts, each with what it uses.
    const TAppContext context{*Settings, State, FParts.Desktop, FService, EventProc()};
    FWindows = std::make_unique<TAppWindows>(*Settings, State, EventProc());
    FList = std::make_unique<TPicListWindow>(context, *FWindows);
    auto workers = std::make_unique<TUploadManager>(State.Identity, FParts.HandOff, FParts.CloseHandOff);
    workers->SetFailureReport([this](int32_t index, const std::string& reason) {
        if (OnUploadFailed) OnUploadFailed(index, reason);
    });
    platform::THttpTimeouts timeouts;
    timeouts.AnswerMs = long{FService.AnswerTimeoutSeconds} * 1000;
    workers->SetTimeouts(timeouts);
    workers->SetHttpTransport(FParts.UploadHttp);
    FUploads = std::make_unique<TUploads>(context, *FWindows, *FList, std::move(workers));
    FScreenshots = std::make_unique<TScreenshotFlow>(context, *FWindows, *FUploads, FParts.CreateOneShotTimer(),
                                                     FParts.CaptureDesktop, FParts.PrepareCapture);
    FScreenshots->OnScreenshotDone = [this](bool captured, bool cancelled) {
        if (OnScreenshotDone) OnScreenshotDone(captured, cancelled);
    };

    RegisterHotkeys();

    const std::string first = args.empty() ? std::string() : LowerAscii(args.front());
    if (first != "/hide" && Settings->ReadSettingsItemBool(keys::Form::ShowFormStart))
        FWindows->BuildWindow(FWindows->pwMain, true);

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
    FParts.Desktop.ShowMessage(message);
    if (FParts.Post)
        FParts.Post([this, life = std::weak_ptr<char>(FLife)] {
            if (!life.expired()) FShowingWriteError = false;
        });
    else
        FShowingWriteError = false;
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
    Hotkeys = FParts.CreateGlobalHotkeys();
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

bool TFMain::isUpload() const { return FUploads && FUploads->isUpload; }

void TFMain::TrayIconClick(const platform::KeyModifiers& held) {
    if (!FScreenshots || FScreenshots->isScreenshot) return;
    TAppWindows& w = *FWindows;
    if (held.ctrl) {
        FScreenshots->StartScreenshot(0, false);
    } else if (held.shift) {
        FScreenshots->StartScreenshot(ssoEntireScr, false);
    } else if (held.alt) {
        FScreenshots->StartScreenshot(ssoActiveWindow, false);
    } else if (w.AnyWindowVisible()) {
        w.HideAllWindows();
    } else if (w.LastWndShow) {
        w.ShowPopup(w.LastWndShow);
    } else {
        w.BuildWindow(w.pwMain, true);
    }
}

void TFMain::WMHotKey(int id) {
    if (!FScreenshots) return;
    if (id == CTRL_SNAPSHOT_ID) FScreenshots->StartScreenshot(0, false);
    if (id == ALT_SNAPSHOT_ID) FScreenshots->StartScreenshot(ssoActiveWindow, false);
    if (id == SNAPSHOT_ID) FScreenshots->StartScreenshot(ssoEntireScr, false);
}

void TFMain::N1Click() {
    if (FScreenshots) FScreenshots->StartScreenshot(0, false);
}
void TFMain::N4Click() {
    if (FScreenshots) FScreenshots->StartScreenshot(ssoEntireScr, false);
}
void TFMain::N7Click() { FParts.Desktop.OpenUrl(FService.BaseAddress() + "/my/" + State.Identity.Puid); }
void TFMain::N10Click() { FParts.Desktop.OpenUrl(FService.BaseAddress() + "/screenshot"); }

void TFMain::N3Click() {
    if (OnQuit) OnQuit();
}

void TFMain::N5Click() {
    if (isUpload() || !Settings || !FWindows) return;
    TAppWindows& w = *FWindows;
    bool IsWndShow = false;
    if (w.LastWndShow) {
        IsWndShow = w.LastWndShow->IsVisible();
        w.HideAllWindows();
    }
    int result = 2;
    try {
        result = Settings->ShowSettings("Настройки (ver. " VORNIKA_VERSION ")", 560, 320);
    } catch (...) {
        // The window that was visible comes back below whatever happened.
    }
    if (result == 1) UpdateAutoStart();
    if (IsWndShow) w.ShowPopup(w.LastWndShow);
}

void TFMain::RestoreLastWindow() {
    if (FWindows && FWindows->LastWndShow && !FWindows->LastWndShow->IsVisible())
        FWindows->ShowPopup(FWindows->LastWndShow);
}

void TFMain::FormClose() {
    if (FClosed) return;
    FClosed = true;
    // A worker still running is told to stop and joined before any object it
    // reports to goes away; it delivers nothing after this.
    if (FUploads) FUploads->Shutdown();
    if (Hotkeys) {
        Hotkeys->Unregister(CTRL_SNAPSHOT_ID);
        Hotkeys->Unregister(ALT_SNAPSHOT_ID);
        Hotkeys->Unregister(SNAPSHOT_ID);
    }
    if (FScreenshots) FScreenshots->Stop();
    if (FWindows) FWindows->CloseAll();
}

void TFMain::FormDestroy() {
    FDestroying = true;
    State.PicList.clear();
    if (FWindows) FWindows->FreeAll();
    Hotkeys.reset();
    TrayIcon.reset();
    FScreenshots.reset();
    FUploads.reset();
    FList.reset();
    FWindows.reset();
    Settings.reset();
}
