#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

#include <atomic>
#include <cstdio>

#include "platform/qt/qt_parts.h"
#include "platform/qt/qt_tray_menu.h"
#include "platform/tray_icon.h"

namespace platform::qt {
namespace {

// Used only when the built-in tray picture is missing: a plain coloured disc,
// so the icon is never invisible.
QPixmap FallbackIcon() {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0xFA, 0x93, 0x00));
    p.setPen(Qt::NoPen);
    p.drawEllipse(2, 2, 28, 28);
    return pixmap;
}

// The mark drawn at each size trays ask for (16 to 48, and 64): the icon
// shows the one of the tray's size, or the next larger one reduced, never a
// small one blown up on a dense screen.
QIcon TrayIconPictures() {
    QIcon icon;
    for (const char* name : {"tray_icon_16", "tray_icon_22", "tray_icon_24", "tray_icon_32", "tray_icon_48", "tray_icon"}) {
        const QPixmap pixmap = ResourcePixmap(name);
        if (!pixmap.isNull()) icon.addPixmap(pixmap);
    }
    return icon.isNull() ? QIcon(FallbackIcon()) : icon;
}

class QtTrayIcon final : public ITrayIcon {
public:
    explicit QtTrayIcon(std::function<void()> noTray) : FNoTray(std::move(noTray)) {
        FIcon.setIcon(TrayIconPictures());
        FIcon.setContextMenu(&FMenu.Menu());
        QObject::connect(&FIcon, &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason reason) {
            // Two quick clicks arrive as a click and a double click: each one counts.
            if ((reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::DoubleClick) || !OnClick) return;
            // The modifiers held at the moment of the click, not at start-up.
            const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
            OnClick({held.testFlag(Qt::ControlModifier), held.testFlag(Qt::ShiftModifier),
                     held.testFlag(Qt::AltModifier)});
        });
    }

    void SetHint(const std::string& hint) override { FIcon.setToolTip(QString::fromStdString(hint)); }

    void SetMenu(std::vector<TrayMenuItem> items) override { FMenu.SetItems(std::move(items)); }

    void Show() override {
        if (!QSystemTrayIcon::isSystemTrayAvailable()) {
            if (FNoTray)
                FNoTray();
            else
                SayNoSystemTray();
        }
        // Qt docks the icon by itself once a tray appears.
        FIcon.show();
    }

    void ShowBalloon(const std::string& title, const std::string& text) override {
        FIcon.showMessage(QString::fromStdString(title), QString::fromStdString(text), QSystemTrayIcon::Warning,
                          kBalloonMs);
    }

private:
    static constexpr int kBalloonMs = 20000;
    std::function<void()> FNoTray;
    TrayMenu FMenu;  // before the icon, which refers to its QMenu
    QSystemTrayIcon FIcon;
};

}  // namespace

bool StatusNotifierWatcherRunning() {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface() &&
           bus.interface()->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher")).value();
}

void SayNoSystemTray() {
    static std::atomic<bool> said{false};
    if (said.exchange(true)) return;
    std::fputs("Vornika: no system tray is running; the icon will appear when one starts. "
               "Print Screen works meanwhile.\n",
               stderr);
}

std::unique_ptr<ITrayIcon> CreateTrayIcon(std::function<void()> noTray) {
    return std::make_unique<QtTrayIcon>(std::move(noTray));
}

}  // namespace platform::qt
