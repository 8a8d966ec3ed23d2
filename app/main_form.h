#pragma once
// TFMain: the hidden controller that lives for the whole run. It owns the
// settings, the application's state, the tray icon and its menu and the
// hotkeys, and the parts that do the work, each with what it needs:
//   TAppWindows      app_windows.*      the three windows, placement
//   TScreenshotFlow  screenshot_flow.*  request, timer, overlay, its end
//   TPicListWindow   pic_list_window.*  the uploaded-pictures list
//   TUploads         upload_start.cpp, upload_events.cpp  the workers
// Its own files:
//   main_form.cpp        start-up, tray, hotkeys, menu, settings command, shutdown
//   event_dispatcher.cpp MainEventProc, routing every event to its part
//   onepic_events.cpp, listpics_events.cpp  the clicks of those windows
//   save_picture.cpp     SavePicture
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/app_state.h"
#include "app/hotkey_notice.h"
#include "app/platform_parts.h"
#include "app/service_config.h"
#include "common/events.h"
#include "common/screenshot_options.h"

class TSettings;
class TPopupWnd;
class TPopupWndItem;
class TAppWindows;
class TPicListWindow;
class TScreenshotFlow;
class TUploads;
namespace platform {
class ITrayIcon;
class IGlobalHotkeys;
struct KeyModifiers;
}  // namespace platform

class TFMain {
public:
    explicit TFMain(TPlatformParts Parts);
    ~TFMain();
    TFMain(const TFMain&) = delete;
    TFMain& operator=(const TFMain&) = delete;

    // Start-up in its fixed order; args are the command-line arguments after the program name.
    void FormCreate(const std::vector<std::string>& args);
    // Shutdown: hotkeys off, windows closed (they hide), then everything freed.
    void FormClose();
    void FormDestroy();

    // Tray and hotkeys.
    void TrayIconClick(const platform::KeyModifiers& held);
    void WMHotKey(int id);
    void N1Click();   // region screenshot
    void N4Click();   // whole-screen screenshot
    void N7Click();   // uploaded pictures page
    void N5Click();   // settings command
    void N10Click();  // about page
    void N3Click();   // exit

    // The one callback of every window, the overlay and every upload worker.
    void MainEventProc(TObject* Sender, uint32_t Msg, int32_t wParam, int32_t lParam);
    TEventProc EventProc();

    // Asks the running copy to show its last window again (second-instance request).
    void RestoreLastWindow();

    // Observers for commands handed over by later copies of the program.
    // The end of every screenshot request: whether a picture was written and,
    // if not, whether the user cancelled it (else it failed).
    std::function<void(bool Captured, bool Cancelled)> OnScreenshotDone;
    // Every upload worker event, after the controller has handled it.
    std::function<void(uint32_t Msg, int32_t wParam, int32_t lParam)> OnUploadEventHandled;
    // Why an upload brought no addresses (before its WM_UPLOADDONE).
    std::function<void(int32_t UploadIndex, const std::string& Reason)> OnUploadFailed;
    // Brings the autostart entry in line with [Auto] AutoStart.
    void UpdateAutoStart();
    // Saves the current screenshot where the user chooses, as PNG or JPEG.
    void SavePicture();

    const ServiceConfig& Service() const { return FService; }
    // The parts, from FormCreate until FormDestroy.
    TAppWindows& Windows() { return *FWindows; }
    TScreenshotFlow& Screenshots() { return *FScreenshots; }
    TPicListWindow& List() { return *FList; }
    TUploads& Uploads() { return *FUploads; }

    app::TAppState State;
    std::unique_ptr<TSettings> Settings;
    int CTRL_SNAPSHOT_ID = 0;
    int ALT_SNAPSHOT_ID = 0;
    int SNAPSHOT_ID = 0;
    std::unique_ptr<platform::ITrayIcon> TrayIcon;
    std::unique_ptr<platform::IGlobalHotkeys> Hotkeys;

    // Called by the program entry when the controller wants the process to end.
    std::function<void()> OnQuit;

private:
    void ItemClick(TPopupWndItem& Item, int32_t wParam, int32_t lParam);
    void WindowEvent(TPopupWnd& Window, uint32_t Msg, int32_t wParam);
    void OnePicItemClick(TPopupWndItem& Item);
    void ListPicsItemClick(TPopupWndItem& Item, int32_t wParam, int32_t lParam);
    bool isUpload() const;

    void ReportWriteError(const std::string& message);
    void InitTrayMenu();
    void RegisterHotkeys();
    // Names the commands to bind instead of the Print Screen keys it could not grab.
    void NoticeRefusedHotkeys();

    TPlatformParts FParts;
    std::string FExePath;
    ServiceConfig FService;
    // Declared in the order they depend on each other; freed in reverse.
    std::unique_ptr<TAppWindows> FWindows;
    std::unique_ptr<TPicListWindow> FList;
    std::unique_ptr<TUploads> FUploads;
    std::unique_ptr<TScreenshotFlow> FScreenshots;
    // The file name the save dialog proposes: the last one chosen in this run.
    std::string FSavePictureName;
    bool FClosed = false;
    bool FShowingWriteError = false;
    // Tasks posted to the event loop hold it weakly and skip a controller that is gone.
    std::shared_ptr<char> FLife = std::make_shared<char>();
    // Guards against events reaching a controller that is being torn down.
    bool FDestroying = false;
    app::TRefusedHotkeys FRefusedHotkeys;
};
