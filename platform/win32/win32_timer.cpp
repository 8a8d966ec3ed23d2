// The one-shot timer over SetTimer. A window timer may fire a little early
// (it runs on the system's tick): when it does, it is set again for the time
// that is left, so OnTimer never runs before the interval has passed.
#include <chrono>
#include <memory>

#include "platform/one_shot_timer.h"
#include "platform/win32/win32_message_window.h"
#include "platform/win32/win32_parts.h"

namespace platform::win32 {
namespace {

using Clock = std::chrono::steady_clock;
constexpr UINT_PTR kTimerId = 1;

class Win32OneShotTimer final : public IOneShotTimer {
public:
    Win32OneShotTimer()
        : FWindow(MessageWindow::Kind::MessageOnly, [this](UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
              if (message != WM_TIMER || wParam != kTimerId) return std::nullopt;
              Elapsed();
              return 0;
          }) {}
    ~Win32OneShotTimer() override { Stop(); }

    void Start(int intervalMs) override {
        FDeadline = Clock::now() + std::chrono::milliseconds(intervalMs < 0 ? 0 : intervalMs);
        FEnabled = true;
        Arm(intervalMs);
    }

    void Stop() override {
        FEnabled = false;
        KillTimer(FWindow.Handle(), kTimerId);
    }

    bool Enabled() const override { return FEnabled; }

private:
    void Arm(long long ms) { SetTimer(FWindow.Handle(), kTimerId, static_cast<UINT>(ms < 1 ? 1 : ms), nullptr); }

    void Elapsed() {
        if (!FEnabled) return;
        const auto left = FDeadline - Clock::now();
        if (left > Clock::duration::zero()) {
            // Rounded up: a timer set for less would come early again.
            Arm(std::chrono::ceil<std::chrono::milliseconds>(left).count());
            return;
        }
        Stop();
        if (OnTimer) OnTimer();
    }

    MessageWindow FWindow;
    Clock::time_point FDeadline;
    bool FEnabled = false;
};

}  // namespace

std::unique_ptr<IOneShotTimer> CreateWin32OneShotTimer() { return std::make_unique<Win32OneShotTimer>(); }

}  // namespace platform::win32
