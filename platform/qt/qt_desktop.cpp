#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>

#include <memory>
#include <vector>

#include "platform/qt/qt_parts.h"

#include "platform/desktop.h"

namespace platform::qt {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

QString FilterString(const std::vector<FileFilter>& filters) {
    QStringList parts;
    for (const FileFilter& f : filters) {
        QStringList patterns;
        for (const std::string& p : f.patterns) patterns << Q(p);
        // Qt reads the patterns from the parentheses of each entry.
        QString description = Q(f.description);
        if (!description.contains('(')) description += " (" + patterns.join(' ') + ")";
        parts << description;
    }
    return parts.join(";;");
}

class QtDesktop final : public IDesktop {
public:
    void SetClipboardText(const std::string& text) override {
        if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(Q(text));
    }

    std::string ClipboardText() override {
        QClipboard* clipboard = QGuiApplication::clipboard();
        return clipboard ? clipboard->text().toStdString() : std::string();
    }

    void ShowMessage(const std::string& text) override {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Vornika"), Q(text), QMessageBox::Ok);
        // Messages quote texts from outside (addresses, file names): never
        // read them as markup. The user may copy them.
        box.setTextFormat(Qt::PlainText);
        box.setTextInteractionFlags(Qt::TextSelectableByMouse);
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
        box.exec();
    }

    bool AskYesNo(const std::string& text) override {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Vornika"), Q(text), QMessageBox::Yes | QMessageBox::No);
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
        return box.exec() == QMessageBox::Yes;
    }

    std::vector<std::string> ChooseOpenFiles(const std::vector<FileFilter>& filters) override {
        std::vector<std::string> result;
        for (const QString& f : QFileDialog::getOpenFileNames(nullptr, QString(), QString(), FilterString(filters)))
            result.push_back(f.toStdString());
        return result;
    }

    std::optional<SaveChoice> ChooseSaveFile(const std::vector<FileFilter>& filters, int filterIndex,
                                             const std::string& defaultSuffix,
                                             const std::string& proposedName) override {
        QFileDialog dialog(nullptr, QString(), QString(), FilterString(filters));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
        dialog.setDefaultSuffix(Q(defaultSuffix).remove(0, defaultSuffix.rfind('.') == 0 ? 1 : 0));
        const QStringList names = FilterString(filters).split(";;");
        if (filterIndex >= 1 && filterIndex <= names.size()) dialog.selectNameFilter(names[filterIndex - 1]);
        if (!proposedName.empty()) dialog.selectFile(Q(proposedName));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        SaveChoice choice;
        choice.fileName = dialog.selectedFiles().first().toStdString();
        choice.filterIndex = static_cast<int>(names.indexOf(dialog.selectedNameFilter())) + 1;
        return choice;
    }

protected:
    void LaunchBrowser(const std::string& url) override {
        // An argument list, never a shell: the address cannot become a command.
        // The address is passed byte for byte; no URL class re-encodes it.
        // xdg-open says whether a browser took the address only when it ends
        // (at once on most desktops, when the browser closes on others), so
        // it is watched from the event loop.
        auto opener = std::make_unique<QProcess>();
        QProcess* p = opener.get();
        p->setProgram(QStringLiteral("xdg-open"));
        p->setArguments({Q(url)});
        p->setStandardOutputFile(QProcess::nullDevice());
        p->setStandardErrorFile(QProcess::nullDevice());
        QObject::connect(p, &QProcess::finished, &context_, [this, p, url](int code, QProcess::ExitStatus status) {
            Ended(p, url, status == QProcess::NormalExit && code == 0);
        });
        QObject::connect(p, &QProcess::errorOccurred, &context_, [this, p, url](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart) Ended(p, url, false);
        });
        openers_.push_back(std::move(opener));
        p->start();
    }

private:
    void Ended(QProcess* p, const std::string& url, bool opened) {
        for (auto it = openers_.begin(); it != openers_.end(); ++it) {
            if (it->get() != p) continue;
            // Not deleted inside its own signal: Qt frees it once it returns.
            it->release()->deleteLater();
            openers_.erase(it);
            break;
        }
        // The message box runs its own loop: not from inside the signal either.
        if (!opened) QMetaObject::invokeMethod(&context_, [this, url] { BrowserFailed(url); }, Qt::QueuedConnection);
    }

    QObject context_;  // ends the connections above with the desktop
    // Browser openers still running; one that outlives the program is ended
    // with it (the browser it started is not).
    std::vector<std::unique_ptr<QProcess>> openers_;
};

}  // namespace

std::unique_ptr<IDesktop> CreateDesktop() { return std::make_unique<QtDesktop>(); }

}  // namespace platform::qt
