// The builders of the page's controls, their layout, and the handlers that
// keep the items' temporary values. Handlers listen only to what the user
// does: while the program fills a page (FRebuilding) nothing is stored.
#include "settings/dialog/win32/form_controls.h"

#include <algorithm>
#include <cwchar>

#include "common/wide_text.h"
#include "settings/dialog/integer_rules.h"
#include "settings/dialog/win32/measured_text.h"

namespace win32dialog {
namespace {

using TControl = TFormSettings::TControl;
using TKind = TControl::TKind;

// The group box's frame and caption around what it holds: 24 pixels in all.
constexpr TDialogMargins GroupBoxInsets{6, 18, 6, 6};
// The limit an edit gets when its item sets none.
constexpr int NoLengthLimit = 32767;
constexpr int CheckBoxGlyph = 20;       // the box and the gap before the caption
constexpr int DefaultEditWidth = 121;   // an edit in a row without a width of its own
constexpr int ComboDropHeight = 160;    // the open list of a combo box
constexpr int CaptionIndent = 6;        // the frame's stretch left of a group box's caption
constexpr int CaptionGap = 3;           // free on each side of the caption, where the frame stops

// Buttons and group boxes read '&' as a shortcut mark; captions are shown as written.
std::wstring LiteralCaption(const std::string& caption) {
    // Each '&' is doubled, so "A&B" becomes "A&&B" and is shown as "A&B".
    std::wstring out;
    for (wchar_t c : WideFromUtf8(caption)) {
        out += c;
        if (c == L'&') out += L'&';
    }
    return out;
}

std::wstring WindowText(HWND w) {
    // One more character for the terminator. The string is then cut to the count GetWindowTextW
    // reports.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(w)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(w, text.data(), static_cast<int>(text.size()))));
    return text;
}

TBox Inside(const TBox& box, const TDockMargins& insets) {
    // Width and height stop at 0 when the insets are larger than the box.
    return {box.Left + insets.Left, box.Top + insets.Top, std::max(0, box.Width - insets.Left - insets.Right),
            std::max(0, box.Height - insets.Top - insets.Bottom)};
}

}  // namespace

TDockMargins TFormSettings::Margins(const TDialogMargins& design) const {
    // Design margins are scaled by FScale, then reshaped into docking margins.
    const TDialogMargins m = FScale.Margins(design);
    return {m.Left, m.Top, m.Right, m.Bottom};
}

int TFormSettings::TextWidth(const std::wstring& text) const {
    int width = 0;
    // Measures with the dialog font selected into a screen DC, and restores the old object before
    // release. If no DC is available, the width is 0.
    if (HDC dc = GetDC(nullptr)) {
        HGDIOBJ old = SelectObject(dc, FFont);
        width = DrawnTextWidth(dc, text);
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
    }
    return width;
}

TFormSettings::TControl& TFormSettings::AddControl(TSettingsItem* item, TControl* container,
                                                   const wchar_t* windowClass, const std::wstring& text, DWORD style,
                                                   DWORD exStyle) {
    // Each control lives on the heap, owned by ControlList, so the returned reference stays valid
    // as the list grows.
    auto owned = std::make_unique<TControl>();
    TControl& control = *owned;
    control.Item = item;
    control.Container = container;
    // Without a window class no window is made: rows exist only as layout entries.
    if (windowClass) {
        // Every window is a child of MainPanel, whatever control holds it; Container only steers
        // layout. The zero size lasts until PlaceControls moves the window.
        control.Wnd = CreateWindowExW(exStyle, windowClass, text.c_str(), WS_CHILD | WS_CLIPSIBLINGS | style, 0, 0, 0,
                                      0, MainPanel, nullptr, GetModuleHandleW(nullptr), nullptr);
        SendMessageW(control.Wnd, WM_SETFONT, reinterpret_cast<WPARAM>(FFont), FALSE);
    }
    ControlList.push_back(std::move(owned));
    // This link is what makes TSettingsPage treat the item as shown.
    if (item) item->FormSettingItems = control.Wnd;
    return control;
}

void TFormSettings::SetHint(HWND control, const std::string& hint) {
    // No tool is added without a hint or without a tooltip window.
    if (hint.empty() || !FToolTip) return;
    std::wstring text = WideFromUtf8(hint);
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    // TTF_IDISHWND makes uId the control's window handle, and TTF_SUBCLASS lets the tooltip watch
    // that window's mouse messages.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = MainPanel;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = text.data();
    SendMessageW(FToolTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

std::string TFormSettings::HintOf(HWND control) const {
    if (!FToolTip || !control) return {};
    // Reads into a fixed buffer of 1024 characters, then cuts it at the first null.
    std::wstring text(1024, L'\0');
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = MainPanel;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = text.data();
    SendMessageW(FToolTip, TTM_GETTEXTW, text.size(), reinterpret_cast<LPARAM>(&tool));
    text.resize(std::wcslen(text.c_str()));
    return Utf8FromWide(text);
}

void TFormSettings::BuildPage(const std::string& PageName) {
    // The panel stays hidden while controls are destroyed and rebuilt at zero size. FRebuilding
    // makes HandleCommand ignore the notifications that filling sends.
    ShowWindow(MainPanel, SW_HIDE);
    FRebuilding = true;
    // Build needs the previous controls gone, so clearing comes first.
    ClearControls();
    FPage.Build(PageName);
    FRebuilding = false;
    ShowWindow(MainPanel, SW_SHOW);
}

void TFormSettings::ClearControls() {
    // Item links are cleared before the windows go, so no item points at a destroyed window.
    FPage.ForgetControls();
    // In reverse order: each control goes before the one that holds it.
    while (!ControlList.empty()) {
        // The control's tooltip tool is removed before its window is destroyed.
        if (HWND w = ControlList.back()->Wnd) {
            TTTOOLINFOW tool{};
            tool.cbSize = sizeof tool;
            tool.hwnd = MainPanel;
            tool.uId = reinterpret_cast<UINT_PTR>(w);
            if (FToolTip) SendMessageW(FToolTip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
            DestroyWindow(w);
        }
        ControlList.pop_back();
    }
}

HWND TFormSettings::FindItemControl(const std::string& Name) const {
    const TSettingsItem* item = FPage.ShownItem(Name);
    // FormSettingItems holds the window handle stored by AddControl.
    return item ? static_cast<HWND>(item->FormSettingItems) : nullptr;
}

TFormSettings::TControl* TFormSettings::ControlOfItem(const TSettingsItem* item) const {
    return item ? ControlOf(static_cast<HWND>(item->FormSettingItems)) : nullptr;
}

TFormSettings::TControl* TFormSettings::ControlOf(HWND window) const {
    // A null window never matches, so windowless rows are never found this way.
    for (const auto& c : ControlList)
        if (c->Wnd == window && window != nullptr) return c.get();
    return nullptr;
}

std::vector<HWND> TFormSettings::PageWindows() const {
    std::vector<HWND> out;
    for (const auto& c : ControlList)
        if (c->Wnd) out.push_back(c->Wnd);
    return out;
}

void TFormSettings::CreateGroupBox(TSettingsItem& item) {
    // Group boxes always stand directly on the page.
    TControl& box = AddControl(&item, nullptr, L"BUTTON", LiteralCaption(item.Caption), WS_VISIBLE | BS_GROUPBOX);
    box.Kind = TKind::GroupBox;
    // These margins keep space outside the box; GroupBoxInsets keeps the space inside it.
    box.Margins = Margins(dialog_design::GroupBoxMargins);
    // The form pointer goes along as subclass data, and GroupBoxProc reads the form back from it.
    SetWindowSubclass(box.Wnd, &TFormSettings::GroupBoxProc, 1, reinterpret_cast<DWORD_PTR>(this));
}

// Group boxes paint their frame and caption themselves, the frame stopping
// CaptionGap pixels before and after the caption as drawn (the control's own
// painting measured it shorter under some fonts: the frame touched the last
// letter, and the longest caption lost its end).
LRESULT CALLBACK TFormSettings::GroupBoxProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                            DWORD_PTR data) {
    // The subclass is removed on the last message; that message is still forwarded below, since it
    // is not WM_PAINT.
    if (msg == WM_NCDESTROY) RemoveWindowSubclass(h, &TFormSettings::GroupBoxProc, 1);
    const auto* form = reinterpret_cast<const TFormSettings*>(data);
    const TControl* box = form->ControlOf(h);
    // Only painting is taken over, and only for boxes the form knows with an item.
    if (msg != WM_PAINT || !box || !box->Item) return DefSubclassProc(h, msg, wParam, lParam);
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(h, &paint);
    RECT client{};
    GetClientRect(h, &client);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(h, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    RECT frame = client;
    // The frame starts half a text line down, so the caption sits across its top edge.
    frame.top += metrics.tmHeight / 2;
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    // As written: the window text doubles '&' so that it is no shortcut mark.
    const std::wstring caption = WideFromUtf8(box->Item->Caption);
    if (!caption.empty()) {
        const int width = DrawnTextWidth(dc, caption);
        const int indent = form->Px(CaptionIndent), captionGap = form->Px(CaptionGap);
        // Example: indent 6, caption 50 wide and gap 3 cover client.left + 6 to + 62; the text
        // starts at + 9.
        RECT gap{client.left + indent, client.top, client.left + indent + width + 2 * captionGap,
                 client.top + metrics.tmHeight};
        // The button-face fill erases the frame line behind the caption.
        FillRect(dc, &gap, GetSysColorBrush(COLOR_BTNFACE));
        // Gray when SetEnabled has disabled the box.
        SetTextColor(dc, GetSysColor(IsWindowEnabled(h) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        SetBkMode(dc, TRANSPARENT);
        TextOutW(dc, gap.left + captionGap, client.top, caption.c_str(), static_cast<int>(caption.size()));
    }
    SelectObject(dc, old);
    EndPaint(h, &paint);
    return 0;
}

void TFormSettings::CreateCheckBox(TSettingsItem& item, const TPagePlace& place) {
    // RowOf names an item built in a row, and its control's container is that row.
    const TControl* edit = ControlOfItem(place.RowOf);
    const bool inRow = edit != nullptr;
    // In a row the check box joins the row; otherwise it goes into its group box, or onto the page
    // when that is null.
    TControl* container = inRow ? edit->Container : ControlOfItem(place.GroupBox);
    TControl& box = AddControl(&item, container, L"BUTTON", LiteralCaption(item.Caption),
                               WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX);
    box.Kind = TKind::CheckBox;
    box.Margins = Margins(dialog_design::ControlMargins);
    // Docked left inside the row, against the edit docked right, with the client-docked caption
    // filling between them.
    box.Side = inRow ? TDockSide::Left : TDockSide::Top;
    // At least 17 scaled pixels, or the font height plus 4 when that is taller.
    box.Height = std::max(Px(17), FCharHeight + Px(4));
    // The given width, unless the caption needs more.
    box.Width = std::max(Px(item.Width), TextWidth(WideFromUtf8(item.Caption)) + Px(CheckBoxGlyph));
    SetHint(box.Wnd, item.Hint);
}

TFormSettings::TControl* TFormSettings::CreateCaptionFrame(TSettingsItem& item, const TPagePlace& place) {
    // Null when the item has no group box, which means the page.
    TControl* box = ControlOfItem(place.GroupBox);
    TControl* row = nullptr;
    if (place.InRow) {
        // The row is a windowless control inside the group box or on the page.
        row = &AddControl(nullptr, box, nullptr, L"", 0);
        row->Kind = TKind::Row;
        row->Margins = Margins(dialog_design::ControlMargins);
    }
    if (!item.Caption.empty()) {
        TControl& label = AddControl(nullptr, row ? row : box, L"STATIC", WideFromUtf8(item.Caption),
                                     WS_VISIBLE | SS_LEFT | SS_NOPREFIX | (row ? SS_CENTERIMAGE : 0));
        label.Kind = TKind::Label;
        label.Margins = Margins(dialog_design::ControlMargins);
        // In a row the caption fills the space left of the control; elsewhere it is a top entry
        // above the control.
        label.Side = row ? TDockSide::Client : TDockSide::Top;
        label.Height = FCharHeight + Px(2);
        label.Width = TextWidth(WideFromUtf8(item.Caption));
    }
    // The container the control itself must go into.
    return row ? row : box;
}

void TFormSettings::CreateComboBox(TSettingsItem& item, const TPagePlace& place,
                                   const std::vector<std::string>& entries) {
    const bool inRow = place.InRow;
    TControl* container = CreateCaptionFrame(item, place);
    TControl& combo =
        AddControl(&item, container, WC_COMBOBOXW, L"", WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST);
    combo.Kind = TKind::ComboBox;
    int widest = 0;
    for (const std::string& line : entries) {
        const std::wstring entry = WideFromUtf8(line);
        SendMessageW(combo.Wnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
        widest = std::max(widest, TextWidth(entry));
    }
    combo.Margins = Margins(dialog_design::ControlMargins);
    combo.Side = inRow ? TDockSide::Right : TDockSide::Top;
    // With -1, CB_GETITEMHEIGHT gives the height of the selection field.
    combo.Height = static_cast<int>(SendMessageW(combo.Wnd, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0)) + Px(6);
    // A Width of -1 means: fit the widest entry, plus the scroll bar width and 12 scaled pixels.
    combo.Width = item.Width != -1 ? Px(item.Width) : widest + GetSystemMetrics(SM_CXVSCROLL) + Px(12);
    SetHint(combo.Wnd, item.Hint);
}

void TFormSettings::CreateEdit(TSettingsItem& item, const TPagePlace& place, bool integer, int maxLen, bool password) {
    const bool inRow = place.InRow;
    TControl* container = CreateCaptionFrame(item, place);
    TControl& edit = AddControl(&item, container, WC_EDITW, L"",
                                WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL | (password ? ES_PASSWORD : 0),
                                WS_EX_CLIENTEDGE);
    edit.Kind = TKind::Edit;
    edit.Margins = Margins(dialog_design::ControlMargins);
    edit.Side = inRow ? TDockSide::Right : TDockSide::Top;
    edit.Height = FCharHeight + Px(8);
    edit.Width = Px(item.Width != -1 ? item.Width : DefaultEditWidth);
    // ShowText may raise this limit later to show a longer stored text.
    SendMessageW(edit.Wnd, EM_SETLIMITTEXT, maxLen > 0 ? maxLen : NoLengthLimit, 0);
    if (integer)
        SetWindowSubclass(edit.Wnd, &TFormSettings::IntegerEditProc, 1, reinterpret_cast<DWORD_PTR>(this));
    SetHint(edit.Wnd, item.Hint);
}

// Recurses up the container chain from the page's client width. Each container's margins are taken
// off, and group boxes also take off their insets. Example at unit scale: page 400, box margins 6
// and 6, insets 6 and 6 leave 376.
int TFormSettings::ContentWidth(const TControl* container) const {
    RECT page{};
    GetClientRect(MainPanel, &page);
    if (container == nullptr) return page.right;
    const int outer = ContentWidth(container->Container) - container->Margins.Left - container->Margins.Right;
    return container->Kind == TKind::GroupBox ? outer - Px(GroupBoxInsets.Left) - Px(GroupBoxInsets.Right) : outer;
}

void TFormSettings::LayOutPage() {
    // Rows: tall enough for the font and their control; a caption wider than
    // the room left of the controls wraps, and the row grows for it.
    for (const auto& row : ControlList) {
        if (row->Kind != TKind::Row) continue;
        // room starts as the row's inner width.
        int room = ContentWidth(row.get());
        int tallest = 0;
        TControl* label = nullptr;
        for (const auto& c : ControlList) {
            if (c->Container != row.get()) continue;
            if (c->Kind == TKind::Label) {
                label = c.get();
                continue;
            }
            // Every control in the row except the caption takes its width and margins from the
            // room.
            room -= c->Width + c->Margins.Left + c->Margins.Right;
            tallest = std::max(tallest, c->Height + c->Margins.Top + c->Margins.Bottom);
        }
        const TDockMargins margins = Margins(dialog_design::ControlMargins);
        // The least height comes from the margins, the row padding and the font; a taller control
        // raises it.
        row->Height = std::max(margins.Top + margins.Bottom + Px(dialog_design::RowPadding) + FFontPixels, tallest);
        if (!label) continue;
        room -= label->Margins.Left + label->Margins.Right;
        // A caption that fits, or a row with no room at all, stays on one line.
        if (room <= 0 || label->Width <= room) continue;
        RECT need{0, 0, room, 0};
        const std::wstring text = WindowText(label->Wnd);
        if (HDC dc = GetDC(nullptr)) {
            HGDIOBJ old = SelectObject(dc, FFont);
            // With DT_CALCRECT nothing is drawn; need.bottom gets the height of the text wrapped
            // to the room's width.
            DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &need, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
            SelectObject(dc, old);
            ReleaseDC(nullptr, dc);
        }
        // SS_CENTERIMAGE keeps a static to one line, so it is dropped for a wrapped caption.
        SetWindowLongPtrW(label->Wnd, GWL_STYLE, GetWindowLongPtrW(label->Wnd, GWL_STYLE) & ~SS_CENTERIMAGE);
        row->Height = std::max<int>(row->Height, need.bottom + label->Margins.Top + label->Margins.Bottom);
    }
    // Group boxes fit what they hold.
    for (const auto& box : ControlList) {
        // Rows are sized in the loop above first, because a box's height includes the heights of
        // its rows.
        if (box->Kind != TKind::GroupBox) continue;
        std::vector<TDockEntry> inner;
        for (const auto& c : ControlList)
            if (c->Container == box.get()) inner.push_back({c->Side, c->Margins, c->Width, c->Height});
        // Only the height is set here; the width comes from docking.
        box->Height = Px(GroupBoxInsets.Top) + Px(GroupBoxInsets.Bottom) + DockContentHeight(inner);
    }
    RECT page{};
    GetClientRect(MainPanel, &page);
    // Placement starts at the page and recurses into group boxes and rows.
    PlaceControls(nullptr, {0, 0, page.right, page.bottom});
    // Group boxes lie below what they hold.
    for (const auto& c : ControlList)
        if (c->Kind == TKind::GroupBox)
            SetWindowPos(c->Wnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TFormSettings::ShowChecked(TSettingsItem& item, bool checked) {
    SendMessageW(static_cast<HWND>(item.FormSettingItems), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TFormSettings::ShowChoice(TSettingsItem& item, int index) {
    SendMessageW(static_cast<HWND>(item.FormSettingItems), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void TFormSettings::ShowText(TSettingsItem& item, const std::string& text, int maxLen) {
    if (TControl* edit = ControlOfItem(&item)) {
        SetEditText(*edit, WideFromUtf8(text), maxLen);
        // A value set by the program does not count as typed, so leaving the edit does not apply
        // the exit rules.
        edit->Edited = false;
    }
}

void TFormSettings::PlaceControls(const TControl* container, const TBox& area) {
    std::vector<TControl*> inside;
    std::vector<TDockEntry> entries;
    for (const auto& c : ControlList) {
        if (c->Container != container) continue;
        inside.push_back(c.get());
        entries.push_back({c->Side, c->Margins, c->Width, c->Height});
    }
    const std::vector<TBox> boxes = DockBoxes(area, entries);
    for (std::size_t i = 0; i < inside.size(); ++i) {
        TControl& c = *inside[i];
        const TBox& b = boxes[i];
        if (c.Wnd) {
            // A combo box's window height also sets the size of its open list.
            const int height = c.Kind == TKind::ComboBox ? b.Height + Px(ComboDropHeight) : b.Height;
            MoveWindow(c.Wnd, b.Left, b.Top, b.Width, height, FALSE);
        }
        // A group box's contents are placed inside its insets; a row's contents take the row's
        // whole box.
        if (c.Kind == TKind::GroupBox) PlaceControls(&c, Inside(b, Margins(GroupBoxInsets)));
        if (c.Kind == TKind::Row) PlaceControls(&c, b);
    }
}

void TFormSettings::SetEnabled(TSettingsItem& item, bool Enabled) {
    TControl* control = ControlOfItem(&item);
    if (!control) return;
    EnableWindow(control->Wnd, Enabled);
    if (control->Kind != TKind::GroupBox) return;
    for (const auto& inner : ControlList) {
        // Controls in the box's rows are reached too, captions included, one row level deep.
        const bool direct = inner->Container == control;
        const bool inRow = inner->Container && inner->Container->Kind == TKind::Row &&
                           inner->Container->Container == control;
        if ((direct || inRow) && inner->Wnd) EnableWindow(inner->Wnd, Enabled);
    }
}

void TFormSettings::HandleCommand(HWND window, int code) {
    // Notifications caused by the program's own filling are ignored.
    if (FRebuilding) return;
    TControl* control = ControlOf(window);
    if (!control || !control->Item) return;
    switch (control->Kind) {
        case TKind::CheckBox:
            if (code == BN_CLICKED)
                FPage.CheckBoxClicked(*control->Item, SendMessageW(window, BM_GETCHECK, 0, 0) == BST_CHECKED);
            break;
        case TKind::ComboBox:
            // Only the user's choice: a stored index outside the list stays as it is.
            if (code == CBN_SELCHANGE)
                FPage.ChoiceMade(*control->Item, static_cast<int>(SendMessageW(window, CB_GETCURSEL, 0, 0)));
            break;
        case TKind::Edit:
            // EN_CHANGE is handled for string and integer edits alike; IntegerEditLeft does
            // nothing for string edits.
            if (code == EN_CHANGE) EditChange(*control);
            // Only a value the user has typed is corrected; one loaded from the file stays as it is.
            if (code == EN_KILLFOCUS && control->Edited)
                FPage.IntegerEditLeft(*control->Item, Utf8FromWide(WindowText(window)));
            break;
        default: break;
    }
}

void TFormSettings::SetEditText(TControl& control, const std::wstring& text, int maxLen) {
    // The edit shows the whole stored text even when it is longer than the
    // limit (it can then only get shorter).
    const int limit = maxLen > 0 ? maxLen : NoLengthLimit;
    // Example: maxLen 5 and a stored text of 8 characters set the limit to 8.
    SendMessageW(control.Wnd, EM_SETLIMITTEXT, std::max<int>(limit, static_cast<int>(text.size())), 0);
    const bool rebuilding = FRebuilding;
    // Keeps its own EN_CHANGE from counting as a user edit. The previous flag is restored, so
    // during BuildPage it stays true.
    FRebuilding = true;
    SetWindowTextW(control.Wnd, text.c_str());
    FRebuilding = rebuilding;
    // LastGood becomes the text now shown, the one a refused change returns to.
    control.LastGood = text;
}

void TFormSettings::EditChange(TControl& control) {
    const std::wstring text = WindowText(control.Wnd);
    if (!FPage.TextEdited(*control.Item, Utf8FromWide(text))) {
        // Refused as a whole (pasted, or set from outside): back to what it held.
        SetEditText(control, control.LastGood, ItemMaxLen(*control.Item));
        // The caret goes to the end of the restored text.
        SendMessageW(control.Wnd, EM_SETSEL, control.LastGood.size(), control.LastGood.size());
        return;
    }
    control.LastGood = text;
    // Marks the value as typed, so leaving the edit applies the exit rules.
    control.Edited = true;
}

// The key filter of integer edits: digits, and a minus sign only first and once.
LRESULT CALLBACK TFormSettings::IntegerEditProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                                DWORD_PTR data) {
    if (msg == WM_CHAR) {
        const auto ch = static_cast<char32_t>(wParam);
        // Control characters pass, so editing keys still work.
        const bool control = ch < 0x20 || ch == 0x7f;  // Backspace, Tab, Enter, Escape, Ctrl+letter
        if (!control && !IntegerEditAcceptsChar(ch)) return 0;
        // A minus the filter accepts is still checked against the current text and the selection
        // it would replace.
        if (ch == U'-') {
            DWORD start = 0, end = 0;
            // EM_GETSEL gives the selection's start and end.
            SendMessageW(h, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
            if (!IntegerEditAcceptsMinus(Utf8FromWide(WindowText(h)), static_cast<int>(start),
                                         static_cast<int>(end - start)))
                return 0;
        }
    } else if (msg == WM_NCDESTROY) {
        RemoveWindowSubclass(h, &TFormSettings::IntegerEditProc, 1);
    }
    (void)data;
    // Allowed characters and every other message go to the edit's own handling.
    return DefSubclassProc(h, msg, wParam, lParam);
}

}  // namespace win32dialog
