#include "platform/wayland/portal_request.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QRandomGenerator>

namespace platform::wayland {
namespace {

const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");

// Where the portal puts the Request object: known before the call, so the
// Response cannot slip by between the reply and the subscription.
QString ExpectedRequestPath(const QDBusConnection& bus, const QString& token) {
    QString sender = bus.baseService();
    sender.remove(0, sender.startsWith(QLatin1Char(':')) ? 1 : 0).replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

}  // namespace

QString NewPortalToken() {
    return QStringLiteral("vornika_%1").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
}

PortalRequest::PortalRequest(QDBusConnection bus, const QString& interface, const QString& method,
                             const QVariantList& leadingArgs, QVariantMap options, PortalAnswer answer)
    : FBus(std::move(bus)), FAnswer(std::move(answer)) {
    if (!FBus.isConnected()) {
        // Answered from the event loop, like every other outcome.
        QMetaObject::invokeMethod(
            this, [this] { Finish(2, {{QStringLiteral("error"), QStringLiteral("no session bus")}}); },
            Qt::QueuedConnection);
        return;
    }
    const QString token = NewPortalToken();
    options.insert(QStringLiteral("handle_token"), token);
    Listen(ExpectedRequestPath(FBus, token));

    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(kPortalService), QLatin1String(kPortalPath),
                                                       interface, method);
    QVariantList args = leadingArgs;
    args << options;
    call.setArguments(args);
    auto* watcher = new QDBusPendingCallWatcher(FBus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *w;
        if (reply.isError()) {
            Finish(2, {{QStringLiteral("error"), reply.error().name()}});
            return;
        }
        // Portals older than the handle_token rule put the Request elsewhere.
        const QString path = reply.value().path();
        if (path != FPath) Listen(path);
    });
}

PortalRequest::~PortalRequest() { StopListening(); }

void PortalRequest::Listen(const QString& path) {
    StopListening();
    FPath = path;
    FBus.connect(QLatin1String(kPortalService), FPath, kRequestInterface, QStringLiteral("Response"), this,
                 SLOT(OnResponse(uint, QVariantMap)));
}

void PortalRequest::StopListening() {
    if (FPath.isEmpty()) return;
    FBus.disconnect(QLatin1String(kPortalService), FPath, kRequestInterface, QStringLiteral("Response"), this,
                    SLOT(OnResponse(uint, QVariantMap)));
    FPath.clear();
}

void PortalRequest::OnResponse(uint response, const QVariantMap& results) { Finish(response, results); }

void PortalRequest::Finish(uint32_t response, const QVariantMap& results) {
    StopListening();
    if (!FAnswer) return;
    PortalAnswer answer = std::move(FAnswer);
    FAnswer = nullptr;
    answer(response, results);
}

}  // namespace platform::wayland
