#pragma once
// Shared pieces of the settings dialog tests: one private X server and one
// QApplication per test program, a real INI file in a temporary folder with
// the application's catalogue on it, and helpers that drive the real widgets.
#include <gtest/gtest.h>

#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "common/screen_scale.h"
#include "common/version.h"
#include "settings/dialog/form_settings.h"
#include "settings/settings.h"
#include "tests/support/x_session.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTreeWidgetItem;

namespace dialogtest {

inline const char* const Caption = "Настройки (ver. " VORNIKA_VERSION ")";

// The desktop's density (Xft.dpi) the tests run at: 96 here, 192 in the
// second program built from these tests (CMakeLists.txt).
#ifndef VORNIKA_DIALOG_TEST_DPI
#define VORNIKA_DIALOG_TEST_DPI 96
#endif
inline constexpr int TestDpi = VORNIKA_DIALOG_TEST_DPI;
// A length of the dialog's design at that density.
inline int Px(int v) { return ScaleLength(v, TestDpi / 96.0); }

testsupport::XSession& Session();

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& text);
QString Q(const std::string& utf8);

class SettingsDialogTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A fresh collection on the INI file with the application's catalogue, as at start-up.
    void LoadSettings();
    // Opens the dialog through ShowSettings and runs script inside it once it is
    // active; whatever the script leaves open is cancelled. Returns the result.
    int RunDialog(const std::function<void(TFormSettings&)>& script);

    std::filesystem::path dir, ini;
    std::unique_ptr<TSettings> settings;
    int autoStartUpdates = 0;
};

// Driving the real widgets of an open dialog.
QTreeWidgetItem* TreeNode(TFormSettings& form, const std::string& text);
void ClickTreeNode(TFormSettings& form, const std::string& text);
void ClickWidget(QWidget* widget);
template <class T>
T* Control(TFormSettings& form, const std::string& name) {
    return qobject_cast<T*>(form.FindItemControl(name));
}
// Clicks into the edit, replaces its whole text by typing, and leaves it by
// clicking the tree (the way a user moves on).
void TypeInto(TFormSettings& form, QLineEdit* edit, const QString& text, bool leave = true);
void LeaveEdit(TFormSettings& form);
// Types text key by key into the widget (letters outside ASCII included).
void TypeText(QWidget* widget, const QString& text);
const TSettingsItem* ItemOf(const TSettings& settings, const std::string& iniGroup, const std::string& iniName);

}  // namespace dialogtest
