#include "platform/wayland/wayland_desktop.h"

#include <QProcess>
#include <QString>

#include <optional>

namespace platform::wayland {
namespace {

constexpr int kToolLimitMs = 3000;

}  // namespace

WaylandDesktop::WaylandDesktop(std::unique_ptr<IDesktop> qt) : FQt(std::move(qt)) {}

void WaylandDesktop::LaunchBrowser(const std::string& url) { FQt->OpenUrl(url); }

void WaylandDesktop::SetClipboardText(const std::string& text) {
    // wl-copy serves the text from a process of its own, which keeps it
    // after our windows close and after we exit; it returns once it has
    // taken the clipboard.
    QProcess copy;
    copy.start(QStringLiteral("wl-copy"), {QStringLiteral("--type"), QStringLiteral("text/plain;charset=utf-8")});
    if (copy.waitForStarted(kToolLimitMs)) {
        copy.write(text.data(), static_cast<qint64>(text.size()));
        copy.closeWriteChannel();
        if (copy.waitForFinished(kToolLimitMs) && copy.exitStatus() == QProcess::NormalExit && copy.exitCode() == 0) {
            FHeldHere = false;
            return;
        }
    }
    FQt->SetClipboardText(text);
    FHeldHere = true;
}

std::string WaylandDesktop::ClipboardText() {
    QProcess paste;
    paste.start(QStringLiteral("wl-paste"),
                {QStringLiteral("--no-newline"), QStringLiteral("--type"), QStringLiteral("text")});
    if (!paste.waitForStarted(kToolLimitMs)) return FQt->ClipboardText();
    if (!paste.waitForFinished(kToolLimitMs) || paste.exitStatus() != QProcess::NormalExit) return {};
    // Status 1: the clipboard holds nothing, or no text.
    return paste.exitCode() == 0 ? paste.readAllStandardOutput().toStdString() : std::string();
}

void WaylandDesktop::ShowMessage(const std::string& text) { FQt->ShowMessage(text); }
bool WaylandDesktop::AskYesNo(const std::string& text) { return FQt->AskYesNo(text); }

std::vector<std::string> WaylandDesktop::ChooseOpenFiles(const std::vector<FileFilter>& filters) {
    return FQt->ChooseOpenFiles(filters);
}

std::optional<SaveChoice> WaylandDesktop::ChooseSaveFile(const std::vector<FileFilter>& filters, int filterIndex,
                                                         const std::string& defaultSuffix,
                                                         const std::string& proposedName) {
    return FQt->ChooseSaveFile(filters, filterIndex, defaultSuffix, proposedName);
}


}  // namespace platform::wayland
