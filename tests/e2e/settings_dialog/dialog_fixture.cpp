#include "tests/e2e/settings_dialog/dialog_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/settings_catalogue.h"
#include "settings/dialog/settings_dialog.h"
#include "settings/dialog/settings_tree.h"

namespace dialogtest {
namespace {

namespace fs = std::filesystem;

// One X server and one QApplication for the whole test program.
class DialogEnvironment : public testing::Environment {
public:
    void SetUp() override {
        FSession = std::make_unique<testsupport::XSession>(testsupport::XSession::Options{1280, 1024});
        ASSERT_TRUE(FSession->ok()) << "Xvfb did not start";
        // The desktop's density, published before Qt connects, as a desktop does.
        if (TestDpi != 96) FSession->SetResources("Xft.dpi:\t" + std::to_string(TestDpi) + "\n");
        setenv("DISPLAY", FSession->display().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("QT_XCB_GL_INTEGRATION", "none", 1);
        // As the program runs Qt: device pixels, fonts at Xft.dpi.
        setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
        unsetenv("QT_SCALE_FACTOR");
        FApp = std::make_unique<QApplication>(FArgc, FArgv);
    }
    void TearDown() override {
        FApp.reset();
        FSession.reset();
    }
    testsupport::XSession& session() { return *FSession; }

private:
    int FArgc = 1;
    char FName[16] = "dialog_tests";
    char* FArgv[2] = {FName, nullptr};
    std::unique_ptr<testsupport::XSession> FSession;
    std::unique_ptr<QApplication> FApp;
};

DialogEnvironment* const Environment =
    static_cast<DialogEnvironment*>(testing::AddGlobalTestEnvironment(new DialogEnvironment));

}  // namespace

testsupport::XSession& Session() { return Environment->session(); }

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

void SettingsDialogTest::SetUp() {
    char pattern[] = "/tmp/vornika-dialog-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    ini = dir / "vornika.ini";
    LoadSettings();
}

void SettingsDialogTest::TearDown() {
    settings.reset();
    fs::remove_all(dir);
}

void SettingsDialogTest::LoadSettings() {
    settings.reset();
    settings = std::make_unique<TSettings>(ini.string());
    InitSettings(*settings, [this] { ++autoStartUpdates; });
    settings->FormFactory = SettingsDialogFactory();
}

int SettingsDialogTest::RunDialog(const std::function<void(TFormSettings&)>& script) {
    bool ran = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* form = dynamic_cast<TFormSettings*>(settings->FormSettings);
        if (form == nullptr) {
            ADD_FAILURE() << "the dialog is not open";
            return;
        }
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form, 5000)) << "the dialog never became active";
        script(*form);
        ran = true;
        if (form->isVisible()) form->reject();
    });
    timer.start(0);
    const int result = settings->ShowSettings(Caption, 560, 320);
    EXPECT_TRUE(ran) << "the dialog ended before the test script ran";
    return result;
}

QTreeWidgetItem* TreeNode(TFormSettings& form, const std::string& text) {
    for (QTreeWidgetItemIterator it(form.TreeView); *it != nullptr; ++it) {
        if ((*it)->text(0) == Q(text)) return *it;
    }
    return nullptr;
}

void ClickTreeNode(TFormSettings& form, const std::string& text) {
    QTreeWidgetItem* node = TreeNode(form, text);
    ASSERT_NE(node, nullptr) << text;
    const QRect r = form.TreeView->visualItemRect(node);
    QTest::mouseClick(form.TreeView->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
}

void ClickWidget(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    QPoint at = widget->rect().center();
    // A check box takes clicks on its box and caption only, which start at its left.
    if (qobject_cast<QCheckBox*>(widget) != nullptr) at.setX(std::min(8, at.x()));
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
}

void TypeText(QWidget* widget, const QString& text) {
    for (QChar ch : text) {
        const ushort u = ch.unicode();
        if (u < 0x80) {
            QTest::keyClick(widget, static_cast<char>(u));
        } else {
            // Letters outside ASCII, as a keyboard layout would type them.
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        }
    }
}

void LeaveEdit(TFormSettings& form) {
    // A click on the page already chosen moves the focus without changing the page.
    const QList<QTreeWidgetItem*> selected = form.TreeView->selectedItems();
    ASSERT_EQ(selected.size(), 1);
    const QRect r = form.TreeView->visualItemRect(selected.front());
    QTest::mouseClick(form.TreeView->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    ASSERT_FALSE(QApplication::focusWidget() != nullptr &&
                 qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr)
        << "the edit kept the focus";
}

void TypeInto(TFormSettings& form, QLineEdit* edit, const QString& text, bool leave) {
    ASSERT_NE(edit, nullptr);
    ClickWidget(edit);
    ASSERT_TRUE(edit->hasFocus()) << edit->objectName().toStdString();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty()) {
        QTest::keyClick(edit, Qt::Key_Backspace);
    } else {
        TypeText(edit, text);
    }
    if (leave) LeaveEdit(form);
}

const TSettingsItem* ItemOf(const TSettings& settings, const std::string& iniGroup, const std::string& iniName) {
    return settings.FindIniItem(iniGroup, iniName);
}

}  // namespace dialogtest
