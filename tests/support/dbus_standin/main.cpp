// vornika-dbus-standin watcher LOG | shortcuts LOG | click-menu LABEL | activate ID
#include <QCoreApplication>
#include <QDBusConnection>

#include <cstdio>
#include <cstring>

#include "bus_client.h"
#include "shortcuts_backend.h"
#include "watcher.h"

namespace {

int Serve(QObject& object, const QString& path, const QString& name) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(path, &object, QDBusConnection::ExportAllContents) || !bus.registerService(name)) {
        std::fprintf(stderr, "cannot own %s: %s\n", qPrintable(name), qPrintable(bus.lastError().message()));
        return 1;
    }
    return QCoreApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fputs("usage: vornika-dbus-standin watcher LOG | shortcuts LOG | click-menu LABEL | activate ID\n", stderr);
        return 2;
    }
    const QString what = QString::fromLocal8Bit(argv[1]), arg = QString::fromLocal8Bit(argv[2]);
    if (what == QLatin1String("watcher")) {
        Watcher watcher(arg);
        return Serve(watcher, QStringLiteral("/StatusNotifierWatcher"), QStringLiteral("org.kde.StatusNotifierWatcher"));
    }
    if (what == QLatin1String("shortcuts")) {
        ShortcutsBackend backend(arg);
        ShortcutsControl control(backend);
        QDBusConnection::sessionBus().registerObject(QStringLiteral("/org/vornika/test"), &control,
                                                     QDBusConnection::ExportAllSlots);
        return Serve(backend, QStringLiteral("/org/freedesktop/portal/desktop"),
                     QStringLiteral("org.vornika.test.GlobalShortcuts"));
    }
    if (what == QLatin1String("click-menu")) return ClickTrayMenu(arg);
    if (what == QLatin1String("activate")) return ActivateShortcut(arg);
    std::fprintf(stderr, "unknown command %s\n", argv[1]);
    return 2;
}
