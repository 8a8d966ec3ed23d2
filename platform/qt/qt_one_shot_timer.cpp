#include <QTimer>

#include "platform/one_shot_timer.h"
#include "platform/qt/qt_parts.h"

namespace platform::qt {
namespace {

class QtOneShotTimer final : public IOneShotTimer {
public:
    QtOneShotTimer() {
        FTimer.setSingleShot(true);
        // A coarse timer may fire up to 5% early or late; the screenshot
        // pause is meant to last what it says.
        FTimer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            if (OnTimer) OnTimer();
        });
    }
    void Start(int intervalMs) override { FTimer.start(intervalMs); }
    void Stop() override { FTimer.stop(); }
    bool Enabled() const override { return FTimer.isActive(); }

private:
    QTimer FTimer;
};

}  // namespace

std::unique_ptr<IOneShotTimer> CreateOneShotTimer() { return std::make_unique<QtOneShotTimer>(); }

}  // namespace platform::qt
