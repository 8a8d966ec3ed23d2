#pragma once
// TFMain: the hidden controller that lives for the whole run. It owns the
// settings, the tray icon and its menu, the hotkeys, the three popup windows
// and the flags that keep screenshots, uploads and windows apart.
//
// Its routines are spread over files by concern:
//   main_form.cpp        start-up, tray, hotkeys, menu, settings command, shutdown
//   screenshot_flow.cpp  StartScreenshot, the timer and the overlay's end
//   app_windows.cpp      BuildWindow, ShowPopup, HideAllWindows, placement
//   event_dispatcher.cpp MainEventProc
//   onepic_events.cpp, listpics_events.cpp, upload_events.cpp  its parts
//   pic_list_window.cpp  the uploaded-pictures list
//   save_picture.cpp     SavePicture
//   upload_start.cpp     ReadUploadParams, StartOnePicUpload, StartNextListUpload
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/hotkey_notice.h"
#include "app/service_config.h"
#include "common/events.h"
#include "common/screenshot_options.h"

class TSettings;
class TPopupWnd;
class TPopupWndItem;
class TMainWindow;
class TUploadManager;
struct TUploadParams;
struct TUploadAddresses;
namespace platform {
class IDesktop;
class ITrayIcon;
class IGlobalHotkeys;
class IOneShotTimer;
struct KeyModifiers;
}  // namespace platform

class TFMain {
public:
    // desktop: the browser, clipboard, message boxes and file dialogs it uses.
    explicit TFMain(platform::IDesktop& desktop);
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

    // Screenshot flow.
    // Screen: which screens to copy (capture::TScreenChoice as a number);
    // -1 for the Screenshot setting's choice.
    void StartScreenshot(TScrShotOptions Options, bool FromTimer, int Screen = -1);
    void TimerScrShotTimer();
    void OverlayFinished(int32_t w, int32_t h);

    // Application windows.
    void BuildWindow(std::unique_ptr<TPopupWnd>& Window, bool ShowIt);
    void ShowPopup(TPopupWnd* W);
    void HideAllWindows();
    bool AnyWindowVisible() const;
    void ApplyPlacement(TPopupWnd& W);

    // The one callback of every window, the overlay and every upload worker.
    void MainEventProc(TObject* Sender, uint32_t Msg, int32_t wParam, int32_t lParam);
    TEventProc EventProc();

    // Asks the running copy to show its last window again (second-instance request).
    void RestoreLastWindow();
    // The automatic upload of a new screenshot: a click on the one-picture
    // window's upload button when a window was on screen before the request,
    // else a direct start that changes no window.
    void UploadNewScreenshot();

    // Observers for commands handed over by later copies of the program.
    // The end of every screenshot request: whether a picture was written and,
    // if not, whether the user cancelled it (else it failed).
    std::function<void(bool Captured, bool Cancelled)> OnScreenshotDone;
    // Every upload worker event, after the controller has handled it.
    std::function<void(uint32_t Msg, int32_t wParam, int32_t lParam)> OnUploadEventHandled;
    // Why an upload brought no addresses (before its WM_UPLOADDONE).
    std::function<void(int32_t UploadIndex, const std::string& Reason)> OnUploadFailed;

    // Fields, in declaration order.
    app::TAppState State;
    std::unique_ptr<TSettings> Settings;
    int CTRL_SNAPSHOT_ID = 0;
    int ALT_SNAPSHOT_ID = 0;
    int SNAPSHOT_ID = 0;
    int32_t ScrShotWidth = 0;
    int32_t ScrShotHeight = 0;
    TPopupWnd* LastWndShow = nullptr;
    bool isUpload = false;
    bool isScreenshot = false;
    bool MovedForm = false;
    bool IsWndShow = false;
    std::unique_ptr<TPopupWnd> pwMain;
    std::unique_ptr<TPopupWnd> pwOnePic;
    std::unique_ptr<TPopupWnd> pwListPics;

    TMainWindow* Overlay = nullptr;
    TScrShotOptions PendingScrShotOptions = 0;
    int PendingScreen = -1;

    // Components.
    std::unique_ptr<platform::ITrayIcon> TrayIcon;
    std::unique_ptr<platform::IGlobalHotkeys> Hotkeys;
    std::unique_ptr<platform::IOneShotTimer> TimerScrShot;
    // Runs the upload workers; aborts and joins them at shutdown.
    std::unique_ptr<TUploadManager> Uploads;

    // Called by the program entry when the controller wants the process to end.
    std::function<void()> OnQuit;

    // Brings the autostart entry in line with [Auto] AutoStart.
    void UpdateAutoStart();
    const ServiceConfig& Service() const { return FService; }
    // The screenshot file every capture writes and the one-picture window shows.
    std::string ScreenshotFile() const;

    // --- Window commands: the uploaded-pictures list, saving, uploads ---
    // (pic_list_window.cpp, save_picture.cpp, upload_start.cpp)
    // Uploaded-pictures list.
    void AddPictures(const std::string& Text);
    // Files named one by one: each is one entry, whatever its name holds.
    void AddPictures(const std::vector<std::string>& Files);
    void AddDroppedFiles(TPopupWnd& Window);
    void ChooseFiles();
    void RefreshListRows();
    void UpdateListButtons();
    // Saves the current screenshot where the user chooses, as PNG or JPEG.
    void SavePicture();
    // Uploads: the options of the next worker, the screenshot, the next
    // waiting list entry (or the end of a list run).
    void ReadUploadParams(TUploadParams& Params);
    void StartOnePicUpload();
    void StartNextListUpload();
    // --- end of window commands ---

private:
    // --- Event handling per window and of the upload workers ---
    // (onepic_events.cpp, listpics_events.cpp, upload_events.cpp)
    void OnePicItemClick(TPopupWndItem& Item);
    void ListPicsItemClick(TPopupWndItem& Item, int32_t wParam, int32_t lParam);
    void UploadEvent(uint32_t Msg, int32_t wParam, int32_t lParam);
    // The one-picture window's look after its upload ended (links or the error).
    void OnePicUploadFinished();
    void ReplaceListRow(int32_t Row, const std::string& Text);
    // Puts accepted entries at the top of the list and shows it.
    void AddListEntries(const std::vector<std::string>& Lines);
    void StoreUploadAddresses(int32_t UploadIndex, const TUploadAddresses& Addresses);
    void WriteServiceIdentity();
    // Link kind of the list window's link-kind item (1..3).
    int ListLinkKind() const;
    // The file name the save dialog proposes: the last one chosen in this run.
    std::string FSavePictureName;
    // --- end of event handling ---

    void ItemClick(TPopupWndItem& Item, int32_t wParam, int32_t lParam);
    void WindowEvent(TPopupWnd& Window, uint32_t Msg, int32_t wParam);
    // True when the sender is the selection overlay.
    static bool IsOverlay(TObject* Sender);

    void ReportWriteError(const std::string& message);
    void InitTrayMenu();
    void RegisterHotkeys();
    // Names the commands to bind instead of the Print Screen keys it could not grab.
    void NoticeRefusedHotkeys();
    // Aborts and joins a running upload worker before anything is freed.
    void StopWorkers();

    platform::IDesktop& FDesktop;
    std::string FExePath;
    ServiceConfig FService;
    bool FClosed = false;
    bool FShowingWriteError = false;
    // Guards against events reaching a controller that is being torn down.
    bool FDestroying = false;
    // The finishing overlay ended by the user's Escape.
    bool FCaptureCancelled = false;
    app::TRefusedHotkeys FRefusedHotkeys;
};
