#include "platform/popup_gui_app.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <memory>

namespace platform {

void EnsureGuiApplication() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "vornika";
    static char* argv[] = {name, nullptr};
    // Kept until the process ends: destroying it among the exit handlers runs
    // after toolkit globals it still uses are gone.
    static QApplication* const app = std::make_unique<QApplication>(argc, argv).release();
    (void)app;
}

bool ProcessEventsUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs) return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(2);
    }
    return true;
}

void ProcessEventsFor(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
}

}  // namespace platform
