// The form, its tree of groups and pages, the buttons and the modal loop.
#include "settings/dialog/win32/form_settings.h"

#include <algorithm>

#include "common/wide_text.h"
#include "settings/dialog/settings_outline.h"
#include "settings/dialog/win32/form_controls.h"

namespace win32dialog {
namespace {

constexpr int FontPoints = 8;  // 11 pixels on a 96 dpi screen, the size the pages are laid out for
constexpr int DialogStretch = 95;  // per cent of the font's usual width
constexpr int IdOK = 1001;      // not IDOK: Enter in an edit must not end the dialog
constexpr int IdCancel = 1002;
constexpr UINT WM_SELECTPAGE = WM_APP + 1;  // lParam: the page node the keyboard steps to

constexpr const wchar_t* FormClass = L"Vornika.FormSettings";
constexpr const wchar_t* PageClass = L"Vornika.SettingsPage";

// The system's dots per inch: the program is DPI aware for the system, so
// this is the density of the whole session (96 for a program that is not).
int SystemDpi() {
    int dpi = 96;
    if (HDC screen = GetDC(nullptr)) {
        dpi = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(nullptr, screen);
    }
    return dpi > 0 ? dpi : 96;
}

}  // namespace

TFormSettings::TFormSettings(TSettings& settings, const std::string& caption, int width, int height,
                             std::vector<std::string> PasswordItems)
    : Settings(&settings), FPage(settings, *this, std::move(PasswordItems)), FScale(TDialogScale::ForDpi(SystemDpi())) {
    CreateForm(caption, width, height);
    AddTreeNodes();
    for (HTREEITEM g = TreeView_GetRoot(TreeView); g; g = TreeView_GetNextSibling(TreeView, g))
        TreeView_Expand(TreeView, g, TVE_EXPAND);
    SelectInitialPage();
}

TFormSettings::~TFormSettings() {
    FRebuilding = true;
    ClearControls();
    if (Window) DestroyWindow(Window);
    if (FFont) DeleteObject(FFont);
    if (FBoldFont) DeleteObject(FBoldFont);
}

void TFormSettings::CreateForm(const std::string& caption, int width, int height) {
    static const bool registered = [] {
        INITCOMMONCONTROLSEX icc{sizeof icc, ICC_TREEVIEW_CLASSES | ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
        InitCommonControlsEx(&icc);
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpfnWndProc = &TFormSettings::FormProc;
        wc.lpszClassName = FormClass;
        RegisterClassExW(&wc);
        wc.lpfnWndProc = &TFormSettings::PageProc;
        wc.lpszClassName = PageClass;
        RegisterClassExW(&wc);
        return true;
    }();
    (void)registered;

    // Tahoma at 95 % of its width, as the Qt dialog stretches its font: the
    // longest captions of the catalogue then fit the page and the tree. Its
    // points at the system's density, as the system sizes its own fonts.
    const int fontPixels = MulDiv(FontPoints, SystemDpi(), 72);
    const auto makeFont = [fontPixels](int averageWidth) {
        return CreateFontW(-fontPixels, averageWidth, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                           L"Tahoma");
    };
    FFont = makeFont(0);
    FFontPixels = fontPixels;
    if (HDC dc = GetDC(nullptr)) {
        HGDIOBJ old = SelectObject(dc, FFont);
        TEXTMETRICW tm{};
        if (GetTextMetricsW(dc, &tm) && tm.tmAveCharWidth > 0) {
            SelectObject(dc, old);
            DeleteObject(FFont);
            FFont = makeFont(std::max<int>(1, (tm.tmAveCharWidth * DialogStretch + 50) / 100));
            SelectObject(dc, FFont);
            if (GetTextMetricsW(dc, &tm)) FCharHeight = tm.tmHeight;
        }
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
    }
    LOGFONTW bold{};
    GetObjectW(FFont, sizeof bold, &bold);
    bold.lfWeight = FW_BOLD;
    bold.lfWidth = 0;  // the regular face's average width would squeeze the bold one
    FBoldFont = CreateFontIndirectW(&bold);

    // A small tool window of fixed size, centred on the work area.
    const TDialogFrame layout = FScale.Frame(width, height);
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    const DWORD exStyle = WS_EX_TOOLWINDOW | WS_EX_CONTROLPARENT | WS_EX_DLGMODALFRAME;
    RECT frame{0, 0, layout.Client.Width, layout.Client.Height};
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    const int outerW = frame.right - frame.left, outerH = frame.bottom - frame.top;
    RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const int x = work.left + (work.right - work.left - outerW) / 2;
    const int y = work.top + (work.bottom - work.top - outerH) / 2;
    Window = CreateWindowExW(exStyle, FormClass, WideFromUtf8(caption).c_str(), style, x, y, outerW, outerH, nullptr,
                             nullptr, GetModuleHandleW(nullptr), this);

    HINSTANCE instance = GetModuleHandleW(nullptr);
    const auto child = [&](DWORD childExStyle, const wchar_t* windowClass, const wchar_t* text, DWORD childStyle,
                           const TDialogBox& at, HMENU id, void* param) {
        return CreateWindowExW(childExStyle, windowClass, text, WS_CHILD | WS_VISIBLE | childStyle, at.Left, at.Top,
                               at.Width, at.Height, Window, id, instance, param);
    };
    const auto onBar = [&layout](TDialogBox button) {
        button.Top += layout.Bar.Top;
        return button;
    };
    Panel = child(0, L"STATIC", L"", SS_ETCHEDFRAME, layout.Bar, nullptr, nullptr);
    // The page paints the background under its group boxes, which draw only
    // their frame and caption: it does not clip its children.
    MainPanel = child(WS_EX_CONTROLPARENT, PageClass, L"", 0, layout.Page, nullptr, this);
    // A thin border leaves the longest page name room at the right.
    TreeView = child(0, WC_TREEVIEWW, L"", WS_TABSTOP | WS_BORDER | TVS_SHOWSELALWAYS | TVS_FULLROWSELECT, layout.Tree,
                     nullptr, nullptr);
    BtnCancel = child(0, L"BUTTON", L"Отмена", WS_TABSTOP | BS_PUSHBUTTON, onBar(layout.Cancel),
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(IdCancel)), nullptr);
    BtnOK = child(0, L"BUTTON", L"OK", WS_TABSTOP | BS_PUSHBUTTON, onBar(layout.OK),
                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(IdOK)), nullptr);
    // The buttons sit on the bar, above it in the z-order.
    SetWindowPos(Panel, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    for (HWND w : {TreeView, BtnOK, BtnCancel}) SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(FFont), FALSE);
    TreeView_SetIndent(TreeView, Px(dialog_design::TreeIndent));

    FToolTip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, Window, nullptr, instance,
                               nullptr);
    SendMessageW(FToolTip, TTM_SETMAXTIPWIDTH, 0, Px(400));
}

LRESULT CALLBACK TFormSettings::FormProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    auto* self = reinterpret_cast<TFormSettings*>(GetWindowLongPtrW(h, GWLP_USERDATA));
    if (self && self->Window == h) return self->HandleMessage(msg, wParam, lParam);
    return DefWindowProcW(h, msg, wParam, lParam);
}

// The page area hands its controls' notifications to the form.
LRESULT CALLBACK TFormSettings::PageProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    auto* self = reinterpret_cast<TFormSettings*>(GetWindowLongPtrW(h, GWLP_USERDATA));
    if (self && (msg == WM_COMMAND || msg == WM_NOTIFY)) return self->HandleMessage(msg, wParam, lParam);
    return DefWindowProcW(h, msg, wParam, lParam);
}

LRESULT TFormSettings::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            const int code = HIWORD(wParam);
            if (id == IdOK && code == BN_CLICKED) {
                EndModal(1);
            } else if ((id == IdCancel && code == BN_CLICKED) || id == IDCANCEL) {
                EndModal(2);  // the button, or Escape through the dialog keys
            } else if (lParam != 0) {
                HandleCommand(reinterpret_cast<HWND>(lParam), code);
            }
            return 0;
        }
        case WM_NOTIFY: return HandleNotify(*reinterpret_cast<const NMHDR*>(lParam));
        case WM_SELECTPAGE: TreeView_SelectItem(TreeView, reinterpret_cast<HTREEITEM>(lParam)); return 0;
        case WM_CLOSE: EndModal(2); return 0;
        default: return DefWindowProcW(Window, msg, wParam, lParam);
    }
}

LRESULT TFormSettings::HandleNotify(const NMHDR& header) {
    if (header.hwndFrom != TreeView) return 0;
    if (header.code == NM_CUSTOMDRAW) {
        const auto& draw = reinterpret_cast<const NMTVCUSTOMDRAW&>(header);
        if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
        if (draw.nmcd.dwDrawStage != CDDS_ITEMPREPAINT) return CDRF_DODEFAULT;
        PaintTreeNode(draw);
        return CDRF_SKIPDEFAULT;
    }
    const auto& change = reinterpret_cast<const NMTREEVIEWW&>(header);
    if (header.code == TVN_SELCHANGINGW) {
        HTREEITEM target = change.itemNew.hItem;
        if (target == nullptr || !IsGroup(target)) return FALSE;
        // Groups are headings: never the chosen page. The keyboard steps over
        // them to the nearest page in its direction; a click changes nothing.
        if (change.action == TVC_BYKEYBOARD) {
            const bool upwards = NodePosition(target) < NodePosition(change.itemOld.hItem);
            for (int p = NodePosition(target) + (upwards ? -1 : 1); HTREEITEM n = NodeAt(p); p += upwards ? -1 : 1) {
                if (!IsGroup(n)) {
                    PostMessageW(Window, WM_SELECTPAGE, 0, reinterpret_cast<LPARAM>(n));
                    break;
                }
            }
        }
        return TRUE;
    }
    if (header.code == TVN_SELCHANGEDW) {
        HTREEITEM node = change.itemNew.hItem;
        if (node == nullptr || IsGroup(node)) return 0;
        Settings->TreeViewItemLastSelected = NodePosition(node);
        BuildPage(NodeText(node));
    }
    return 0;
}

// The tree paints its nodes itself: the control clips each name to the width
// GetTextExtentPoint32W gives, and a font that draws wider than that lost the
// name's last letter.
void TFormSettings::PaintTreeNode(const NMTVCUSTOMDRAW& draw) const {
    const auto node = reinterpret_cast<HTREEITEM>(draw.nmcd.dwItemSpec);
    HDC dc = draw.nmcd.hdc;
    RECT row{}, label{};
    if (!TreeView_GetItemRect(TreeView, node, &row, FALSE) || !TreeView_GetItemRect(TreeView, node, &label, TRUE))
        return;
    RECT client{};
    GetClientRect(TreeView, &client);
    row.left = client.left;
    row.right = client.right;
    // The chosen page stays marked when focus moves into the page.
    const bool selected = (TreeView_GetItemState(TreeView, node, TVIS_SELECTED) & TVIS_SELECTED) != 0;
    FillRect(dc, &row, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    const std::wstring text = WideFromUtf8(NodeText(node));
    HGDIOBJ old = SelectObject(dc, IsGroup(node) ? FBoldFont : FFont);
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SetBkMode(dc, TRANSPARENT);
    TextOutW(dc, label.left + Px(2), row.top + (row.bottom - row.top - metrics.tmHeight) / 2, text.c_str(),
             static_cast<int>(text.size()));
    SelectObject(dc, old);
    if (selected && GetFocus() == TreeView) DrawFocusRect(dc, &row);
}

void TFormSettings::BringToFront() {
    if (IsIconic(Window)) ShowWindow(Window, SW_RESTORE);
    ShowWindow(Window, SW_SHOW);
    SetForegroundWindow(Window);
}

void TFormSettings::EndModal(int Result) {
    if (FDone) return;  // the first way out wins
    FResult = Result;
    FDone = true;
}

int TFormSettings::RunModal() {
    FDone = false;
    FResult = 2;
    ShowWindow(Window, SW_SHOW);
    SetForegroundWindow(Window);
    SetFocus(TreeView);
    MSG msg;
    while (!FDone) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            // The program is quitting: the dialog ends with Cancel and the
            // loop above it still gets its quit message.
            PostQuitMessage(static_cast<int>(msg.wParam));
            return 2;
        }
        if (got < 0) return 2;
        if (IsDialogMessageW(Window, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    ShowWindow(Window, SW_HIDE);
    return FResult;
}

void TFormSettings::AddTreeNodes() {
    HTREEITEM group = nullptr;
    for (const TOutlineNode& node : SettingsOutline(*Settings)) {
        std::wstring text = WideFromUtf8(node.Text);
        TVINSERTSTRUCTW insert{};
        insert.hParent = node.Group ? TVI_ROOT : group;
        insert.hInsertAfter = TVI_LAST;
        insert.item.mask = TVIF_TEXT | TVIF_STATE;
        insert.item.pszText = text.data();
        insert.item.state = node.Group ? TVIS_BOLD : 0;
        insert.item.stateMask = TVIS_BOLD;
        auto* inserted =
            reinterpret_cast<HTREEITEM>(SendMessageW(TreeView, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
        if (node.Group) group = inserted;
    }
}

std::string TFormSettings::NodeText(HTREEITEM node) const {
    wchar_t text[256] = {};
    TVITEMW tv{};
    tv.mask = TVIF_TEXT;
    tv.hItem = node;
    tv.pszText = text;
    tv.cchTextMax = 256;
    if (!node || !SendMessageW(TreeView, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv))) return {};
    return Utf8FromWide(text);
}

bool TFormSettings::IsGroup(HTREEITEM node) const { return node && TreeView_GetParent(TreeView, node) == nullptr; }

HTREEITEM TFormSettings::NodeAt(int position) const {
    if (position < 0) return nullptr;
    int p = 0;
    for (HTREEITEM g = TreeView_GetRoot(TreeView); g; g = TreeView_GetNextSibling(TreeView, g)) {
        if (p++ == position) return g;
        for (HTREEITEM c = TreeView_GetChild(TreeView, g); c; c = TreeView_GetNextSibling(TreeView, c))
            if (p++ == position) return c;
    }
    return nullptr;
}

int TFormSettings::NodePosition(HTREEITEM node) const {
    for (int p = 0;; ++p) {
        HTREEITEM n = NodeAt(p);
        if (n == nullptr) return -1;
        if (n == node) return p;
    }
}

HTREEITEM TFormSettings::FindTreeNode(const std::string& Text) const {
    for (int p = 0;; ++p) {
        HTREEITEM n = NodeAt(p);
        if (n == nullptr || NodeText(n) == Text) return n;
    }
}

void TFormSettings::SelectInitialPage() {
    const int position = InitialPagePosition(SettingsOutline(*Settings), Settings->TreeViewItemLastSelected);
    if (HTREEITEM node = NodeAt(position)) TreeView_SelectItem(TreeView, node);
}

}  // namespace win32dialog
