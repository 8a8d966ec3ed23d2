#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>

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
    void OpenUrl(const std::string& url) override {
        // An argument list, never a shell: the address cannot become a command.
        // The address is passed byte for byte; no URL class re-encodes it.
        QProcess::startDetached(QStringLiteral("xdg-open"), {Q(url)});
    }

    void SetClipboardText(const std::string& text) override {
        if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(Q(text));
    }

    std::string ClipboardText() override {
        QClipboard* clipboard = QGuiApplication::clipboard();
        return clipboard ? clipboard->text().toStdString() : std::string();
    }

    void ShowMessage(const std::string& text) override {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Vornika"), Q(text), QMessageBox::Ok);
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
};

}  // namespace

std::unique_ptr<IDesktop> CreateDesktop() { return std::make_unique<QtDesktop>(); }

}  // namespace platform::qt
