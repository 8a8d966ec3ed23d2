#pragma once
// The three application windows ("WndMain", "WndOnePic", "WndListPics"):
// building them from their item tables, showing one at a time, placing them
// by the settings, and remembering the one shown last and where the user
// dragged it.
#include <cstdint>
#include <memory>
#include <string>

#include "common/events.h"

class TSettings;
class TPopupWnd;
namespace app {
struct TAppState;
}

class TAppWindows {
public:
    // EventProc: the callback every window reports to. State gives the skin
    // folder, the service's version and the screenshot file.
    TAppWindows(TSettings& Settings, const app::TAppState& State, TEventProc EventProc);
    ~TAppWindows();
    TAppWindows(const TAppWindows&) = delete;
    TAppWindows& operator=(const TAppWindows&) = delete;

    // Builds Window (one of the three fields below) from scratch; with ShowIt
    // it is then shown.
    void BuildWindow(std::unique_ptr<TPopupWnd>& Window, bool ShowIt);
    // Shows W alone, placed by the current settings, and remembers it. Nothing
    // happens for none or a window already visible.
    void ShowPopup(TPopupWnd* W);
    void HideAllWindows();
    bool AnyWindowVisible() const;
    // Copies the placement settings into W.
    void ApplyPlacement(TPopupWnd& W);

    // A window was hidden: the place of a window the user dragged is stored.
    // When it was the last one on screen, the memory kept for drawing goes
    // back from the event loop.
    void WindowHidden(const TPopupWnd& W);
    // The user dragged a window.
    void WindowMoved() { MovedForm = true; }
    // Closes the three windows (they hide) at shutdown, then frees them.
    void CloseAll();
    void FreeAll();

    std::unique_ptr<TPopupWnd> pwMain;
    std::unique_ptr<TPopupWnd> pwOnePic;
    std::unique_ptr<TPopupWnd> pwListPics;
    TPopupWnd* LastWndShow = nullptr;
    bool MovedForm = false;
    // Size of the screenshot the one-picture window shows.
    int32_t ScrShotWidth = 0;
    int32_t ScrShotHeight = 0;

private:
    void ReleaseMemoryAtRest();

    TSettings& FSettings;
    const app::TAppState& FState;
    TEventProc FEventProc;
    std::shared_ptr<bool> FAlive;  // expires with this object; guards posted work
};
