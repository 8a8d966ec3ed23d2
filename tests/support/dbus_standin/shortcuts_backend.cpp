#include "shortcuts_backend.h"

#include <QDBusConnection>
#include <QDBusMetaType>
#include <QDateTime>
#include <QFile>

QDBusArgument& operator<<(QDBusArgument& arg, const StandinShortcut& s) {
    arg.beginStructure();
    arg << s.id << s.properties;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, StandinShortcut& s) {
    arg.beginStructure();
    arg >> s.id >> s.properties;
    arg.endStructure();
    return arg;
}

ShortcutsBackend::ShortcutsBackend(QString logFile) : logFile_(std::move(logFile)) {
    qDBusRegisterMetaType<StandinShortcut>();
    qDBusRegisterMetaType<QList<StandinShortcut>>();
}

ShortcutsBackend::~ShortcutsBackend() = default;

void ShortcutsBackend::Log(const QString& line) const {
    QFile log(logFile_);
    if (log.open(QIODevice::Append)) log.write((line + "\n").toUtf8());
}

uint ShortcutsBackend::CreateSession(const QDBusObjectPath&, const QDBusObjectPath& session, const QString& appId,
                                     const QVariantMap&, QVariantMap& results) {
    session_ = session.path();
    bound_.clear();
    auto object = std::make_unique<StandinSession>([this, path = session_] {
        Log("closed " + path);
        if (session_ == path) session_.clear();
        QDBusConnection::sessionBus().unregisterObject(path);
    });
    QDBusConnection::sessionBus().registerObject(session_, object.get(), QDBusConnection::ExportAllSlots |
                                                                             QDBusConnection::ExportAllSignals);
    sessions_.push_back(std::move(object));
    Log("session " + session_ + " app '" + appId + "'");
    results.insert(QStringLiteral("session_handle"), session_);
    return 0;
}

uint ShortcutsBackend::BindShortcuts(const QDBusObjectPath&, const QDBusObjectPath& session,
                                     const QList<StandinShortcut>& shortcuts, const QString&, const QVariantMap&,
                                     QVariantMap& results) {
    if (session.path() != session_) return 2;
    bound_.clear();
    for (const StandinShortcut& s : shortcuts) {
        const QString trigger = s.properties.value(QStringLiteral("preferred_trigger")).toString();
        Log("bind " + s.id + " " + trigger + " " + s.properties.value(QStringLiteral("description")).toString());
        StandinShortcut accepted{s.id,
                                 {{QStringLiteral("description"), s.properties.value(QStringLiteral("description"))},
                                  {QStringLiteral("trigger_description"), trigger}}};
        bound_ << accepted;
    }
    results.insert(QStringLiteral("shortcuts"), QVariant::fromValue(bound_));
    return 0;
}

uint ShortcutsBackend::ListShortcuts(const QDBusObjectPath&, const QDBusObjectPath& session, QVariantMap& results) {
    if (session.path() != session_) return 2;
    results.insert(QStringLiteral("shortcuts"), QVariant::fromValue(bound_));
    return 0;
}

bool ShortcutsBackend::Activate(const QString& id) {
    bool known = false;
    for (const StandinShortcut& s : bound_) known = known || s.id == id;
    if (session_.isEmpty() || !known) return false;
    const qulonglong now = static_cast<qulonglong>(QDateTime::currentMSecsSinceEpoch());
    Log("activate " + id);
    emit Activated(QDBusObjectPath(session_), id, now, {});
    emit Deactivated(QDBusObjectPath(session_), id, now, {});
    return true;
}
