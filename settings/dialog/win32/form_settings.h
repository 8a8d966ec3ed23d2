#pragma once
// The settings dialog on Windows, built with the common controls from the
// settings collection as the Qt dialog is: the tree of groups and pages at
// the left, the chosen page's controls docked in the page area, OK and
// "Отмена" at the bottom right. Every control edits its item's temporary
// value; TSettings::ShowSettings commits them when the dialog ends with OK.
#include <windows.h>
// After windows.h, which it builds on.
#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "settings/dialog/dialog_scale.h"
#include "settings/dialog/settings_page.h"
#include "settings/dialog/win32/dock_rects.h"
#include "settings/settings.h"

namespace win32dialog {

class TFormSettings : public ISettingsForm, private ISettingsPageView {
public:
    // width and height are the client area's; the window is centred on the work area.
    TFormSettings(TSettings& settings, const std::string& caption, int width, int height,
                  std::vector<std::string> PasswordItems = {});
    ~TFormSettings() override;
    TFormSettings(const TFormSettings&) = delete;
    TFormSettings& operator=(const TFormSettings&) = delete;

    void BringToFront() override;
    int RunModal() override;
    // Ends a running RunModal with this result, as the buttons do.
    void EndModal(int Result);

    HWND Window = nullptr;
    HWND TreeView = nullptr;
    HWND Panel = nullptr;
    HWND MainPanel = nullptr;
    HWND BtnOK = nullptr;
    HWND BtnCancel = nullptr;
    TSettings* Settings = nullptr;

    // The control of the first item of this name that has one on the current page.
    HWND FindItemControl(const std::string& Name) const;
    // The tooltip a control of the current page shows; empty when it has none.
    std::string HintOf(HWND control) const;
    // Every window of the current page in creation order, labels included.
    std::vector<HWND> PageWindows() const;
    // The tree node with this text, and the one chosen now.
    HTREEITEM FindTreeNode(const std::string& Text) const;
    std::string NodeText(HTREEITEM node) const;

    struct TControl;

private:
    static LRESULT CALLBACK FormProc(HWND, UINT, WPARAM, LPARAM);
    static LRESULT CALLBACK PageProc(HWND, UINT, WPARAM, LPARAM);
    static LRESULT CALLBACK IntegerEditProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT HandleNotify(const NMHDR& header);
    void PaintTreeNode(const NMTVCUSTOMDRAW& draw) const;
    static LRESULT CALLBACK GroupBoxProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
    void HandleCommand(HWND control, int code);

    void CreateForm(const std::string& caption, int width, int height);
    void AddTreeNodes();
    void SelectInitialPage();
    int NodePosition(HTREEITEM node) const;
    HTREEITEM NodeAt(int position) const;
    bool IsGroup(HTREEITEM node) const;
    void BuildPage(const std::string& PageName);
    void ClearControls();
    void PlaceControls(const TControl* container, const TBox& area);
    int ContentWidth(const TControl* container) const;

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
    // The row (for an item in a row) or the group box that holds the item's
    // control, with the caption label made in it; none: the page.
    TControl* CreateCaptionFrame(TSettingsItem& item, const TPagePlace& place);
    TControl& AddControl(TSettingsItem* item, TControl* container, const wchar_t* windowClass, const std::wstring& text,
                         DWORD style, DWORD exStyle = 0);
    TControl* ControlOf(HWND window) const;
    TControl* ControlOfItem(const TSettingsItem* item) const;
    void SetHint(HWND control, const std::string& hint);
    int TextWidth(const std::wstring& text) const;

    void EditChange(TControl& control);
    void SetEditText(TControl& control, const std::wstring& text, int maxLen);

    TSettingsPage FPage;
    // The system's density, fixed when the form is built.
    TDialogScale FScale;
    std::vector<std::unique_ptr<TControl>> ControlList;
    HFONT FFont = nullptr;
    HFONT FBoldFont = nullptr;  // the tree's group headings
    HWND FToolTip = nullptr;
    int FCharHeight = 13;  // the dialog font's line height in pixels
    int FFontPixels = 11;  // its character height (the em), as the font was asked for
    int Px(int v) const { return FScale.Px(v); }
    TDockMargins Margins(const TDialogMargins& design) const;
    bool FRebuilding = false;
    bool FDone = false;
    int FResult = 2;
};

}  // namespace win32dialog
