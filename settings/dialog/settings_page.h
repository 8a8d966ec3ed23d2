#pragma once
// The building of a settings page from the collection's items, shared by the
// Qt and the Win32 dialog: which kind of control each item of the page makes,
// where it stands (on the page, in its group box, in an edit's row), what the
// controls show when the page is filled, and what the user's changes do to
// the items' temporary values. The toolkit's form makes, lays out and sets the
// controls through ISettingsPageView.
#include <string>
#include <vector>

#include "settings/settings.h"

// Where an item's control stands.
struct TPagePlace {
    // The item of the group box that holds it; none: the page itself.
    TSettingsItem* GroupBox = nullptr;
    // Check boxes: the edit whose row they join, at its left.
    TSettingsItem* RowOf = nullptr;
    // Combo boxes and edits: in a row of their own, the caption at the left
    // and the control at the right; otherwise the caption stands above.
    bool InRow = false;
};

class ISettingsPageView {
public:
    virtual ~ISettingsPageView() = default;

    // Each makes the item's control and sets item.FormSettingItems to it.
    virtual void CreateGroupBox(TSettingsItem& item) = 0;
    virtual void CreateCheckBox(TSettingsItem& item, const TPagePlace& place) = 0;
    virtual void CreateComboBox(TSettingsItem& item, const TPagePlace& place,
                                const std::vector<std::string>& entries) = 0;
    // Integer and string edits; maxLen 0 means no limit.
    virtual void CreateEdit(TSettingsItem& item, const TPagePlace& place, bool integer, int maxLen,
                            bool password) = 0;
    // Sizes and places the page's controls once all of them are made.
    virtual void LayOutPage() = 0;

    // Show a value without taking it for the user's change.
    virtual void ShowChecked(TSettingsItem& item, bool checked) = 0;
    // An index outside the list shows no entry.
    virtual void ShowChoice(TSettingsItem& item, int index) = 0;
    virtual void ShowText(TSettingsItem& item, const std::string& text, int maxLen) = 0;
    // The control of item, and for a group box everything it holds.
    virtual void SetEnabled(TSettingsItem& item, bool enabled) = 0;
};

class TSettingsPage {
public:
    TSettingsPage(TSettings& settings, ISettingsPageView& view, std::vector<std::string> PasswordItems);

    // Makes the controls of the page's items in the collection's order, lays
    // them out and fills them from the items' temporary values. The view's
    // previous controls must be gone (ForgetControls).
    void Build(const std::string& PageName);
    // No item has a control any more.
    void ForgetControls();

    // The first item of this name that has a control on the page.
    TSettingsItem* ShownItem(const std::string& Name) const;

    // What the user's changes do. A check box switches the item it names on or off.
    void CheckBoxClicked(TSettingsItem& item, bool checked);
    void ChoiceMade(TSettingsItem& item, int index);
    // False when the text is refused (an integer edit holding no whole number);
    // the edit then goes back to what it held.
    bool TextEdited(TSettingsItem& item, const std::string& text);
    // The user left an integer edit after typing: the value the rules settle
    // on, shown and kept.
    void IntegerEditLeft(TSettingsItem& item, const std::string& text);

private:
    void Fill();
    void ShowItemText(TSettingsItem& item);
    void SetSwitchedItem(const TSettingsItem& item, bool enabled);

    TSettings& FSettings;
    ISettingsPageView& FView;
    std::vector<std::string> FPasswordItems;
    std::vector<TSettingsItem*> FInRow;  // combo boxes and edits built in a row of their own
};

// The longest text an item's edit takes; 0: no limit.
int ItemMaxLen(const TSettingsItem& item);
