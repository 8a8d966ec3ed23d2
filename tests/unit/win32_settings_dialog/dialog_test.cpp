// The Win32 settings dialog with the application's catalogue on a real INI
// file: its frame, each page read as a user reads it (captions, choices and
// defaults in order), the integer rules, and what OK and Cancel leave on disk.
// The dialog runs its own modal loop; each test's script runs inside it from
// a timer and drives the controls with the messages a user's input produces.
// The layout tests also run on a desktop of 192 dpi (tests/e2e/win32_shell
// sets it in a Wine prefix of its own and names it in VORNIKA_TEST_DPI): the
// dialog is then laid out twice as large, and must stay as readable.
#include <gtest/gtest.h>

#include "settings/dialog/win32/form_settings.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "app/settings_catalogue.h"
#include "common/screen_scale.h"
#include "common/text.h"
#include "common/version.h"
#include "common/wide_text.h"
#include "settings/dialog/settings_dialog.h"
#include "settings/settings.h"

namespace {

namespace fs = std::filesystem;
using win32dialog::TFormSettings;

// The version macro joins the literal at compile time; every RunDialog passes this caption to
// ShowSettings, and the frame test expects it back as the window's text.
const std::string Caption = "Настройки (ver. " VORNIKA_VERSION ")";

// One tree page and the bold group node above it. The position counts the group nodes too: "Общие"
// is node 0 and "Загрузка" node 4, so "Размер" comes out as 5. The tests compare it with
// TreeViewItemLastSelected and use it to name the saved pictures.
struct PageCase {
    const char* group;
    const char* page;
    int position;  // counted over all tree nodes
};

// Listed in tree order, which the per-page loops and the frame test's parent checks depend on.
const PageCase Pages[] = {
    {"Общие", "Форма", 1},    {"Общие", "Автоматизация", 2},  {"Общие", "Скриншот", 3},
    {"Загрузка", "Размер", 5}, {"Загрузка", "Настройки", 6}, {"Загрузка", "Прокси", 7},
};

// The system DPI the test runs at, as its runner set it; 96 unless named.
int TestDpi() {
    // An unset, non-numeric or non-positive value falls back to 96: "abc" gives atoi 0 and so 96,
    // while "192" gives 192 and makes Px scale by 2.0.
    const char* named = std::getenv("VORNIKA_TEST_DPI");
    return named && std::atoi(named) > 0 ? std::atoi(named) : 96;
}

// A length of the dialog's design at the test's density.
int Px(int v) { return ScaleLength(v, TestDpi() / 96.0); }

// Binary mode keeps "\r\n" as written, which the Cancel test needs when it compares the whole file
// byte for byte.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string TextOf(HWND w) {
    // One extra character for the terminating nul that GetWindowTextW writes.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(w)) + 1, L'\0');
    // Shrinks to the count actually copied, so no trailing nul reaches the comparison with the
    // UTF-8 literals.
    text.resize(static_cast<std::size_t>(GetWindowTextW(w, text.data(), static_cast<int>(text.size()))));
    return Utf8FromWide(text);
}

std::string ClassOf(HWND w) {
    // Class names longer than 63 characters come back cut off; the names compared here are short.
    wchar_t name[64] = {};
    GetClassNameW(w, name, 64);
    return Utf8FromWide(name);
}

// Every window below parent, in z-order.
std::vector<HWND> Descendants(HWND parent) {
    // EnumChildWindows walks grandchildren as well, so controls inside the page panel and inside
    // group boxes are found.
    std::vector<HWND> out;
    // A captureless lambda converts to the callback type; the vector travels through the LPARAM,
    // and returning TRUE keeps the walk going to the end.
    EnumChildWindows(
        parent,
        [](HWND w, LPARAM l) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(l)->push_back(w);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&out));
    return out;
}

// The first window below parent with this caption (and class, when given).
HWND FindByCaption(HWND parent, const std::string& caption, const std::string& className = {}) {
    // The first match in enumeration order wins. Class names are compared without regard to case,
    // so "Button" also matches a class reported in another case.
    for (HWND w : Descendants(parent))
        if (TextOf(w) == caption && (className.empty() || EqualsNoCaseAscii(ClassOf(w), className))) return w;
    return nullptr;
}

// A window's rectangle in the client coordinates of another.
RECT RectIn(HWND w, HWND in) {
    // GetWindowRect gives screen coordinates of the outer edges. Mapping both corners (two POINTs)
    // into in's client area gives, for a window at screen (300, 200) and a client origin at (250,
    // 150), left 50 and top 50.
    RECT r{};
    GetWindowRect(w, &r);
    MapWindowPoints(HWND_DESKTOP, in, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Edges that touch count as inside, so a control flush with the page's edge passes.
bool Contains(const RECT& outer, const RECT& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// A 32-bit top-down picture in memory with a DC to draw on it.
class TMemoryPicture {
public:
    // The negative height makes the DIB top-down, so row 0 is the top row. At 32 bits a row is
    // exactly width DWORDs with no padding, which lets At index y * width + x.
    TMemoryPicture(int width, int height) : FWidth(width), FHeight(height) {
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        FDc = CreateCompatibleDC(nullptr);
        // FBits receives the address of the pixel memory that GDI draws into.
        FBitmap = CreateDIBSection(FDc, &info, DIB_RGB_COLORS, &FBits, nullptr, 0);
        // The DC's own bitmap is kept so the destructor can put it back before the DIB is deleted.
        FOld = SelectObject(FDc, FBitmap);
    }
    // Restores the original bitmap before deleting the DIB, then deletes the DC, so the bitmap is
    // no longer selected anywhere when it is freed.
    ~TMemoryPicture() {
        SelectObject(FDc, FOld);
        DeleteObject(FBitmap);
        DeleteDC(FDc);
    }
    // A copy would free the same GDI handles a second time.
    TMemoryPicture(const TMemoryPicture&) = delete;
    TMemoryPicture& operator=(const TMemoryPicture&) = delete;

    HDC Dc() const { return FDc; }
    // 0x00RRGGBB, once GdiFlush has finished the drawing.
    DWORD At(int x, int y) const {
        // The mask clears the top byte, which BI_RGB leaves unused, so values compare as plain
        // 0x00RRGGBB.
        return static_cast<const DWORD*>(FBits)[static_cast<std::size_t>(y) * FWidth + x] & 0xffffff;
    }

private:
    int FWidth, FHeight;
    HDC FDc = nullptr;
    HBITMAP FBitmap = nullptr;
    HGDIOBJ FOld = nullptr;
    void* FBits = nullptr;
};

// The picture of a window as the X server shows it, 0x00RRGGBB top-down.
struct TWindowPicture {
    RECT at{};  // on the screen
    int width = 0, height = 0;
    std::vector<DWORD> pixels;

    // Invalidates, erases and repaints the window and every child at once, so a page chosen just
    // before is on screen when it is copied.
    explicit TWindowPicture(HWND w) {
        RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        // The outer rectangle, title bar and borders included.
        GetWindowRect(w, &at);
        width = at.right - at.left;
        height = at.bottom - at.top;
        // The memory picture lives only inside the constructor; its pixels are copied into the
        // vector before it is destroyed.
        const TMemoryPicture copy(width, height);
        HDC screen = GetDC(nullptr);
        // Copies from the screen DC, so the picture holds whatever the screen shows there, windows
        // on top included.
        BitBlt(copy.Dc(), 0, 0, width, height, screen, at.left, at.top, SRCCOPY);
        ReleaseDC(nullptr, screen);
        // Pending GDI drawing must finish before the DIB's bits are read.
        GdiFlush();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) pixels.push_back(copy.At(x, y));
    }
    // The pixel at a point of another window's client area.
    DWORD At(HWND in, int x, int y) const {
        // A client point of in goes to the screen and then becomes relative to this picture's
        // top-left corner.
        POINT pt{x, y};
        ClientToScreen(in, &pt);
        pt.x -= at.left;
        pt.y -= at.top;
        // Points outside the picture give 0xff000000. Stored pixels are masked to 24 bits, so this
        // value never equals a real colour and never matches a background.
        if (pt.x < 0 || pt.y < 0 || pt.x >= width || pt.y >= height) return 0xff000000;
        return pixels[static_cast<std::size_t>(pt.y) * width + pt.x];
    }
    // As a 24-bit BMP file, for a person to look at.
    bool Save(const fs::path& file) const {
        // BMP rows are padded to a multiple of four bytes: a width of 3 gives 9 bytes and a stride
        // of 12.
        const int stride = (width * 3 + 3) & ~3;
        std::vector<char> rows(static_cast<std::size_t>(stride) * height, 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // BMP files store the bottom row first, so file row y takes picture row height - 1
                // - y.
                const DWORD c = pixels[static_cast<std::size_t>(height - 1 - y) * width + x];
                char* d = &rows[static_cast<std::size_t>(y) * stride + x * 3];
                // Bytes are written blue, green, red, the order 24-bit BMP pixels use.
                d[0] = static_cast<char>(c & 0xff);
                d[1] = static_cast<char>((c >> 8) & 0xff);
                d[2] = static_cast<char>((c >> 16) & 0xff);
            }
        // The positive height marks the rows as bottom-up, matching the order they were written
        // in.
        BITMAPINFOHEADER info{sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        // The size field counts both headers plus the rows; the pixel offset is the size of the
        // two headers.
        BITMAPFILEHEADER head{0x4d42, static_cast<DWORD>(sizeof head + sizeof info + rows.size()), 0, 0,
                              sizeof head + sizeof info};
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(&head), sizeof head);
        out.write(reinterpret_cast<const char*>(&info), sizeof info);
        out.write(rows.data(), static_cast<std::streamsize>(rows.size()));
        // Reports whether every write succeeded; the page test expects true.
        return out.good();
    }
};

// The columns [first, last] of a rectangle of a window's client area holding
// a pixel other than the background (and other than a frame's colour in the
// frame's rows); {0, -1} when there is none.
struct TFrameRow {
    // A frame line's row in the scanned window's client coordinates, and the colour the frame has
    // on that row.
    int y;
    DWORD colour;
};
// Scans column by column. The first pixel in a column that is neither background nor frame colour
// on a frame row marks that column and moves on to the next. The result is the span from the first
// to the last marked column, gaps included: ink in columns 5 to 40 gives {5, 40}, a width of 36.
std::pair<int, int> InkColumns(const TWindowPicture& picture, HWND in, const RECT& area, DWORD background,
                               const std::vector<TFrameRow>& frame = {}) {
    // Starting at {0, -1} lets the test at 347 spot the first inked column, because second is
    // below first only until then.
    std::pair<int, int> ink{0, -1};
    for (int x = area.left; x < area.right; ++x)
        for (int y = area.top; y < area.bottom; ++y) {
            const DWORD c = picture.At(in, x, y);
            if (c == background) continue;
            if (std::any_of(frame.begin(), frame.end(), [&](const TFrameRow& r) { return r.y == y && r.colour == c; }))
                continue;
            if (ink.second < ink.first) ink.first = x;
            ink.second = x;
            break;
        }
    return ink;
}

// How wide text is when drawn whole in a font: its ink on a white picture.
int InkWidth(HFONT font, const std::wstring& text) {
    // Text starts at x = 10, so anything wider than 990 pixels is clipped and measured short.
    const int width = 1000, height = 60;
    const TMemoryPicture picture(width, height);
    HGDIOBJ oldFont = SelectObject(picture.Dc(), font);
    const RECT all{0, 0, width, height};
    FillRect(picture.Dc(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // A transparent background changes only glyph pixels, so every non-white pixel is ink.
    SetBkMode(picture.Dc(), TRANSPARENT);
    TextOutW(picture.Dc(), 10, 10, text.c_str(), static_cast<int>(text.size()));
    // The old font goes back before the picture's DC is deleted, so the caller's font is not left
    // selected in it.
    SelectObject(picture.Dc(), oldFont);
    GdiFlush();
    // If nothing is drawn, first stays 1000 and last stays -1, and the result is -1000.
    int first = width, last = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (picture.At(x, y) != 0xffffff) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    return last - first + 1;
}

// A TIMERPROC receives no user pointer, so the script is reached through this global. It points
// into RunDialog's frame only while ShowSettings runs and is null otherwise.
std::function<void()>* RunningScript = nullptr;

class Win32SettingsDialog : public testing::Test {
protected:
    void SetUp() override {
        // The folder is named after the process id and the test's name, so separate processes and
        // separate tests never share an INI file.
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        dir = fs::path(temp) / ("vornika-dialog-" + std::to_string(GetCurrentProcessId()) + "-" +
                                testing::UnitTest::GetInstance()->current_test_info()->name());
        // Removes what an earlier run may have left behind, so each test starts on a file that
        // does not exist yet.
        fs::remove_all(dir);
        fs::create_directories(dir);
        ini = dir / "vornika.ini";
        LoadSettings();
    }
    void TearDown() override {
        // The collection is destroyed before its folder is removed.
        settings.reset();
        // The error_code overload cannot throw, so a folder that cannot be removed does not fail
        // the test in teardown.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // A fresh collection on the INI file with the application's catalogue, as at start-up.
    void LoadSettings() {
        // The old collection goes before the new one opens the same file.
        settings.reset();
        settings = std::make_unique<TSettings>(ini.string());
        InitSettings(*settings, [] {});
        // Without this factory, ShowSettings would have no way to build the Win32 form the tests
        // drive.
        settings->FormFactory = SettingsDialogFactory();
    }

    // Opens the dialog through ShowSettings and runs script inside its modal
    // loop; what the script leaves open is cancelled with the Cancel button.
    int RunDialog(const std::function<void(TFormSettings&)>& script, bool closeIfOpen = true) {
        // Records whether the script was reached; a dialog that ends too early leaves it false and
        // the test fails at 424.
        bool ran = false;
        std::function<void()> run = [&] {
            // The form must be open and of the Win32 type. An ASSERT failure here only returns
            // from this lambda; the dialog is then left open.
            auto* form = dynamic_cast<TFormSettings*>(settings->FormSettings);
            ASSERT_NE(form, nullptr) << "the dialog is not open";
            EXPECT_TRUE(IsWindowVisible(form->Window));
            script(*form);
            ran = true;
            // Clicking Cancel ends the modal loop and lets ShowSettings return; without it the
            // test would wait forever. The click is skipped when the script has already closed the
            // dialog or when closeIfOpen is false.
            if (closeIfOpen && settings->FormSettings == form && IsWindowVisible(form->Window))
                SendMessageW(form->BtnCancel, BM_CLICK, 0, 0);
        };
        RunningScript = &run;
        // A thread timer with no window, fired when the modal loop dispatches WM_TIMER, about 10
        // ms after the dialog starts.
        const UINT_PTR timer = SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR id, DWORD) {
            // Killed before the script runs, so a second WM_TIMER dispatched while the script
            // pumps messages does not start it again.
            KillTimer(nullptr, id);
            if (RunningScript) (*RunningScript)();
        });
        // The tests expect 1 after OK and 2 after Cancel, the close box or Escape.
        const int result = settings->ShowSettings(Caption, 560, 320);
        // Kills the timer in case the dialog ended before it fired.
        KillTimer(nullptr, timer);
        // Cleared so a late timer cannot call into the finished RunDialog's frame.
        RunningScript = nullptr;
        EXPECT_TRUE(ran) << "the dialog ended before the test script ran";
        return result;
    }

    fs::path dir, ini;
    std::unique_ptr<TSettings> settings;
};

void ChoosePage(TFormSettings& form, const std::string& page) {
    // The node is looked up by its text, so the page names in Pages must match the tree exactly.
    HTREEITEM node = form.FindTreeNode(page);
    ASSERT_NE(node, nullptr) << page;
    // Selecting the node programmatically makes the form react to the selection; the tests then
    // check the chosen page and TreeViewItemLastSelected.
    TreeView_SelectItem(form.TreeView, node);
}

std::string ChosenPage(TFormSettings& form) { return form.NodeText(TreeView_GetSelection(form.TreeView)); }

// Replaces an edit's text key by key, as typing does, and leaves the edit.
void TypeInto(TFormSettings& form, HWND edit, const std::string& text) {
    ASSERT_NE(edit, nullptr);
    SetFocus(edit);
    // Selecting all of the text makes the first character typed replace it.
    SendMessageW(edit, EM_SETSEL, 0, -1);
    // With nothing to type, a backspace deletes the selection, leaving the edit empty.
    if (text.empty()) SendMessageW(edit, WM_CHAR, VK_BACK, 0);
    // One WM_CHAR per UTF-16 unit, so the edit's per-key filtering sees each character as it would
    // from the keyboard.
    for (wchar_t ch : WideFromUtf8(text)) SendMessageW(edit, WM_CHAR, ch, 0);
    // Moving the focus away is the moment the integer rules correct the text ("shown" in the cases
    // below is read after it).
    SetFocus(form.TreeView);
}

TEST_F(Win32SettingsDialog, WindowFrameButtonsAndTree) {
    // Runs inside the modal loop; the run lambda clicks Cancel afterwards, hence the result of 2
    // at 507.
    const int result = RunDialog([](TFormSettings& form) {
        EXPECT_EQ(TextOf(form.Window), Caption);
        HDC screen = GetDC(nullptr);
        // Checks that the desktop really is at the expected density; otherwise every Px value
        // below would be meaningless.
        ASSERT_EQ(GetDeviceCaps(screen, LOGPIXELSX), TestDpi()) << "the desktop is not at the density asked for";
        ReleaseDC(nullptr, screen);
        RECT client{};
        GetClientRect(form.Window, &client);
        // The client area is the 560 by 320 passed to ShowSettings, scaled for the test's density.
        EXPECT_EQ(client.right, Px(560));
        EXPECT_EQ(client.bottom, Px(320));
        const LONG_PTR style = GetWindowLongPtrW(form.Window, GWL_STYLE);
        EXPECT_FALSE(style & (WS_THICKFRAME | WS_MAXIMIZEBOX | WS_MINIMIZEBOX)) << "fixed size, no extra buttons";
        EXPECT_TRUE(GetWindowLongPtrW(form.Window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
        RECT work{}, outer{};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        GetWindowRect(form.Window, &outer);
        // Compares sums of the two edges, which is twice each centre, so the tolerance of 2 allows
        // one pixel off centre.
        EXPECT_LE(std::abs((outer.left + outer.right) - (work.left + work.right)), 2) << "not centred";
        EXPECT_LE(std::abs((outer.top + outer.bottom) - (work.top + work.bottom)), 2) << "not centred";

        // Found by their captions; 20 pixels to each other and to the right
        // edge. At another density each position and size is scaled on its own.
        HWND ok = FindByCaption(form.Window, "OK", "Button");
        // Both buttons must be the ones the form exposes, not merely buttons with these captions.
        HWND cancel = FindByCaption(form.Window, "Отмена", "Button");
        ASSERT_EQ(ok, form.BtnOK);
        ASSERT_EQ(cancel, form.BtnCancel);
        const RECT cancelAt = RectIn(cancel, form.Window), okAt = RectIn(ok, form.Window);
        // The buttons sit 8 below the bottom of the 280-high tree and page.
        const int buttonTop = Px(280) + Px(8);
        // At 96 dpi Cancel spans 465 to 540 and 288 to 313, and OK spans 370 to 445. Each term
        // goes through Px on its own, as the existing comment says, so sums may differ from a
        // single scaled value.
        EXPECT_EQ((std::vector<LONG>{cancelAt.left, cancelAt.top, cancelAt.right, cancelAt.bottom}),
                  (std::vector<LONG>{Px(560) - Px(20) - Px(75), buttonTop, Px(560) - Px(20), buttonTop + Px(25)}));
        EXPECT_EQ((std::vector<LONG>{okAt.left, okAt.top, okAt.right, okAt.bottom}),
                  (std::vector<LONG>{Px(560) - 2 * Px(20) - 2 * Px(75), buttonTop, Px(560) - 2 * Px(20) - Px(75),
                                     buttonTop + Px(25)}));
        // Without BS_DEFPUSHBUTTON, pressing Enter in an edit does not press OK.
        EXPECT_FALSE(GetWindowLongPtrW(ok, GWL_STYLE) & BS_DEFPUSHBUTTON) << "Enter must not end the dialog";
        const RECT tree = RectIn(form.TreeView, form.Window), page = RectIn(form.MainPanel, form.Window);
        // The tree fills the left 130 columns and the page panel the rest, both 280 high.
        EXPECT_EQ((std::vector<LONG>{tree.left, tree.top, tree.right, tree.bottom}),
                  (std::vector<LONG>{0, 0, Px(130), Px(280)}));
        EXPECT_EQ((std::vector<LONG>{page.left, page.top, page.right, page.bottom}),
                  (std::vector<LONG>{Px(130), 0, Px(560), Px(280)}));

        // Groups bold, pages under them in the catalogue's order.
        for (const PageCase& p : Pages) {
            SCOPED_TRACE(p.page);
            HTREEITEM node = form.FindTreeNode(p.page);
            ASSERT_NE(node, nullptr);
            HTREEITEM group = TreeView_GetParent(form.TreeView, node);
            ASSERT_NE(group, nullptr);
            EXPECT_EQ(form.NodeText(group), p.group);
            EXPECT_TRUE(TreeView_GetItemState(form.TreeView, group, TVIS_BOLD) & TVIS_BOLD);
            EXPECT_TRUE(TreeView_GetItemState(form.TreeView, group, TVIS_EXPANDED) & TVIS_EXPANDED);
            EXPECT_FALSE(TreeView_GetItemState(form.TreeView, node, TVIS_BOLD) & TVIS_BOLD);
            RECT text{}, client{};
            GetClientRect(form.TreeView, &client);
            // TRUE asks for the rectangle of the label text alone, so the check is on the name and
            // not on the whole row.
            ASSERT_TRUE(TreeView_GetItemRect(form.TreeView, node, &text, TRUE));
            EXPECT_LE(text.right, client.right) << "the page's name is cut off";
        }
        // On a fresh INI file, nothing was chosen before.
        EXPECT_EQ(ChosenPage(form), "Форма") << "the first opening shows the first page";
    });
    EXPECT_EQ(result, 2);
}

// What a page shows for one item, read from the windows as a user reads them.
void CheckItemShown(TFormSettings& form, const TSettingsItem& item) {
    // Every failure below names the item it belongs to.
    SCOPED_TRACE(item.Name);
    HWND control = form.FindItemControl(item.Name);
    ASSERT_NE(control, nullptr) << "no control built";
    EXPECT_TRUE(IsWindowVisible(control));
    RECT page{};
    GetClientRect(form.MainPanel, &page);
    const RECT at = RectIn(control, form.MainPanel);
    // The whole control must lie within the page panel's client area.
    EXPECT_TRUE(Contains(page, at)) << "cut off by the page";
    EXPECT_EQ(form.HintOf(control), item.Hint);
    // The catalogue's values are compared directly, because the INI file is fresh and the items
    // still hold their defaults.
    switch (item.ItemType) {
        case TSettingsType::stGroupBox:
            EXPECT_EQ(TextOf(control), item.Caption);
            break;
        case TSettingsType::stCheckBox:
            EXPECT_EQ(TextOf(control), item.Caption);
            EXPECT_EQ(FindByCaption(form.MainPanel, item.Caption, "Button"), control);
            EXPECT_EQ(SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED, item.ValueBool) << "default";
            break;
        case TSettingsType::stComboBox:
            // A combo box's value is the index of its selected line.
            EXPECT_EQ(SendMessageW(control, CB_GETCURSEL, 0, 0), item.ValueInt) << "default";
            // One list entry per line of ListStr.
            EXPECT_EQ(SendMessageW(control, CB_GETCOUNT, 0, 0), static_cast<LRESULT>(SplitLines(item.ListStr).size()));
            break;
        case TSettingsType::stEditInteger: EXPECT_EQ(TextOf(control), std::to_string(item.ValueInt)); break;
        case TSettingsType::stEditString: EXPECT_EQ(TextOf(control), item.ValueStr); break;
        default: break;
    }
    // Only these three types carry their caption in a separate label; check boxes and group boxes
    // show it as their own text.
    if (item.ItemType == TSettingsType::stComboBox || item.ItemType == TSettingsType::stEditInteger ||
        item.ItemType == TSettingsType::stEditString) {
        if (!item.Caption.empty()) {
            // The caption stands left of the control in a row, above it otherwise.
            HWND label = FindByCaption(form.MainPanel, item.Caption, "Static");
            ASSERT_NE(label, nullptr) << "caption label";
            const RECT l = RectIn(label, form.MainPanel);
            EXPECT_TRUE(Contains(page, l));
            // In a row, the label ends left of the control and overlaps it vertically. Otherwise
            // its bottom is at or above the control's top.
            if (item.Placed == TPlaced::pHorizontal) {
                EXPECT_LE(l.right, at.left);
                EXPECT_LT(l.top, at.bottom);
                EXPECT_GT(l.bottom, at.top);
            } else {
                EXPECT_LE(l.bottom, at.top);
            }
        }
        // Only widths other than -1 are checked, each against the catalogue's width scaled for the
        // density.
        if (item.Width != -1) {
            EXPECT_EQ(at.right - at.left, Px(item.Width));
        }
    }
    // Check boxes are left out, since one may stand above the box it names (checked at the end of
    // the next test). The box may also be missing, when the named group has no control.
    if (!item.Group.empty() && item.ForEdit.empty()) {
        HWND box = form.FindItemControl(item.Group);
        if (box != nullptr && item.ItemType != TSettingsType::stCheckBox) {
            EXPECT_TRUE(Contains(RectIn(box, form.MainPanel), at)) << "outside its group box";
        }
    }
    // An item bound to an edit stands strictly to its left and shares part of its row.
    if (!item.ForEdit.empty()) {
        // At the left of its edit's row.
        HWND edit = form.FindItemControl(item.ForEdit);
        ASSERT_NE(edit, nullptr);
        const RECT e = RectIn(edit, form.MainPanel);
        EXPECT_LT(at.right, e.left);
        EXPECT_LT(at.top, e.bottom);
        EXPECT_GT(at.bottom, e.top);
    }
}

TEST_F(Win32SettingsDialog, EveryPageShowsItsItemsInOrder) {
    // Pictures go to test-artifacts under the build folder the environment names, or under the
    // working folder.
    const char* buildDir = std::getenv("VORNIKA_BUILD_DIR");
    const fs::path artefacts = fs::path(buildDir ? buildDir : ".") / "test-artifacts";
    fs::create_directories(artefacts);
    RunDialog([&](TFormSettings& form) {
        for (const PageCase& p : Pages) {
            SCOPED_TRACE(p.page);
            ChoosePage(form, p.page);
            EXPECT_EQ(ChosenPage(form), p.page);
            // Choosing a page updates the remembered tree position, counted as in Pages.
            EXPECT_EQ(settings->TreeViewItemLastSelected, p.position);
            int lastTop = -1;  // controls standing on the page follow each other downwards
            for (int i = 0; i < settings->Count(); ++i) {
                const TSettingsItem& item = *settings->GetItem(i);
                if (item.PageName != p.page) {
                    // Only the chosen page's items may have controls; the previous page's must be
                    // gone.
                    EXPECT_EQ(item.FormSettingItems, nullptr) << item.Name << " stayed behind";
                    continue;
                }
                // These types are kept only as values and have no control to check.
                if (item.ItemType == TSettingsType::stNoneBool || item.ItemType == TSettingsType::stNoneInt ||
                    item.ItemType == TSettingsType::stNoneStr)
                    continue;
                CheckItemShown(form, item);
                HWND control = form.FindItemControl(item.Name);
                // Controls inside a built group box are left out; only controls placed directly on
                // the page must run downwards.
                const bool onPage = item.ItemType == TSettingsType::stGroupBox ||
                                    (item.Group.empty() || form.FindItemControl(item.Group) == nullptr);
                if (control && onPage) {
                    const RECT at = RectIn(control, form.MainPanel);
                    EXPECT_GT(at.top, lastTop) << item.Name << " is out of order";
                    lastTop = at.top;
                }
            }
            // At 192 dpi the page at position 5 is saved as "win32-settings-192dpi-page-5.bmp"; at
            // 96 dpi the density part is empty.
            const std::string density = TestDpi() == 96 ? "" : std::to_string(TestDpi()) + "dpi-";
            EXPECT_TRUE(TWindowPicture(form.Window)
                            .Save(artefacts / ("win32-settings-" + density + "page-" + std::to_string(p.position) +
                                               ".bmp")));
        }
        // A check box built before the group box it names stands above it.
        ChoosePage(form, "Скриншот");
        // "ChkBoxScreenshot" names "GrpBxScreenshot" as its group yet must sit wholly above the
        // box.
        const RECT check = RectIn(form.FindItemControl("ChkBoxScreenshot"), form.MainPanel);
        const RECT box = RectIn(form.FindItemControl("GrpBxScreenshot"), form.MainPanel);
        EXPECT_LE(check.bottom, box.top);
    });
}

// What a user reads must be whole: every name in the tree and every group
// box's caption as wide on screen as the text drawn on its own, and the group
// box's frame stopping short of its caption on both sides. Read from the
// pixels: under Wine the font drawn for Tahoma runs wider than it measures.
TEST_F(Win32SettingsDialog, NamesAndCaptionsAreWholeAndClearOfFrames) {
    // The names are measured against text drawn on its own, so nothing else may change the pixels
    // inside their rows.
    RunDialog([&](TFormSettings& form) {
        SetFocus(form.BtnCancel);  // no focus rectangle over the tree's names
        // The tree's own font, used as the measure for page names.
        const auto treeFont = reinterpret_cast<HFONT>(SendMessageW(form.TreeView, WM_GETFONT, 0, 0));
        LOGFONTW heading{};
        GetObjectW(treeFont, sizeof heading, &heading);
        // Group nodes are drawn bold, so their measure needs a bold copy. A width of 0 lets the
        // font mapper pick the width that suits the height.
        heading.lfWeight = FW_BOLD;
        heading.lfWidth = 0;
        // Deleted at 685, after all pages have been measured.
        const HFONT headingFont = CreateFontIndirectW(&heading);
        RECT treeClient{};
        GetClientRect(form.TreeView, &treeClient);
        for (const PageCase& p : Pages) {
            SCOPED_TRACE(p.page);
            ChoosePage(form, p.page);
            const TWindowPicture picture(form.Window);
            for (const char* name : {p.group, p.page}) {
                SCOPED_TRACE(name);
                HTREEITEM node = form.FindTreeNode(name);
                RECT row{};
                ASSERT_TRUE(TreeView_GetItemRect(form.TreeView, node, &row, FALSE));
                // Sampled two pixels inside the right edge, halfway down the row, where no text
                // reaches.
                const DWORD background = picture.At(form.TreeView, treeClient.right - 2, (row.top + row.bottom) / 2);
                // Scans the whole width of the row; a selected row's highlight colour is taken as
                // its background from the same sample.
                const auto ink = InkColumns(picture, form.TreeView, {0, row.top, treeClient.right, row.bottom}, background);
                const bool isGroup = name == std::string(p.group);
                EXPECT_GE(ink.second - ink.first + 1, InkWidth(isGroup ? headingFont : treeFont, WideFromUtf8(name)))
                    << "the name is cut";
                // Ink in the last column or two would mean the text runs into the tree's edge.
                EXPECT_LT(ink.second, treeClient.right - 1) << "the name runs into the tree's edge";
            }
            for (int i = 0; i < settings->Count(); ++i) {
                const TSettingsItem& item = *settings->GetItem(i);
                if (item.PageName != p.page || item.ItemType != TSettingsType::stGroupBox) continue;
                SCOPED_TRACE(item.Name);
                HWND box = form.FindItemControl(item.Name);
                ASSERT_NE(box, nullptr);
                RECT client{};
                GetClientRect(box, &client);
                // The box's font and metrics give the caption's height, which fixes where the
                // frame's top edge lies.
                HDC dc = GetDC(box);
                const auto font = reinterpret_cast<HFONT>(SendMessageW(box, WM_GETFONT, 0, 0));
                HGDIOBJ old = SelectObject(dc, font);
                TEXTMETRICW metrics{};
                GetTextMetricsW(dc, &metrics);
                // The old font goes back before the DC is released.
                SelectObject(dc, old);
                ReleaseDC(box, dc);
                // The frame's top edge (two lines), and where it breaks for the caption.
                const int lineY = metrics.tmHeight / 2;
                // Frame colours are sampled four pixels inside the right edge, where the caption
                // never reaches.
                const std::vector<TFrameRow> edge{{lineY, picture.At(box, client.right - 4, lineY)},
                                                  {lineY + 1, picture.At(box, client.right - 4, lineY + 1)}};
                // Two rows above the line, at the same column, lies the page's background.
                const DWORD page = picture.At(box, client.right - 4, lineY - 2);
                // If the line's colour equals the page's, no frame was found at that height.
                ASSERT_NE(edge[0].colour, page) << "no frame line found at y " << lineY;
                // A column counts as frame only when both rows of the edge show their frame
                // colours.
                const auto isEdge = [&](int x) {
                    return picture.At(box, x, edge[0].y) == edge[0].colour &&
                           picture.At(box, x, edge[1].y) == edge[1].colour;
                };
                // Starts at column 3, past the frame's corner, and walks right while the edge
                // continues; gapFirst becomes the first column where it breaks.
                int gapFirst = 3;
                while (gapFirst < client.right && isEdge(gapFirst)) ++gapFirst;
                // gapLast is the last column before the edge resumes.
                int gapLast = gapFirst;
                while (gapLast + 1 < client.right && !isEdge(gapLast + 1)) ++gapLast;
                // A gap that runs to within four columns of the right edge means the line never
                // resumes, so the frame has no break.
                ASSERT_LT(gapLast, client.right - 4) << "the frame does not break for its caption";
                // Looks for caption ink within the text's height, ignoring pixels that are frame
                // colour on the frame's rows.
                const auto ink = InkColumns(picture, box, {3, 0, client.right - 3, metrics.tmHeight}, page, edge);
                EXPECT_GE(ink.second - ink.first + 1, InkWidth(font, WideFromUtf8(item.Caption))) << "the caption is cut";
                // With a gap of 8 to 60, ink spanning 10 to 58 passes both clearance checks; ink
                // starting at 9 fails the first.
                EXPECT_GE(ink.first - gapFirst, 2) << "the frame touches the caption's first letter";
                EXPECT_GE(gapLast - ink.second, 2) << "the frame touches the caption's last letter";
            }
        }
        DeleteObject(headingFont);
    });
}

// Selecting a group node must leave the last page chosen and shown.
TEST_F(Win32SettingsDialog, GroupHeadingIsNeverThePage) {
    RunDialog([this](TFormSettings& form) {
        ChoosePage(form, "Скриншот");
        for (const char* group : {"Загрузка", "Общие"}) {
            ChoosePage(form, group);
            EXPECT_EQ(ChosenPage(form), "Скриншот");
            // Position 3 is "Скриншот", counted as in Pages.
            EXPECT_EQ(settings->TreeViewItemLastSelected, 3);
            // The page's controls still exist, so selecting a group did not tear them down.
            EXPECT_NE(form.FindItemControl("EditScreenshot_2"), nullptr);
        }
    });
    // The next opening shows the page chosen last, though this one was cancelled.
    RunDialog([](TFormSettings& form) { EXPECT_EQ(ChosenPage(form), "Скриншот"); });
}

// One edit's input and what it must show after focus leaves, which is also the value OK must
// commit.
struct IntegerCase {
    const char* name;
    const char* page;
    const char* item;
    std::string typed;
    std::string shown;  // after leaving the edit
};

class Win32SettingsIntegerEdit : public Win32SettingsDialog, public testing::WithParamInterface<IntegerCase> {};

// OK is clicked, so the item's ValueInt must hold the corrected number.
TEST_P(Win32SettingsIntegerEdit, KeepsTheRulesOfItsItem) {
    const IntegerCase& c = GetParam();
    RunDialog([&](TFormSettings& form) {
        ChoosePage(form, c.page);
        HWND edit = form.FindItemControl(c.item);
        TypeInto(form, edit, c.typed);
        EXPECT_EQ(TextOf(edit), c.shown);
        SendMessageW(form.BtnOK, BM_CLICK, 0, 0);
    });
    const TSettingsItem* item = nullptr;
    // Matches on name and page; when several items match, the last one wins.
    for (int i = 0; i < settings->Count(); ++i)
        if (settings->GetItem(i)->Name == c.item && settings->GetItem(i)->PageName == c.page) item = settings->GetItem(i);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(std::to_string(item->ValueInt), c.shown) << "the value committed";
}

// Per the cases: "99" falls to the maximum of 20 and "0" rises to the minimum of 3. An even "50"
// becomes 49 where only odd values are taken, and empty text becomes the minimum 5. A minus is
// kept only as the first character ("1-2" gives 12), letters are dropped, and at most four
// characters are taken.
INSTANTIATE_TEST_SUITE_P(
    Cases, Win32SettingsIntegerEdit,
    testing::Values(IntegerCase{"AboveTheMaximum", "Скриншот", "EditScreenshot_2", "99", "20"},
                    IntegerCase{"BelowTheMinimum", "Скриншот", "EditScreenshot_2", "0", "3"},
                    IntegerCase{"EvenWhereOnlyOddIsTaken", "Скриншот", "EditScreenshot", "50", "49"},
                    IntegerCase{"EmptyBecomesTheMinimum", "Скриншот", "EditScreenshot", "", "5"},
                    IntegerCase{"NegativeRaisedToTheMinimum", "Форма", "EditInt1", "-12", "0"},
                    IntegerCase{"MinusOnlyFirst", "Форма", "EditInt1", "1-2", "12"},
                    IntegerCase{"LettersDropped", "Форма", "EditInt1", "a7x", "7"},
                    IntegerCase{"LengthLimit", "Форма", "EditInt1", "123456", "1234"}),
    [](const auto& info) { return std::string(info.param.name); });

// WM_SETTEXT skips the per-key filter, so the edit itself must refuse the whole text: trailing
// letters, a number too long for an int, a lone trailing minus.
TEST_F(Win32SettingsDialog, TextThatIsNoWholeNumberIsRefused) {
    RunDialog([](TFormSettings& form) {
        HWND edit = form.FindItemControl("EditInt1");
        ASSERT_NE(edit, nullptr);
        const std::string before = TextOf(edit);
        for (const char* text : {"12abc", "99999999999", "1-"}) {
            SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(WideFromUtf8(text).c_str()));
            EXPECT_EQ(TextOf(edit), before) << text;
        }
    });
}

TEST_F(Win32SettingsDialog, OkWritesTheChangedValuesToTheFile) {
    const int result = RunDialog([](TFormSettings& form) {
        HWND show = FindByCaption(form.MainPanel, "Показывать форму при запуске программы", "Button");
        ASSERT_NE(show, nullptr);
        // A click toggles it, as a user's does.
        SendMessageW(show, BM_CLICK, 0, 0);  // on by default
        HWND delta = form.FindItemControl("EditInt1");
        SendMessageW(delta, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"33"));
        // Values stay across pages until OK.
        ChoosePage(form, "Прокси");
        SendMessageW(FindByCaption(form.MainPanel, "Использовать прокси", "Button"), BM_CLICK, 0, 0);
        HWND server = form.FindItemControl("EditProxy1");
        ASSERT_NE(server, nullptr);
        // Switching the proxy on enables its server edit.
        EXPECT_TRUE(IsWindowEnabled(server)) << "the proxy box is on";
        SendMessageW(server, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"прокси.example"));
        ChoosePage(form, "Форма");
        EXPECT_EQ(SendMessageW(FindByCaption(form.MainPanel, "Показывать форму при запуске программы", "Button"),
                               BM_GETCHECK, 0, 0),
                  BST_UNCHECKED);
        EXPECT_EQ(TextOf(form.FindItemControl("EditInt1")), "33");
        SendMessageW(form.BtnOK, BM_CLICK, 0, 0);
    });
    // OK makes ShowSettings return 1.
    EXPECT_EQ(result, 1);
    const std::string text = ReadFile(ini);
    // The file holds the new values as key=value lines.
    EXPECT_NE(text.find("ShowFormStart=0"), std::string::npos) << text;
    EXPECT_NE(text.find("VerticalDelta=33"), std::string::npos) << text;
    EXPECT_NE(text.find("Proxy=1"), std::string::npos) << text;
    // Read back through a fresh collection, as the next start of the program does.
    LoadSettings();
    // The fallbacks are the opposite of the written values, so passing checks show the values came
    // from the file.
    EXPECT_FALSE(settings->ReadSettingsItemBool("Form", "ShowFormStart", true));
    EXPECT_EQ(settings->ReadSettingsItemInt("Form", "VerticalDelta", -10), 33);
    const TSettingsItem* proxy = nullptr;
    for (int i = 0; i < settings->Count(); ++i)
        if (settings->GetItem(i)->Name == "EditProxy1") proxy = settings->GetItem(i);
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->ValueStr, "прокси.example");
}

struct CancelCase {
    const char* name;
    void (*close)(TFormSettings&);
};

class Win32SettingsCancel : public Win32SettingsDialog, public testing::WithParamInterface<CancelCase> {};

// A preset file with CRLF line ends; its bytes must come back unchanged.
TEST_P(Win32SettingsCancel, LeavesValuesAndFileAsTheyWere) {
    const std::string before = "[Form]\r\nVerticalDelta=7\r\n";
    {
        std::ofstream out(ini, std::ios::binary);
        out << before;
    }
    // The collection is reopened so it reads the preset value of 7.
    LoadSettings();
    const auto close = GetParam().close;
    // closeIfOpen is false, so RunDialog does not click Cancel itself; the posted messages alone
    // decide how the dialog ends.
    const int result = RunDialog(
        [close](TFormSettings& form) {
            SendMessageW(form.FindItemControl("EditInt1"), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"55"));
            SendMessageW(form.FindItemControl("ChkBox1"), BM_CLICK, 0, 0);
            close(form);
            // Had that way out been missed, the dialog's loop would reach this
            // click next and end with OK.
            PostMessageW(form.BtnOK, BM_CLICK, 0, 0);
        },
        false);
    // The result is 2, the file is unchanged, and the in-memory value is still 7, not the 55
    // typed.
    EXPECT_EQ(result, 2);
    EXPECT_EQ(ReadFile(ini), before);
    EXPECT_EQ(settings->ReadSettingsItemInt("Form", "VerticalDelta", -10), 7);
}

// Each way is posted, so it reaches the dialog through its modal loop, ahead of the OK click
// posted after it.
INSTANTIATE_TEST_SUITE_P(
    Ways, Win32SettingsCancel,
    testing::Values(CancelCase{"CancelButton", [](TFormSettings& f) { PostMessageW(f.BtnCancel, BM_CLICK, 0, 0); }},
                    CancelCase{"CloseBox", [](TFormSettings& f) { PostMessageW(f.Window, WM_CLOSE, 0, 0); }},
                    // Through the dialog's own loop, as a key press arrives.
                    CancelCase{"EscapeKey",
                               [](TFormSettings& f) {
                                   // The key goes to the focused edit, as a real Escape key press
                                   // would.
                                   HWND edit = f.FindItemControl("EditInt1");
                                   SetFocus(edit);
                                   PostMessageW(edit, WM_KEYDOWN, VK_ESCAPE, 0);
                               }}),
    [](const auto& info) { return std::string(info.param.name); });

// A second ShowSettings call while the dialog is open returns 2 at once; it opens no new dialog
// and does not change the page.
TEST_F(Win32SettingsDialog, SecondOpeningOnlyRaisesTheOpenDialog) {
    RunDialog([this](TFormSettings& form) {
        ChoosePage(form, "Размер");
        EXPECT_EQ(settings->ShowSettings(Caption, 560, 320), 2);
        EXPECT_EQ(settings->FormSettings, &form);
        EXPECT_TRUE(IsWindowVisible(form.Window));
        EXPECT_EQ(ChosenPage(form), "Размер");
    });
    // Once the dialog has closed, the collection no longer refers to a form.
    EXPECT_EQ(settings->FormSettings, nullptr);
}

}  // namespace
