#include "watcher.h"

#include <QFile>

void Watcher::RegisterStatusNotifierItem(const QString& service, const QDBusMessage& message) {
    // An item names either its bus name (object at /StatusNotifierItem) or
    // just its object path on the caller's connection.
    const QString item = service.startsWith(QLatin1Char('/')) ? message.service() + service
                                                               : service + QStringLiteral("/StatusNotifierItem");
    items_ << item;
    QFile log(logFile_);
    if (log.open(QIODevice::Append)) log.write(("item " + item + "\n").toUtf8());
    emit StatusNotifierItemRegistered(item);
}

void Watcher::RegisterStatusNotifierHost(const QString&) { emit StatusNotifierHostRegistered(); }
