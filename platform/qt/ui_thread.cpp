#include "platform/ui_thread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace platform {
namespace {

// One request from a worker; shared so that a request abandoned at shutdown
// is still alive when the UI thread reaches it.
struct Request {
    std::function<void()> fn;
    bool done = false;
    bool cancelled = false;
};

std::mutex gMutex;
std::condition_variable gChanged;
bool gClosed = false;

}  // namespace

bool RunOnUiThreadAndWait(const std::function<void()>& fn) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return false;
    if (QThread::currentThread() == app->thread()) {
        fn();
        return true;
    }
    auto request = std::make_shared<Request>();
    request->fn = fn;
    // The request is posted under the lock the UI thread takes before it
    // looks at the request: that lock, not Qt's event queue, is what orders
    // this thread's writes before the UI thread's reads, in a way the thread
    // checker can see too.
    std::unique_lock lock(gMutex);
    if (gClosed) return false;
    QMetaObject::invokeMethod(
        app,
        [request] {
            {
                std::lock_guard lock(gMutex);
                if (gClosed || request->cancelled) return;
            }
            request->fn();
            std::lock_guard lock(gMutex);
            request->done = true;
            gChanged.notify_all();
        },
        Qt::QueuedConnection);
    gChanged.wait(lock, [&] { return request->done || gClosed; });
    if (!request->done) request->cancelled = true;
    return request->done;
}

void PostToUiThread(std::function<void()> fn) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

void CloseUiHandOff() {
    std::lock_guard lock(gMutex);
    gClosed = true;
    gChanged.notify_all();
}

void OpenUiHandOff() {
    std::lock_guard lock(gMutex);
    gClosed = false;
}

}  // namespace platform
