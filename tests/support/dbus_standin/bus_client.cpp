#include "bus_client.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDateTime>
#include <QStringList>

#include <cstdio>
#include <optional>

namespace {

// Finds the entry with the label in a dbusmenu layout (ia{sv}av).
std::optional<int> FindLabel(const QDBusArgument& node, const QString& label) {
    int id = 0;
    QVariantMap properties;
    node.beginStructure();
    node >> id >> properties;
    std::optional<int> found;
    if (properties.value(QStringLiteral("label")).toString().remove(QLatin1Char('_')) == label) found = id;
    node.beginArray();
    while (!node.atEnd()) {
        QDBusVariant child;
        node >> child;
        if (!found) found = FindLabel(child.variant().value<QDBusArgument>(), label);
    }
    node.endArray();
    node.endStructure();
    return found;
}

QVariant Property(const QString& service, const QString& path, const QString& interface, const QString& name) {
    QDBusMessage get = QDBusMessage::createMethodCall(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << interface << name;
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        std::fprintf(stderr, "%s.%s: %s\n", qPrintable(interface), qPrintable(name), qPrintable(reply.errorMessage()));
        return {};
    }
    return reply.arguments().first().value<QDBusVariant>().variant();
}

}  // namespace

int ClickTrayMenu(const QString& label) {
    const QStringList items = Property(QStringLiteral("org.kde.StatusNotifierWatcher"),
                                       QStringLiteral("/StatusNotifierWatcher"),
                                       QStringLiteral("org.kde.StatusNotifierWatcher"),
                                       QStringLiteral("RegisteredStatusNotifierItems"))
                                  .toStringList();
    if (items.isEmpty()) {
        std::fputs("no item registered\n", stderr);
        return 1;
    }
    const QString item = items.first();
    const qsizetype slash = item.indexOf(QLatin1Char('/'));
    const QString service = item.left(slash), path = item.mid(slash);
    const QString menu = Property(service, path, QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Menu"))
                             .value<QDBusObjectPath>()
                             .path();
    if (menu.isEmpty()) return 1;

    const QString dbusmenu = QStringLiteral("com.canonical.dbusmenu");
    QDBusMessage getLayout = QDBusMessage::createMethodCall(service, menu, dbusmenu, QStringLiteral("GetLayout"));
    getLayout << 0 << -1 << QStringList{QStringLiteral("label")};
    const QDBusMessage layout = QDBusConnection::sessionBus().call(getLayout);
    if (layout.type() != QDBusMessage::ReplyMessage || layout.arguments().size() < 2) {
        std::fprintf(stderr, "GetLayout: %s\n", qPrintable(layout.errorMessage()));
        return 1;
    }
    const std::optional<int> id = FindLabel(layout.arguments().at(1).value<QDBusArgument>(), label);
    if (!id) {
        std::fprintf(stderr, "no entry labelled %s\n", qPrintable(label));
        return 1;
    }
    QDBusMessage event = QDBusMessage::createMethodCall(service, menu, dbusmenu, QStringLiteral("Event"));
    event << *id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0))
          << static_cast<uint>(QDateTime::currentSecsSinceEpoch());
    const QDBusMessage sent = QDBusConnection::sessionBus().call(event);
    if (sent.type() == QDBusMessage::ErrorMessage) {
        std::fprintf(stderr, "Event: %s\n", qPrintable(sent.errorMessage()));
        return 1;
    }
    return 0;
}

int ActivateShortcut(const QString& id) {
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.vornika.test.GlobalShortcuts"),
                                                       QStringLiteral("/org/vornika/test"),
                                                       QStringLiteral("org.vornika.test.Control"),
                                                       QStringLiteral("Activate"));
    call << id;
    const QDBusReply<bool> reply = QDBusConnection::sessionBus().call(call);
    if (!reply.isValid() || !reply.value()) {
        std::fprintf(stderr, "Activate %s: %s\n", qPrintable(id),
                     reply.isValid() ? "no such bound shortcut" : qPrintable(reply.error().message()));
        return 1;
    }
    return 0;
}
