#pragma once
// TFormSettings: the settings dialog, generated from the settings collection.
// A tree of groups and pages at the left; choosing a page rebuilds the page
// area from the items of that page. Every control edits its item's temporary
// value; TSettings::ShowSettings commits them when the dialog ends with OK.
#include <QDialog>
#include <QMargins>
#include <memory>
#include <string>
#include <vector>

#include "settings/dialog/dialog_scale.h"
#include "settings/dialog/settings_page.h"
#include "settings/settings.h"

class QFrame;
class QPushButton;
class QTreeWidgetItem;
class QLineEdit;
class QCheckBox;
class QKeyEvent;
class TSettingsTree;

class TFormSettings : public QDialog, public ISettingsForm, private ISettingsPageView {
    Q_OBJECT
public:
    // Builds the form, fills the tree and shows the page chosen last (or the first page).
    // The edits of the items named in PasswordItems show bullets instead of their text.
    TFormSettings(TSettings& settings, const std::string& caption, int width, int height,
                  std::vector<std::string> PasswordItems = {});
    ~TFormSettings() override;

    void BringToFront() override;
    int RunModal() override;

    // The fields of the form, in the order the form builds them.
    TSettingsTree* TreeView = nullptr;
    QFrame* Panel = nullptr;
    QWidget* MainPanel = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnCancel = nullptr;
    TSettings* Settings = nullptr;
    // Every control of the current page in creation order (containers before
    // what they hold); freed in reverse order so that each control goes before
    // its container.
    std::vector<std::unique_ptr<QWidget>> ControlList;

    // The control of the first item of this name that has one on the current page.
    QWidget* FindItemControl(const std::string& Name) const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateForm(int width, int height);
    void AddTreeNodes();
    void SelectInitialPage();
    void TreeViewChanging();
    void BuildPage(const std::string& PageName);
    void ClearControls();

    // The page's controls, made and set for the page builder.
    void CreateGroupBox(TSettingsItem& item) override;
    void CreateCheckBox(TSettingsItem& item, const TPagePlace& place) override;
    void CreateComboBox(TSettingsItem& item, const TPagePlace& place, const std::vector<std::string>& entries) override;
    void CreateEdit(TSettingsItem& item, const TPagePlace& place, bool integer, int maxLen, bool password) override;
    void LayOutPage() override;
    void ShowChecked(TSettingsItem& item, bool checked) override;
    void ShowChoice(TSettingsItem& item, int index) override;
    void ShowText(TSettingsItem& item, const std::string& text, int maxLen) override;
    void SetEnabled(TSettingsItem& item, bool enabled) override;
    // The row panel (an item in a row) and the caption label shared by combo
    // boxes and edits; returns the container of the item's own control.
    QWidget* CreateCaptionFrame(TSettingsItem& item, const TPagePlace& place);
    void PlaceItemControl(TSettingsItem& item, QWidget* control, QWidget* container, bool inRow);
    void FitRowHeight(QWidget* row, QWidget* control);
    // Wraps a row's caption that is wider than the room left of its controls, and
    // makes the row tall enough for it.
    void FitRowCaptions();
    int ContentWidth(const QWidget* container) const;

    void EditExit(TSettingsItem& item, QLineEdit* edit);
    bool EditKeyPress(TSettingsItem& item, QLineEdit* edit, const QKeyEvent& key);

    template <class T, class... Args>
    T* AddControl(TSettingsItem* item, QWidget* container, Args&&... args);
    TSettingsItem* ItemOfControl(const QObject* control) const;

    TSettingsPage FPage;
    // The screen's density, fixed when the form is built, and the lengths it gives.
    TDialogScale FScale;
    TDialogFrame FFrame;
    QMargins FControlMargins;
    QMargins FGroupBoxMargins;
    bool FRebuilding = false;  // page controls are being built or freed
};

// Marks a check box whose state the program is setting, so that its click
// handler does not take it for the user's click.
inline constexpr int CheckBoxSetByProgram = 2147483647;
