#include "platform/wayland/wayland_notices.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSaveFile>
#include <QStandardPaths>

#include <cstdio>

namespace platform::wayland {
namespace {

// Remembers which box text was shown, so a lack is explained once per user.
QString MarkerPath() {
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty()) state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/vornika/wayland-notice");
}

}  // namespace

std::string CommandName() {
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    const QString found = QStandardPaths::findExecutable(QStringLiteral("vornika"));
    if (!found.isEmpty() && QFileInfo(found).canonicalFilePath() == self) return "vornika";
    const std::string path = self.toStdString();
    return path.find(' ') == std::string::npos ? path : "\"" + path + "\"";
}

std::string LacksText(bool noShortcuts, bool noTray, const std::string& command) {
    std::string text;
    if (noShortcuts) {
        text += "Этот рабочий стол не даёт программам задать глобальные клавиши. "
                "Назначьте их в настройках клавиатуры рабочего стола:\n\n"
                "Print — " + command + " capture screen\n"
                "Alt+Print — " + command + " capture window\n"
                "Ctrl+Print — " + command + " capture region\n";
    }
    if (noTray) {
        if (!text.empty()) text += "\n";
        text += "Значка в области уведомлений не будет: на этом рабочем столе нет её службы "
                "(StatusNotifierItem). Снимки по-прежнему делаются клавишами и из командной строки.\n";
    }
    return text;
}

WaylandNotices::WaylandNotices() = default;
WaylandNotices::~WaylandNotices() = default;

void WaylandNotices::NoTray() {
    if (FNoTray) return;
    FNoTray = true;
    std::fputs("Vornika: no StatusNotifierItem watcher on the session bus, so no tray icon; "
               "the keys and the command line work without it.\n",
               stderr);
}

void WaylandNotices::ShortcutsSettled(bool bound) {
    const std::string command = CommandName();
    if (!bound)
        std::fprintf(stderr,
                     "Vornika: this desktop offers no global-shortcuts portal; bind Print, Alt+Print and Ctrl+Print "
                     "to \"%s capture screen\", \"%s capture window\" and \"%s capture region\" "
                     "in its keyboard settings.\n",
                     command.c_str(), command.c_str(), command.c_str());
    // The tray was settled before the event loop ran; the keys answer later.
    ShowBoxOnce(LacksText(!bound, FNoTray, command));
}

void WaylandNotices::NoActiveWindowSource() {
    if (FToldActiveWindow) return;
    FToldActiveWindow = true;
    std::fputs("Vornika: this compositor does not tell which window is active; "
               "Alt+Print takes the whole screen.\n",
               stderr);
}

void WaylandNotices::ShowBoxOnce(const std::string& text) {
    if (text.empty()) return;
    const QString shown = QString::fromStdString(text);
    QFile marker(MarkerPath());
    if (marker.open(QIODevice::ReadOnly) && QString::fromUtf8(marker.readAll()) == shown) return;
    QDir().mkpath(QFileInfo(MarkerPath()).path());
    QSaveFile save(MarkerPath());
    if (save.open(QIODevice::WriteOnly)) {
        save.write(shown.toUtf8());
        save.commit();
    }
    FBox = std::make_unique<QMessageBox>(QMessageBox::Information, QStringLiteral("Vornika"), shown, QMessageBox::Ok);
    FBox->setWindowFlag(Qt::WindowStaysOnTopHint);
    FBox->setModal(false);
    FBox->show();
    // Widgets must go before the application object, which outlives this one.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [this] { FBox.reset(); });
}

}  // namespace platform::wayland
