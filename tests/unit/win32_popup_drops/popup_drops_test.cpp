// Drops onto a popup window made by the Windows backend reach its listener
// as the X11 host hands them: files as paths, an address or text as text.
// Shell file drops go through the window's own WM_DROPFILES; OLE drags are
// handed to the drop target with data objects the system makes from the
// clipboard (wine cannot be made to drag with a pointer here).
#include <gtest/gtest.h>

#include "platform/popup_window_host.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/wide_text.h"
#include "platform/win32/win32_backend.h"
#include "platform/win32/win32_popup_drops.h"
#include "platform/win32/win32_windows.h"

// DROPFILES, after windows.h.
#include <shlobj.h>

namespace {

using platform::win32::CreatePopupDropTarget;

struct TRecordingListener : platform::IPopupHostListener {
    std::vector<std::vector<std::string>> Files;
    std::vector<std::string> Texts;
    void HostMouse(const platform::PopupMouseEvent&) override {}
    void HostDropText(const std::string& text) override { Texts.push_back(text); }
    void HostDropFiles(const std::vector<std::string>& paths) override { Files.push_back(paths); }
};

// A shell drop handle of these paths, as the shell hands it over.
HGLOBAL MakeDrop(const std::vector<std::string>& paths) {
    std::wstring list;
    for (const std::string& p : paths) list += WideFromUtf8(p) + L'\0';
    list += L'\0';
    HGLOBAL global = GlobalAlloc(GHND, sizeof(DROPFILES) + list.size() * sizeof(wchar_t));
    auto* drop = static_cast<DROPFILES*>(GlobalLock(global));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), list.data(), list.size() * sizeof(wchar_t));
    GlobalUnlock(global);
    return global;
}

HGLOBAL MakeWideText(const std::string& text) {
    const std::wstring wide = WideFromUtf8(text);
    HGLOBAL global = GlobalAlloc(GHND, (wide.size() + 1) * sizeof(wchar_t));
    std::memcpy(GlobalLock(global), wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(global);
    return global;
}

class PopupDrops : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr))); }
    void TearDown() override { OleUninitialize(); }
    TRecordingListener listener;
};

const std::vector<std::string> kPaths = {"C:\\pictures\\a b.png", "Z:\\tmp\\картинка.jpg"};

TEST_F(PopupDrops, ShellFileDropOnTheBackendsWindowGivesThePaths) {
    const auto backend = platform::win32::CreateWin32Backend();
    const auto host = backend->CreatePopupWindowHost("WndListPics", 120, 80, &listener);
    HWND window = platform::win32::Win32PopupWindowHandle(*host);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
    SendMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop(kPaths)), 0);
    ASSERT_EQ(listener.Files.size(), 1u);
    EXPECT_EQ(listener.Files[0], kPaths);
    EXPECT_TRUE(listener.Texts.empty());
    // Drags from other programs come through an OLE drop target on the same window.
    EXPECT_EQ(RevokeDragDrop(window), S_OK) << "no drop target registered";
}

struct OleCase {
    const char* name;
    std::vector<std::string> files;  // on the data object as a shell drop, when any
    std::string address;             // as "UniformResourceLocatorW", when set
    std::string text;                // as CF_UNICODETEXT, when set
    std::vector<std::string> droppedFiles;
    std::string droppedText;  // empty: no text handed over
};

class PopupOleDrop : public PopupDrops, public testing::WithParamInterface<OleCase> {};

TEST_P(PopupOleDrop, HandsOverWhatTheDragBrings) {
    const OleCase& c = GetParam();
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    if (!c.files.empty()) SetClipboardData(CF_HDROP, MakeDrop(c.files));
    if (!c.address.empty())
        SetClipboardData(RegisterClipboardFormatW(L"UniformResourceLocatorW"), MakeWideText(c.address));
    if (!c.text.empty()) SetClipboardData(CF_UNICODETEXT, MakeWideText(c.text));
    CloseClipboard();
    IDataObject* data = nullptr;
    ASSERT_TRUE(SUCCEEDED(OleGetClipboard(&data)));

    IDropTarget* target = CreatePopupDropTarget(&listener);
    const bool usable = !c.droppedFiles.empty() || !c.droppedText.empty();
    const DWORD expected = usable ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    EXPECT_EQ(target->DragEnter(data, MK_LBUTTON, {10, 10}, &effect), S_OK);
    EXPECT_EQ(effect, expected) << "entering";
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    EXPECT_EQ(target->DragOver(MK_LBUTTON, {12, 12}, &effect), S_OK);
    EXPECT_EQ(effect, expected) << "moving over";
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    EXPECT_EQ(target->Drop(data, 0, {12, 12}, &effect), S_OK);
    EXPECT_EQ(effect, expected) << "dropped";
    target->Release();
    data->Release();

    if (c.droppedFiles.empty()) {
        EXPECT_TRUE(listener.Files.empty());
    } else {
        ASSERT_EQ(listener.Files.size(), 1u);
        EXPECT_EQ(listener.Files[0], c.droppedFiles);
    }
    EXPECT_EQ(listener.Texts, c.droppedText.empty() ? std::vector<std::string>{}
                                                     : std::vector<std::string>{c.droppedText});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PopupOleDrop,
    testing::Values(OleCase{"Files", kPaths, "", "", kPaths, ""},
                    OleCase{"FilesBeforeTheirText", kPaths, "", "C:\\pictures\\a b.png", kPaths, ""},
                    OleCase{"DraggedLinkGivesItsAddress", {}, "http://example.test/p/1.png", "Picture caption", {},
                            "http://example.test/p/1.png"},
                    OleCase{"Text", {}, "", "просто текст\r\nвторая строка", {}, "просто текст\r\nвторая строка"},
                    OleCase{"NothingUsable", {}, "", "", {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
