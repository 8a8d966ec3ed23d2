#pragma once
// A global-shortcuts backend for xdg-desktop-portal (the interface a
// desktop implements behind org.freedesktop.portal.GlobalShortcuts). It
// accepts every shortcut as suggested, logs each bind as
// "bind <id> <preferred trigger> <description>", and emits Activated when a
// test (or a compositor key binding) calls Control.Activate.
#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QList>
#include <QObject>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <vector>

struct StandinShortcut {
    QString id;
    QVariantMap properties;
};
Q_DECLARE_METATYPE(StandinShortcut)
QDBusArgument& operator<<(QDBusArgument& arg, const StandinShortcut& s);
const QDBusArgument& operator>>(const QDBusArgument& arg, StandinShortcut& s);

class ShortcutsBackend : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.impl.portal.GlobalShortcuts")
    Q_PROPERTY(uint version READ version)
public:
    explicit ShortcutsBackend(QString logFile);
    ~ShortcutsBackend() override;
    uint version() const { return 1; }
    // For the control object: the newest session's shortcut fires.
    bool Activate(const QString& id);

public slots:
    uint CreateSession(const QDBusObjectPath& handle, const QDBusObjectPath& session, const QString& appId,
                       const QVariantMap& options, QVariantMap& results);
    uint BindShortcuts(const QDBusObjectPath& handle, const QDBusObjectPath& session,
                       const QList<StandinShortcut>& shortcuts, const QString& parentWindow,
                       const QVariantMap& options, QVariantMap& results);
    uint ListShortcuts(const QDBusObjectPath& handle, const QDBusObjectPath& session, QVariantMap& results);

signals:
    void Activated(const QDBusObjectPath& session, const QString& shortcutId, qulonglong timestamp,
                   const QVariantMap& options);
    void Deactivated(const QDBusObjectPath& session, const QString& shortcutId, qulonglong timestamp,
                     const QVariantMap& options);
    void ShortcutsChanged(const QDBusObjectPath& session, const QList<StandinShortcut>& shortcuts);

private:
    void Log(const QString& line) const;

    QString logFile_;
    QString session_;
    QList<StandinShortcut> bound_;
    std::vector<std::unique_ptr<QObject>> sessions_;
};

// org.vornika.test.Control at /org/vornika/test: Activate(s id).
class ShortcutsControl : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.vornika.test.Control")
public:
    explicit ShortcutsControl(ShortcutsBackend& backend) : backend_(backend) {}
public slots:
    bool Activate(const QString& id) { return backend_.Activate(id); }

private:
    ShortcutsBackend& backend_;
};

// The backend's side of a portal session: closed by the portal when the
// program closes its session or leaves the bus.
class StandinSession : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.impl.portal.Session")
public:
    explicit StandinSession(std::function<void()> closed) : closed_(std::move(closed)) {}
public slots:
    void Close() {
        if (closed_) closed_();
    }
signals:
    void Closed();

private:
    std::function<void()> closed_;
};
