#include "platform/wayland/portal_shortcuts.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QTimer>

#include <cstdio>

#include "platform/wayland/portal_request.h"

namespace platform::wayland {
namespace {

const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

// One entry of BindShortcuts' a(sa{sv}).
struct Shortcut {
    QString id;
    QVariantMap properties;
};

QDBusArgument& operator<<(QDBusArgument& arg, const Shortcut& s) {
    arg.beginStructure();
    arg << s.id << s.properties;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, Shortcut& s) {
    arg.beginStructure();
    arg >> s.id >> s.properties;
    arg.endStructure();
    return arg;
}

}  // namespace
}  // namespace platform::wayland

Q_DECLARE_METATYPE(platform::wayland::Shortcut)

namespace platform::wayland {

ShortcutName ShortcutNameOf(HotkeyModifier modifier) {
    switch (modifier) {
        case HotkeyModifier::Ctrl: return {"region", "CTRL+Print", "Cкриншот области"};
        case HotkeyModifier::Alt: return {"window", "ALT+Print", "Скриншот активного окна"};
        case HotkeyModifier::None: break;
    }
    return {"screen", "Print", "Скриншот всего экрана"};
}

PortalShortcuts::PortalShortcuts(std::function<void(bool)> settled) : FSettled(std::move(settled)) {
    qDBusRegisterMetaType<Shortcut>();
    qDBusRegisterMetaType<QList<Shortcut>>();
}

PortalShortcuts::~PortalShortcuts() { CloseSession(); }

bool PortalShortcuts::Register(int id, HotkeyModifier modifier) {
    FKeys[id] = modifier;
    if (!FStarted) {
        FStarted = true;
        QTimer::singleShot(0, this, [this] { Start(); });
    }
    return !FFailed;
}

void PortalShortcuts::Unregister(int id) {
    FKeys.erase(id);
    if (FKeys.empty()) CloseSession();
}

void PortalShortcuts::Start() {
    if (FKeys.empty()) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Subscribed before the session exists: an activation cannot come earlier.
    if (bus.isConnected())
        bus.connect(QLatin1String(kPortalService), QLatin1String(kPortalPath), kInterface,
                    QStringLiteral("Activated"), this, SLOT(OnActivated(QDBusMessage)));
    FRequest = std::make_unique<PortalRequest>(
        bus, kInterface, QStringLiteral("CreateSession"), QVariantList{},
        QVariantMap{{QStringLiteral("session_handle_token"), NewPortalToken()}},
        [this](uint32_t response, const QVariantMap& results) {
            // A string by the portal documentation; some portals send an object path.
            const QVariant handle = results.value(QStringLiteral("session_handle"));
            FSession = handle.canConvert<QDBusObjectPath>() ? handle.value<QDBusObjectPath>().path() : handle.toString();
            if (response != 0 || FSession.isEmpty()) {
                Settle(false);
                return;
            }
            Bind();
        });
}

void PortalShortcuts::Bind() {
    QList<Shortcut> shortcuts;
    for (const auto& [id, modifier] : FKeys) {
        const ShortcutName name = ShortcutNameOf(modifier);
        shortcuts.push_back({QString::fromLatin1(name.id),
                             {{QStringLiteral("description"), QString::fromUtf8(name.description)},
                              {QStringLiteral("preferred_trigger"), QString::fromLatin1(name.trigger)}}});
    }
    FRequest = std::make_unique<PortalRequest>(
        QDBusConnection::sessionBus(), kInterface, QStringLiteral("BindShortcuts"),
        QVariantList{QVariant::fromValue(QDBusObjectPath(FSession)), QVariant::fromValue(shortcuts), QString()},
        QVariantMap{}, [this](uint32_t response, const QVariantMap&) { Settle(response == 0); });
}

void PortalShortcuts::Settle(bool bound) {
    FFailed = !bound;
    if (!bound) CloseSession();
    if (FSettled) {
        auto settled = std::move(FSettled);
        FSettled = nullptr;
        settled(bound);
    }
}

void PortalShortcuts::CloseSession() {
    if (FSession.isEmpty()) return;
    QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(QLatin1String(kPortalService), FSession,
                                       QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Close")),
        QDBus::NoBlock);
    FSession.clear();
}

void PortalShortcuts::OnActivated(const QDBusMessage& signal) {
    // (o session_handle, s shortcut_id, t timestamp, a{sv} options)
    const QVariantList args = signal.arguments();
    if (args.size() < 2 || FSession.isEmpty() || !OnHotKey) return;
    if (args.at(0).value<QDBusObjectPath>().path() != FSession) return;
    const QString shortcutId = args.at(1).toString();
    for (const auto& [id, modifier] : FKeys)
        if (shortcutId == QLatin1String(ShortcutNameOf(modifier).id)) {
            OnHotKey(id);
            return;
        }
}

}  // namespace platform::wayland
