/*
 * Turns the items of one page into calls on ISettingsPageView, and writes the user's changes back
 * into the items' temporary values. Build drops the old control links, walks the whole collection
 * in order, asks the view for each control of the page with its place, then lays out and fills. An
 * item counts as shown while its FormSettingItems is non-null: the view sets it on creation and
 * ForgetControls clears it. ShownItem, the row list FInRow and the switching of items all rest on
 * that link.
 */
#include "settings/dialog/settings_page.h"

#include <algorithm>

#include "common/text.h"
#include "settings/dialog/integer_rules.h"

// A MaxLen of 0 or below becomes 0, which the view reads as no limit.
int ItemMaxLen(const TSettingsItem& item) { return item.MaxLen > 0 ? item.MaxLen : 0; }

TSettingsPage::TSettingsPage(TSettings& settings, ISettingsPageView& view, std::vector<std::string> PasswordItems)
    : FSettings(settings), FView(view), FPasswordItems(std::move(PasswordItems)) {}

void TSettingsPage::ForgetControls() {
    // Every item in the collection is cleared, not only this page's, so ShownItem finds nothing
    // until the next Build.
    for (int i = 0; i < FSettings.Count(); ++i) FSettings.GetItem(i)->FormSettingItems = nullptr;
    FInRow.clear();
}

TSettingsItem* TSettingsPage::ShownItem(const std::string& Name) const {
    if (Name.empty()) return nullptr;
    for (int i = 0; i < FSettings.Count(); ++i) {
        TSettingsItem* item = FSettings.GetItem(i);
        if (item->Name == Name && item->FormSettingItems != nullptr) return item;
    }
    return nullptr;
}

void TSettingsPage::Build(const std::string& PageName) {
    ForgetControls();
    for (int i = 0; i < FSettings.Count(); ++i) {
        TSettingsItem& item = *FSettings.GetItem(i);
        if (item.PageName != PageName) continue;
        TPagePlace place;
        // The group box must already be built, so it has to come before its members in the
        // collection. A Group that names no shown group box leaves the control on the page itself.
        if (TSettingsItem* box = ShownItem(item.Group); box != nullptr && box->ItemType == TSettingsType::stGroupBox)
            place.GroupBox = box;
        switch (item.ItemType) {
            case TSettingsType::stGroupBox: FView.CreateGroupBox(item); break;
            case TSettingsType::stCheckBox: {
                // Joins the row of the edit it names; an edit that is not on
                // this page (or not in a row) leaves the box an ordinary one.
                TSettingsItem* edit = ShownItem(item.ForEdit);
                // Only a combo box or edit already built in a row counts, so that item must come
                // before the check box.
                if (edit != nullptr && std::find(FInRow.begin(), FInRow.end(), edit) != FInRow.end())
                    place.RowOf = edit;
                FView.CreateCheckBox(item, place);
                break;
            }
            case TSettingsType::stComboBox:
            case TSettingsType::stEditInteger:
            case TSettingsType::stEditString: {
                place.InRow = item.Placed == TPlaced::pHorizontal;
                if (item.ItemType == TSettingsType::stComboBox) {
                    FView.CreateComboBox(item, place, SplitLines(item.ListStr));
                } else {
                    const bool password =
                        std::find(FPasswordItems.begin(), FPasswordItems.end(), item.Name) != FPasswordItems.end();
                    FView.CreateEdit(item, place, item.ItemType == TSettingsType::stEditInteger, ItemMaxLen(item),
                                     password);
                }
                // Recorded after creation so that later check boxes on this page can join this
                // row.
                if (place.InRow) FInRow.push_back(&item);
                break;
            }
            case TSettingsType::stNoneBool:
            case TSettingsType::stNoneInt:
            case TSettingsType::stNoneStr: break;
        }
    }
    FView.LayOutPage();
    // Filling runs after layout and covers every item that now has a control.
    Fill();
}

void TSettingsPage::Fill() {
    for (int i = 0; i < FSettings.Count(); ++i) {
        TSettingsItem& item = *FSettings.GetItem(i);
        if (item.FormSettingItems == nullptr) continue;
        switch (item.ItemType) {
            case TSettingsType::stCheckBox:
                FView.ShowChecked(item, item.TempValueBool);
                // The stored state also sets the switched item's enabled state, so the page opens
                // consistent with the check box.
                SetSwitchedItem(item, item.TempValueBool);
                break;
            case TSettingsType::stComboBox: FView.ShowChoice(item, item.TempValueInt); break;
            case TSettingsType::stEditInteger:
            case TSettingsType::stEditString: ShowItemText(item); break;
            case TSettingsType::stGroupBox:
            case TSettingsType::stNoneBool:
            case TSettingsType::stNoneInt:
            case TSettingsType::stNoneStr: break;
        }
    }
}

void TSettingsPage::ShowItemText(TSettingsItem& item) {
    const bool integer = item.ItemType == TSettingsType::stEditInteger;
    FView.ShowText(item, integer ? std::to_string(item.TempValueInt) : item.TempValueStr, ItemMaxLen(item));
}

void TSettingsPage::SetSwitchedItem(const TSettingsItem& item, bool enabled) {
    // Nothing happens when the switched item has no control on this page.
    if (TSettingsItem* target = ShownItem(item.SwitchingItemName)) FView.SetEnabled(*target, enabled);
}

void TSettingsPage::CheckBoxClicked(TSettingsItem& item, bool checked) {
    item.TempValueBool = checked;
    SetSwitchedItem(item, checked);
}

void TSettingsPage::ChoiceMade(TSettingsItem& item, int index) { item.TempValueInt = index; }

bool TSettingsPage::TextEdited(TSettingsItem& item, const std::string& text) {
    if (item.ItemType != TSettingsType::stEditInteger) {
        item.TempValueStr = text;
        return true;
    }
    // A refused text leaves TempValueInt unchanged.
    if (!IsIntegerEditText(text)) return false;
    // Text that passes the check but gives no value is still accepted, and the previous number
    // stays.
    if (const auto value = IntegerEditValue(text)) item.TempValueInt = *value;
    return true;
}

void TSettingsPage::IntegerEditLeft(TSettingsItem& item, const std::string& text) {
    if (item.ItemType != TSettingsType::stEditInteger) return;
    // The settled number is stored and then shown, so the edit displays what was kept rather than
    // what was typed.
    item.TempValueInt = IntegerEditExitValue(text, item);
    ShowItemText(item);
}
