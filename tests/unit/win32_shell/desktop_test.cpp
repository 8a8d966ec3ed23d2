// The clipboard of the Windows desktop (UTF-8 inside, CF_UNICODETEXT
// outside) and its picture file dialogs.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "common/wide_text.h"
#include "platform/desktop.h"
#include "platform/popup_gui_app.h"
#include "platform/win32/win32_parts.h"

namespace {

// What another program reads: the clipboard's UTF-16 text.
std::wstring SystemClipboardText() {
    // OpenClipboard fails while another window holds the clipboard; the marker text then fails the
    // comparison visibly instead of passing as empty text.
    if (!OpenClipboard(nullptr)) return L"<clipboard busy>";
    std::wstring text;
    // When there is no CF_UNICODETEXT on the clipboard, text stays empty, which is what the empty
    // case expects.
    if (const HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* p = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = p;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

TEST(Win32Desktop, ClipboardKeepsCyrillicTextBothWays) {
    platform::EnsureGuiApplication();
    const auto desktop = platform::win32::CreateWin32Desktop();
    struct Case {
        std::string utf8;
        std::wstring utf16;
    };
    // Cyrillic text, a CRLF line break that must survive unchanged, and an empty string.
    const Case cases[] = {
        {"Ссылка: http://localhost:8642/i/ёж.png", L"Ссылка: http://localhost:8642/i/ёж.png"},
        {"[img]http://localhost/a.png[/img]\r\nВторая строка", L"[img]http://localhost/a.png[/img]\r\nВторая строка"},
        {"", L""},
    };
    // Each case is written once and then read twice: raw from the system, and back through the
    // desktop as UTF-8.
    for (const Case& c : cases) {
        desktop->SetClipboardText(c.utf8);
        EXPECT_EQ(SystemClipboardText(), c.utf16) << c.utf8;
        EXPECT_EQ(desktop->ClipboardText(), c.utf8);
    }
}

}  // namespace

namespace {

// Presses the default button of the next file dialog that shows, from
// another thread while the dialog runs its own loop; true once it did.
class DialogAnswer {
public:
    // typed: what the user types into the file name box first, if anything.
    explicit DialogAnswer(std::wstring typed = {})
        : FTyped(std::move(typed)), FThread([this] {
              // Polls every 50 ms, at most 400 times, so about 20 seconds; the destructor sets
              // FStop to end the wait early.
              for (int i = 0; i < 400 && !FStop; ++i) {
                  // "#32770" is the system's dialog class; the first such window found is taken.
                  const HWND dialog = FindWindowW(L"#32770", nullptr);
                  if (dialog && IsWindowVisible(dialog)) {
                      Sleep(300);  // the dialog fills in its fields after it shows
                      if (!FTyped.empty()) Type(dialog);
                      // The press is posted, not sent, so this thread does not block while the
                      // dialog's own loop handles it.
                      PostMessageW(dialog, WM_COMMAND, IDOK, 0);
                      FPressed = true;
                      return;
                  }
                  Sleep(50);
              }
          }) {}
    // The thread is joined here, so it never outlives FTyped and the flags it uses; each test
    // scopes the object so that joining happens before the result is checked.
    ~DialogAnswer() {
        FStop = true;
        FThread.join();
    }
    bool Pressed() const { return FPressed; }

private:
    // Into the dialog's first edit box, the file name box.
    void Type(HWND dialog) {
        HWND edit = nullptr;
        // The callback returns FALSE at the first visible Edit child, which stops the enumeration,
        // and passes the handle out through the LPARAM.
        EnumChildWindows(
            dialog,
            [](HWND child, LPARAM found) -> BOOL {
                wchar_t name[16] = {};
                GetClassNameW(child, name, 16);
                if (lstrcmpiW(name, L"Edit") != 0 || !IsWindowVisible(child)) return TRUE;
                *reinterpret_cast<HWND*>(found) = child;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&edit));
        if (edit) SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(FTyped.c_str()));
    }

    std::wstring FTyped;
    std::atomic<bool> FStop{false};
    std::atomic<bool> FPressed{false};
    std::thread FThread;
};

// GetTempPathW returns the folder with a trailing backslash, and n counts characters without the
// terminator, so names can be appended directly.
std::string TempFolder() {
    wchar_t temp[MAX_PATH];
    const DWORD n = GetTempPathW(MAX_PATH, temp);
    return Utf8FromWide(std::wstring_view(temp, n));
}

TEST(Win32Desktop, SaveDialogStartsAtTheLastFileWithTheChosenFilter) {
    platform::EnsureGuiApplication();
    const auto desktop = platform::win32::CreateWin32Desktop();
    // The tick count keeps the folder name unique from one run to the next.
    const std::string folder = TempFolder() + "Сохранено " + std::to_string(GetTickCount64());
    ASSERT_TRUE(CreateDirectoryW(WideFromUtf8(folder).c_str(), nullptr));
    const std::vector<platform::FileFilter> filters = {{"PNG Image File (*.png)", {"*.png"}},
                                                       {"JPEG Image File (*.jpg)", {"*.jpg"}}};
    std::optional<platform::SaveChoice> choice;
    {
        DialogAnswer answer;
        // Index 2 is the JPEG filter. The initial name puts the dialog in the folder with the file
        // name filled in, so pressing OK returns that same path with filter 2.
        choice = desktop->ChooseSaveFile(filters, 2, ".png", folder + "\\снимок.jpg");
        EXPECT_TRUE(answer.Pressed());
    }
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->fileName, folder + "\\снимок.jpg");
    EXPECT_EQ(choice->filterIndex, 2);
    RemoveDirectoryW(WideFromUtf8(folder).c_str());
}

TEST(Win32Desktop, OpenDialogReturnsEveryChosenFile) {
    platform::EnsureGuiApplication();
    const auto desktop = platform::win32::CreateWin32Desktop();
    const std::string folder = TempFolder() + "Открыть " + std::to_string(GetTickCount64());
    ASSERT_TRUE(CreateDirectoryW(WideFromUtf8(folder).c_str(), nullptr));
    const std::vector<std::string> files = {folder + "\\первый.png", folder + "\\second.jpg"};
    std::wstring typed;
    for (const std::string& f : files) {
        // CREATE_NEW makes empty files, so the open dialog has real files to accept; each handle
        // is closed at once.
        CloseHandle(CreateFileW(WideFromUtf8(f).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
        // The name box takes several files as quoted names separated by blanks.
        typed += L"\"" + WideFromUtf8(f) + L"\" ";
    }
    std::vector<std::string> chosen;
    {
        DialogAnswer answer(typed);
        chosen = desktop->ChooseOpenFiles({{"Pictures", {"*.png", "*.jpg"}}});
        EXPECT_TRUE(answer.Pressed());
    }
    // Both lists are sorted, so the comparison does not depend on the order in which the dialog
    // returns the files.
    std::sort(chosen.begin(), chosen.end());
    std::vector<std::string> expected = files;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(chosen, expected);
    // The files go first, because RemoveDirectoryW removes only an empty folder.
    for (const std::string& f : files) DeleteFileW(WideFromUtf8(f).c_str());
    RemoveDirectoryW(WideFromUtf8(folder).c_str());
}

}  // namespace
