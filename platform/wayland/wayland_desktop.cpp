#include "platform/wayland/wayland_desktop.h"

#include <QProcess>
#include <QString>

#include <optional>

namespace platform::wayland {
namespace {

constexpr int kToolLimitMs = 3000;

class WaylandDesktop final : public IDesktop {
public:
    explicit WaylandDesktop(std::unique_ptr<IDesktop> qt) : FQt(std::move(qt)) {}

    void OpenUrl(const std::string& url) override { FQt->OpenUrl(url); }

    void SetClipboardText(const std::string& text) override {
        // wl-copy serves the text from a process of its own, which keeps it
        // after our windows close and after we exit; it returns once it has
        // taken the clipboard.
        QProcess copy;
        copy.start(QStringLiteral("wl-copy"), {QStringLiteral("--type"), QStringLiteral("text/plain;charset=utf-8")});
        if (copy.waitForStarted(kToolLimitMs)) {
            copy.write(text.data(), static_cast<qint64>(text.size()));
            copy.closeWriteChannel();
            if (copy.waitForFinished(kToolLimitMs) && copy.exitStatus() == QProcess::NormalExit &&
                copy.exitCode() == 0)
                return;
        }
        FQt->SetClipboardText(text);
    }

    std::string ClipboardText() override {
        QProcess paste;
        paste.start(QStringLiteral("wl-paste"), {QStringLiteral("--no-newline"), QStringLiteral("--type"),
                                                 QStringLiteral("text")});
        if (!paste.waitForStarted(kToolLimitMs)) return FQt->ClipboardText();
        if (!paste.waitForFinished(kToolLimitMs) || paste.exitStatus() != QProcess::NormalExit) return {};
        // Status 1: the clipboard holds nothing, or no text.
        return paste.exitCode() == 0 ? paste.readAllStandardOutput().toStdString() : std::string();
    }

    void ShowMessage(const std::string& text) override { FQt->ShowMessage(text); }
    bool AskYesNo(const std::string& text) override { return FQt->AskYesNo(text); }
    std::vector<std::string> ChooseOpenFiles(const std::vector<FileFilter>& filters) override {
        return FQt->ChooseOpenFiles(filters);
    }
    std::optional<SaveChoice> ChooseSaveFile(const std::vector<FileFilter>& filters, int filterIndex,
                                             const std::string& defaultSuffix,
                                             const std::string& proposedName) override {
        return FQt->ChooseSaveFile(filters, filterIndex, defaultSuffix, proposedName);
    }

private:
    std::unique_ptr<IDesktop> FQt;
};

}  // namespace

std::unique_ptr<IDesktop> CreateWaylandDesktop(std::unique_ptr<IDesktop> qt) {
    return std::make_unique<WaylandDesktop>(std::move(qt));
}

}  // namespace platform::wayland
