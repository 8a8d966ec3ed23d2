#include "capture/selection_overlay.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "capture/capture_area.h"
#include "common/screen_scale.h"

using capture::TPoint;

namespace {

// Larger results cannot be real screens or windows; refusing them keeps a
// bogus window size from exhausting memory.
constexpr int kMaxResultSide = 1 << 15;

}  // namespace

TMainWindow* TMainWindow::Create(TEventProc vOnEvent, TScrShotOptions ScrShotOptions, capture::TCaptureState& State) {
    return Create(std::move(vOnEvent), ScrShotOptions, State, capture::RealCaptureDesktop(State));
}

TMainWindow* TMainWindow::Create(TEventProc vOnEvent, TScrShotOptions ScrShotOptions, capture::TCaptureState& State,
                                 capture::TCaptureDesktop Desktop) {
    std::shared_ptr<TMainWindow> self(
        new TMainWindow(std::move(vOnEvent), ScrShotOptions, State, std::move(Desktop)));
    TMainWindow* raw = self.get();
    raw->FSelf = self;
    raw->Start();
    // Without an event loop to hold the report the object ends here; the
    // caller then learns that no overlay runs.
    return self.use_count() > 1 ? raw : nullptr;
}

TMainWindow::TMainWindow(TEventProc vOnEvent, TScrShotOptions ScrShotOptions, capture::TCaptureState& State,
                         capture::TCaptureDesktop Desktop)
    : FScrShotOptions(ScrShotOptions), OnEvent(std::move(vOnEvent)), FState(State), FDesktop(std::move(Desktop)) {}

TMainWindow::~TMainWindow() = default;

void TMainWindow::Start() {
    FState.ScrShotResultWidth = 0;
    FState.ScrShotResultHeight = 0;
    const capture::TScreenChoice choice = capture::ScreenChoiceFromInt(FState.Screen);
    platform::ScreenList screens;
    if (choice != capture::TScreenChoice::Primary) {
        if (FDesktop.screens) screens = FDesktop.screens();
        const platform::ScreenPoint pointer = FDesktop.pointer ? FDesktop.pointer() : platform::ScreenPoint{};
        FScreen = capture::CaptureArea(choice, screens, pointer, FDesktop.primaryScreen());
    } else {
        FScreen = FDesktop.primaryScreen();
    }
    DCSize = {FScreen.width, FScreen.height};

    // Fit the loupe into half the screen; the lowered counts are kept. On a
    // dense screen its cells grow with the screen, so that one picture pixel
    // stays a cell the eye can aim at.
    const double density = FDesktop.scale ? UsableScaleFactor(FDesktop.scale(FScreen)) : 1.0;
    FLoupe = capture::FitLoupe(DCSize.X, DCSize.Y, FState.UseZoom, ScaleLength(FState.ZoomScale, density),
                               FState.ZoomCountX, FState.ZoomCountY);
    if (FLoupe.visible) {
        FState.ZoomCountX = FLoupe.countX;
        FState.ZoomCountY = FLoupe.countY;
    }

    // The screen is copied once, before any window of ours exists.
    if (!FScreen.empty()) FPicture = FDesktop.grab(FScreen);
    if (!FPicture || FPicture->Pixels().width != DCSize.X || FPicture->Pixels().height != DCSize.Y) {
        Close();
        return;
    }
    if (choice == capture::TScreenChoice::All && capture::HasGaps(FScreen, screens)) {
        // The gaps between monitors show whatever the root window holds
        // there; the picture shows them black, so it needs a copy of its own.
        const ImageView view = FPicture->Pixels();
        Image copy(view.width, view.height);
        for (int y = 0; y < view.height; ++y) std::memcpy(&copy.at(0, y), view.row(y), sizeof(uint32_t) * view.width);
        capture::BlackenUncovered(copy, FScreen, screens);
        FPicture = std::make_unique<platform::ImagePicture>(std::move(copy));
    }

    if (FScrShotOptions != 0) {
        if (FScrShotOptions & ssoActiveWindow) {
            if (auto frame = FDesktop.activeWindowFrame(); frame && !frame->empty()) {
                const int left = frame->x - FScreen.x, top = frame->y - FScreen.y;
                Point1 = {left, top};
                Point2 = {left + frame->width - 1, top + frame->height - 1};
            }
        }
        FinishSelection();
        Close();
        return;
    }
    if (!StartSelection()) Close();
}

bool TMainWindow::StartSelection() {
    FWindow = FDesktop.createOverlayWindow ? FDesktop.createOverlayWindow() : nullptr;
    if (!FWindow) return false;
    FFrame = std::make_unique<capture::TOverlayFrame>(FPicture->Pixels(), FLoupe);
    FWindow->OnMouseMove = [this](int x, int y) { MouseMove(x, y); };
    FWindow->OnButtonDown = [this](int x, int y) { ButtonDown(x, y); };
    FWindow->OnButtonUp = [this](int x, int y) { ButtonUp(x, y); };
    FWindow->OnKey = [this](platform::OverlayKey key) { KeyDown(key); };
    FWindow->OnExposed = [this](const std::vector<platform::ScreenRect>& rects) {
        if (!FClosed) FWindow->Update(FFrame->Patches(rects));
    };
    return FWindow->Open(FScreen, *FPicture);
}

namespace {
TPoint Clamped(int x, int y, TPoint size) {
    return {std::clamp(x, 0, std::max(size.X - 1, 0)), std::clamp(y, 0, std::max(size.Y - 1, 0))};
}
}  // namespace

void TMainWindow::MouseMove(int x, int y) {
    if (FClosed || !FFrame) return;
    const TPoint p = Clamped(x, y, DCSize);
    if (p == Point2) return;
    PointMoveLast = Point2;
    Point2 = p;
    Redraw();
}

void TMainWindow::ButtonDown(int x, int y) {
    if (FClosed || !FFrame) return;
    Point1 = Clamped(x, y, DCSize);
}

void TMainWindow::ButtonUp(int /*x*/, int /*y*/) {
    if (FClosed || !FFrame) return;
    // The second corner is the last processed movement, not the release point.
    if (Point1.X != -1 && Point2.X != -1) FinishSelection();
    Close();
}

void TMainWindow::KeyDown(platform::OverlayKey key) {
    if (FClosed || !FWindow) return;
    switch (key) {
        case platform::OverlayKey::Escape:
            FCancelledByUser = true;
            Close();
            return;
        case platform::OverlayKey::Left:
            FWindow->MovePointerBy(-1, 0);
            return;
        case platform::OverlayKey::Up:
            FWindow->MovePointerBy(0, -1);
            return;
        case platform::OverlayKey::Right:
            FWindow->MovePointerBy(1, 0);
            return;
        case platform::OverlayKey::Down:
            FWindow->MovePointerBy(0, 1);
            return;
    }
}

void TMainWindow::Cancel() {
    if (FClosed) return;
    FCancelledByUser = true;
    Close();
}

void TMainWindow::Redraw() {
    if (Point2.X == -1) return;
    const std::vector<platform::FramePatch> changed = FFrame->Render(Point1, Point2);
    if (!changed.empty()) FWindow->Update(changed);
}

void TMainWindow::FinishSelection() {
    int x = 0, y = 0, w = DCSize.X, h = DCSize.Y;
    const bool unset = Point1.X == -1 || Point1.Y == -1 || Point2.X == -1 || Point2.Y == -1;
    if (!unset && !(Point1 == Point2)) {
        x = std::min(Point1.X, Point2.X);
        y = std::min(Point1.Y, Point2.Y);
        w = std::abs(Point1.X - Point2.X) + 1;
        h = std::abs(Point1.Y - Point2.Y) + 1;
    }
    if (w > kMaxResultSide || h > kMaxResultSide) return;

    // A rectangle on the screen is written straight from the picture; pixels
    // beyond the screen (a window reaching over an edge) come out black.
    const ImageView picture = FPicture->Pixels();
    Image padded;
    ImageView result;
    if (x >= 0 && y >= 0 && x + w <= DCSize.X && y + h <= DCSize.Y) {
        result = picture.Part(x, y, w, h);
    } else {
        padded = Image(w, h, 0);
        const int sx0 = std::max(x, 0), sy0 = std::max(y, 0);
        const int sx1 = std::min(x + w, DCSize.X), sy1 = std::min(y + h, DCSize.Y);
        for (int sy = sy0; sy < sy1 && sx0 < sx1; ++sy)
            std::memcpy(&padded.pixels[static_cast<std::size_t>(sy - y) * w + (sx0 - x)], picture.row(sy) + sx0,
                        sizeof(uint32_t) * (sx1 - sx0));
        result = padded;
    }

    // Only a file that was written whole counts as a result; the old file
    // stays as it was otherwise.
    if (!FDesktop.writePng) return;
    if (FDesktop.writePng(result, FState.ScrShotPath())) {
        FState.ScrShotResultWidth = w;
        FState.ScrShotResultHeight = h;
    } else {
        FWriteFailed = true;
    }
}

void TMainWindow::Close() {
    if (FClosed) return;
    FClosed = true;
    if (FWindow) FWindow->Close();
    // Done with the picture: its memory goes back before the receiver of the
    // report builds windows and uploads from the file.
    FFrame.reset();
    FPicture.reset();
    const int32_t w = FState.ScrShotResultWidth, h = FState.ScrShotResultHeight;
    // The report always comes from the event loop, after the creator has
    // noted the overlay; the posted task holds the last reference, so the
    // object goes away right after its receiver has returned.
    std::shared_ptr<TMainWindow> self = std::move(FSelf);
    auto report = [self, w, h] {
        if (self->OnEvent) self->OnEvent(self.get(), WM_DESTROY, w, h);
    };
    if (FDesktop.post) FDesktop.post(std::move(report));
}
