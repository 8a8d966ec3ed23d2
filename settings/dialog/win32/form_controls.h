#pragma once
// What the form keeps of each control of the current page (shared by the
// form's two source files).
#include <windows.h>

#include <string>

#include "settings/dialog/win32/dock_rects.h"
#include "settings/dialog/win32/form_settings.h"

namespace win32dialog {

struct TFormSettings::TControl {
    enum class TKind { GroupBox, Row, Label, CheckBox, ComboBox, Edit };
    TKind Kind = TKind::Label;
    HWND Wnd = nullptr;  // none for a row: it only places what it holds
    TSettingsItem* Item = nullptr;
    TControl* Container = nullptr;  // none: the page itself
    TDockSide Side = TDockSide::Top;
    TDockMargins Margins;
    int Width = 0;
    int Height = 0;
    // Integer edits: the last text that was a whole number, and whether the
    // user changed the text since the page was filled.
    std::wstring LastGood;
    bool Edited = false;
};

}  // namespace win32dialog
