#pragma once
// TMainWindow: the screen capture. It freezes the primary screen and either
// saves it (whole screen, active window) or shows it full-screen for the
// user to drag a rectangle with the help of the loupe, then writes the
// result file and reports (WM_DESTROY, width, height); 0 x 0 means nothing
// was saved. The report always comes later, from the event loop, and the
// object frees itself as soon as its receiver has returned.
#include <memory>

#include "capture/capture_desktop.h"
#include "capture/capture_state.h"
#include "capture/loupe.h"
#include "capture/overlay_frame.h"
#include "common/events.h"
#include "common/screenshot_options.h"

class TMainWindow : public TObject {
public:
    // Starts a capture with the desktop the program runs on. The pointer
    // stays valid until the report has been delivered; never delete it.
    // Null (and no report will come) only when nothing can deliver one.
    // State gives the folder and the loupe values and receives the lowered
    // cell counts and the result's size; it must outlive the report.
    static TMainWindow* Create(TEventProc vOnEvent, TScrShotOptions ScrShotOptions, capture::TCaptureState& State);
    static TMainWindow* Create(TEventProc vOnEvent, TScrShotOptions ScrShotOptions, capture::TCaptureState& State,
                               capture::TCaptureDesktop Desktop);

    ~TMainWindow() override;
    TMainWindow(const TMainWindow&) = delete;
    TMainWindow& operator=(const TMainWindow&) = delete;

    // Ends a running selection as Escape does (nothing saved).
    void Cancel();

    // Input, as the overlay window reports it (window coordinates).
    void MouseMove(int x, int y);
    void ButtonDown(int x, int y);
    void ButtonUp(int x, int y);
    void KeyDown(platform::OverlayKey key);

    // State, readable for whoever watches the overlay.
    capture::TPoint Point1, Point2, PointMoveLast;
    capture::TPoint DCSize;  // screen width (X) and height (Y)
    TScrShotOptions FScrShotOptions = 0;
    const capture::TLoupeGeometry& Loupe() const { return FLoupe; }
    ImageView Picture() const { return FPicture ? FPicture->Pixels() : ImageView(); }
    bool Finished() const { return FClosed; }
    // Ended by the user (Escape, Cancel) rather than by a failure or a result.
    bool CancelledByUser() const { return FCancelledByUser; }
    // The result file could not be written (a full disk, a folder that
    // refuses it); the old file is as it was.
    bool WriteFailed() const { return FWriteFailed; }

private:
    TMainWindow(TEventProc vOnEvent, TScrShotOptions ScrShotOptions, capture::TCaptureState& State,
                capture::TCaptureDesktop Desktop);
    void Start();
    bool StartSelection();
    void Redraw();
    void FinishSelection();
    void Close();

    TEventProc OnEvent;
    capture::TCaptureState& FState;
    capture::TCaptureDesktop FDesktop;
    platform::ScreenRect FScreen;
    capture::TLoupeGeometry FLoupe;
    std::unique_ptr<platform::IScreenPicture> FPicture;
    std::unique_ptr<capture::TOverlayFrame> FFrame;
    // Declared last so that it goes first: the window shows FPicture.
    std::unique_ptr<platform::IOverlayWindow> FWindow;
    bool FClosed = false;
    bool FCancelledByUser = false;
    bool FWriteFailed = false;
    // The object owns itself until its report has been delivered.
    std::shared_ptr<TMainWindow> FSelf;
};
