#include "platform/wayland/portal_screenshot.h"

#include <QDBusConnection>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <optional>

#include "platform/codecs/png_codec.h"
#include "platform/wayland/portal_request.h"

namespace platform::wayland {
namespace {

// Long enough for a desktop that asks the user once whether Vornika may take
// screenshots; the capture then fails rather than hangs.
constexpr int kAnswerLimitMs = 30000;

// The file the portal wrote, asked from a thread of its own: the UI thread
// waits without running its event loop, so nothing else happens meanwhile.
std::optional<QString> AskForScreenshotFile() {
    std::optional<QString> file;
    std::unique_ptr<QThread> worker(QThread::create([&file] {
        QEventLoop loop;
        PortalRequest request(QDBusConnection::sessionBus(), QStringLiteral("org.freedesktop.portal.Screenshot"),
                              QStringLiteral("Screenshot"), {QString()},
                              {{QStringLiteral("interactive"), false}},
                              [&](uint32_t response, const QVariantMap& results) {
                                  const QUrl uri(results.value(QStringLiteral("uri")).toString());
                                  if (response == 0 && uri.isLocalFile()) file = uri.toLocalFile();
                                  loop.quit();
                              });
        QTimer::singleShot(kAnswerLimitMs, &loop, &QEventLoop::quit);
        loop.exec();
    }));
    worker->start();
    worker->wait();
    return file;
}

}  // namespace

Image CropPicture(const Image& picture, const ScreenRect& area) {
    Image out(area.width, area.height, 0);
    const ScreenRect common = Intersect(area, {0, 0, picture.width, picture.height});
    for (int y = common.y; y < common.y + common.height; ++y)
        for (int x = common.x; x < common.x + common.width; ++x)
            out.at(x - area.x, y - area.y) = picture.at(x, y) & 0xFFFFFFu;
    return out;
}

bool PortalScreenshotGrab(const ScreenRect& area, Image& out) {
    const std::optional<QString> file = AskForScreenshotFile();
    if (!file) return false;
    // The portal's file is left where the portal put it: it belongs to the
    // desktop's screenshot folder there, not to us.
    const std::optional<Image> picture = codecs::DecodePngFile(file->toStdString());
    if (!picture || picture->empty()) return false;
    out = CropPicture(*picture, area);
    return true;
}

}  // namespace platform::wayland
