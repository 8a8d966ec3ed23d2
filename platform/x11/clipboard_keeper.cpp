// On X11 the clipboard's text lives in the process that set it: it is handed
// out on request for as long as that process owns the CLIPBOARD selection. A
// process that wants to end keeps it alive until a clipboard manager has it
// (Qt hands the text to one as the application ends) or until someone else
// owns the clipboard.
#include <QClipboard>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>

#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_parts.h"
#include "platform/x11/xcb_reply.h"

namespace platform::x11 {
namespace {

bool HasClipboardManager() {
    xcb_connection_t* c = X11Connection();
    if (!c) return false;
    auto reply = TakeReply(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, X11Atom("CLIPBOARD_MANAGER")), nullptr));
    return reply && reply->owner != XCB_WINDOW_NONE;
}

}  // namespace

void KeepClipboard(std::chrono::seconds limit) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard || !clipboard->ownsClipboard() || HasClipboardManager()) return;
    QEventLoop loop;
    QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(limit), &loop, &QEventLoop::quit);
    QObject::connect(clipboard, &QClipboard::changed, &loop, [&](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard && !clipboard->ownsClipboard()) loop.quit();
    });
    loop.exec();
}

}  // namespace platform::x11
