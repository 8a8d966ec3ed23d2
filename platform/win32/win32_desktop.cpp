// Desktop services on Windows: the shell opens addresses, the clipboard holds
// CF_UNICODETEXT, message boxes carry the program's title, and the picture
// dialogs are the shell's common item dialogs.
#include <windows.h>
#include <shellapi.h>
#include <shobjidl.h>

#include <cstring>
#include <memory>
#include <vector>

#include "common/wide_text.h"
#include "platform/desktop.h"
#include "platform/win32/win32_com.h"
#include "platform/win32/win32_global_text.h"
#include "platform/win32/win32_message_window.h"
#include "platform/win32/win32_parts.h"

namespace platform::win32 {
namespace {

// Title of every message box this file shows.
constexpr wchar_t kCaption[] = L"Vornika";
// Another program may hold the clipboard for a moment.
constexpr int kClipboardAttempts = 20;
// Up to 20 attempts with a 25 ms pause after each failure, so a busy clipboard is waited for at
// most about half a second.
constexpr DWORD kClipboardPauseMs = 25;

// Frees the path string that IShellItem::GetDisplayName allocates with the COM task allocator.
struct CoTaskMemFreer {
    void operator()(void* p) const { CoTaskMemFree(p); }
};

// Opens the clipboard for the length of its life.
class ClipboardLock {
public:
    // Stops at the first successful OpenClipboard; when every attempt fails the lock converts to
    // false and the destructor closes nothing.
    explicit ClipboardLock(HWND owner) {
        for (int i = 0; i < kClipboardAttempts && !FOpen; ++i) {
            FOpen = OpenClipboard(owner) != FALSE;
            if (!FOpen) Sleep(kClipboardPauseMs);
        }
    }
    ~ClipboardLock() {
        if (FOpen) CloseClipboard();
    }
    ClipboardLock(const ClipboardLock&) = delete;
    ClipboardLock& operator=(const ClipboardLock&) = delete;
    explicit operator bool() const { return FOpen; }

private:
    bool FOpen = false;
};

// The dialogs' filter table; the texts live as long as the table.
class FileTypeTable {
public:
    // The patterns of one filter are joined with semicolons, as the dialog's filter spec takes
    // them: {"*.png", "*.jpg"} becomes "*.png;*.jpg".
    explicit FileTypeTable(const std::vector<FileFilter>& filters) {
        for (const FileFilter& f : filters) {
            std::string patterns;
            for (const std::string& p : f.patterns) patterns += (patterns.empty() ? "" : ";") + p;
            FTexts.push_back({WideFromUtf8(f.description), WideFromUtf8(patterns)});
        }
        // The spec table is filled only after every text is in place: a growing FTexts could move
        // short strings and leave earlier c_str() pointers dangling.
        for (const auto& [name, patterns] : FTexts) FTypes.push_back({name.c_str(), patterns.c_str()});
    }
    void ApplyTo(IFileDialog& dialog) const {
        // An empty filter list leaves the dialog's file types untouched.
        if (!FTypes.empty()) dialog.SetFileTypes(static_cast<UINT>(FTypes.size()), FTypes.data());
    }

private:
    std::vector<std::pair<std::wstring, std::wstring>> FTexts;
    std::vector<COMDLG_FILTERSPEC> FTypes;
};

// Empty when the item has no file-system path or the call fails; the callers drop such items.
std::string ItemPath(IShellItem& item) {
    PWSTR raw = nullptr;
    if (FAILED(item.GetDisplayName(SIGDN_FILESYSPATH, &raw)) || !raw) return {};
    const std::unique_ptr<wchar_t, CoTaskMemFreer> path(raw);
    return Utf8FromWide(path.get());
}

// A proposed name with a folder (the last file saved) opens the dialog in
// that folder with the file's name filled in.
void ProposeFile(IFileDialog& dialog, const std::string& proposedName) {
    // No name means the dialog keeps its own default folder and name.
    if (proposedName.empty()) return;
    // "C:\pics\shot.png" gives the folder "C:\pics\" and the name "shot.png"; a bare "shot.png"
    // sets only the name. A folder that cannot be parsed is skipped silently.
    const std::size_t slash = proposedName.find_last_of("\\/");
    if (slash != std::string::npos) {
        const std::wstring folderPath = WideFromUtf8(proposedName.substr(0, slash + 1));
        const ComPtr<IShellItem> folder = MakeCom<IShellItem>([&](IShellItem** p) {
            return SHCreateItemFromParsingName(folderPath.c_str(), nullptr, IID_IShellItem, reinterpret_cast<void**>(p));
        });
        if (folder) dialog.SetFolder(folder.get());
    }
    dialog.SetFileName(WideFromUtf8(slash == std::string::npos ? proposedName : proposedName.substr(slash + 1)).c_str());
}

// Creates the in-process COM object for cls and asks it for interface T; null on any failure.
template <typename T>
ComPtr<T> NewComObject(REFCLSID cls) {
    return MakeCom<T>([&](T** p) {
        return CoCreateInstance(cls, nullptr, CLSCTX_INPROC_SERVER, __uuidof(T), reinterpret_cast<void**>(p));
    });
}

class Win32Desktop final : public IDesktop {
public:
    void SetClipboardText(const std::string& text) override {
        const std::wstring wide = WideFromUtf8(text);
        // Counts the terminating NUL: "ab" takes 3 wide characters, 6 bytes.
        const std::size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
        // The memory is filled before the clipboard is opened, so the clipboard is held only for
        // the handover; SetClipboardData takes movable memory.
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
        if (!memory) return;
        if (void* p = GlobalLock(memory)) {
            std::memcpy(p, wide.c_str(), bytes);
            GlobalUnlock(memory);
        }
        ClipboardLock clipboard(FWindow.Handle());
        // Once SetClipboardData took it, the memory belongs to the system.
        if (!clipboard || !EmptyClipboard() || !SetClipboardData(CF_UNICODETEXT, memory)) GlobalFree(memory);
    }

    std::string ClipboardText() override {
        // No open clipboard or no Unicode text on it gives an empty string, since GlobalWideText
        // turns a null handle into empty.
        ClipboardLock clipboard(FWindow.Handle());
        if (!clipboard) return {};
        return GlobalWideText(GetClipboardData(CF_UNICODETEXT));
    }

    void ShowMessage(const std::string& text) override {
        // No owner window; topmost and brought to the foreground so the warning is not left behind
        // other windows.
        MessageBoxW(nullptr, WideFromUtf8(text).c_str(), kCaption, MB_OK | MB_ICONWARNING | MB_TOPMOST | MB_SETFOREGROUND);
    }

    // True only for Yes; any other result, including a failed call, gives false.
    bool AskYesNo(const std::string& text) override {
        return MessageBoxW(nullptr, WideFromUtf8(text).c_str(), kCaption,
                           MB_YESNO | MB_ICONQUESTION | MB_TOPMOST | MB_SETFOREGROUND) == IDYES;
    }

    std::vector<std::string> ChooseOpenFiles(const std::vector<FileFilter>& filters) override {
        std::vector<std::string> result;
        const ComPtr<IFileOpenDialog> dialog = NewComObject<IFileOpenDialog>(CLSID_FileOpenDialog);
        if (!dialog) return result;
        // The dialog's own options are read first so the added flags keep its defaults.
        FILEOPENDIALOGOPTIONS options = 0;
        dialog->GetOptions(&options);
        dialog->SetOptions(options | FOS_ALLOWMULTISELECT | FOS_FILEMUSTEXIST | FOS_FORCEFILESYSTEM);
        const FileTypeTable types(filters);
        types.ApplyTo(*dialog);
        IShellItemArray* rawItems = nullptr;
        // Show fails when the user cancels as well as on errors; either way the result is empty.
        if (FAILED(dialog->Show(nullptr)) || FAILED(dialog->GetResults(&rawItems))) return result;
        const ComPtr<IShellItemArray> items(rawItems);
        DWORD count = 0;
        items->GetCount(&count);
        // Items that cannot be fetched or have no file path are skipped, so the list may hold
        // fewer paths than were picked.
        for (DWORD i = 0; i < count; ++i) {
            IShellItem* rawItem = nullptr;
            if (FAILED(items->GetItemAt(i, &rawItem))) continue;
            const ComPtr<IShellItem> item(rawItem);
            if (std::string path = ItemPath(*item); !path.empty()) result.push_back(std::move(path));
        }
        return result;
    }

    std::optional<SaveChoice> ChooseSaveFile(const std::vector<FileFilter>& filters, int filterIndex,
                                             const std::string& defaultSuffix,
                                             const std::string& proposedName) override {
        const ComPtr<IFileSaveDialog> dialog = NewComObject<IFileSaveDialog>(CLSID_FileSaveDialog);
        if (!dialog) return std::nullopt;
        FILEOPENDIALOGOPTIONS options = 0;
        dialog->GetOptions(&options);
        // The caller decides about an existing file, as on the other systems.
        dialog->SetOptions((options | FOS_FORCEFILESYSTEM) & ~FOS_OVERWRITEPROMPT);
        const FileTypeTable types(filters);
        types.ApplyTo(*dialog);
        // filterIndex is 1-based like the dialog's own index; anything outside 1..filters.size()
        // leaves the dialog's choice.
        if (filterIndex >= 1 && filterIndex <= static_cast<int>(filters.size()))
            dialog->SetFileTypeIndex(static_cast<UINT>(filterIndex));
        // A leading dot is dropped because the dialog takes the extension bare: ".png" becomes
        // "png".
        const std::string suffix = defaultSuffix.rfind('.', 0) == 0 ? defaultSuffix.substr(1) : defaultSuffix;
        if (!suffix.empty()) dialog->SetDefaultExtension(WideFromUtf8(suffix).c_str());
        ProposeFile(*dialog, proposedName);
        IShellItem* rawItem = nullptr;
        // A cancelled dialog returns nullopt, as does a chosen item without a file-system path.
        if (FAILED(dialog->Show(nullptr)) || FAILED(dialog->GetResult(&rawItem))) return std::nullopt;
        const ComPtr<IShellItem> item(rawItem);
        SaveChoice choice;
        choice.fileName = ItemPath(*item);
        if (choice.fileName.empty()) return std::nullopt;
        UINT chosen = 1;
        // The type the user ended on is reported back only when the dialog gives an index of at
        // least 1.
        if (SUCCEEDED(dialog->GetFileTypeIndex(&chosen)) && chosen >= 1) choice.filterIndex = static_cast<int>(chosen);
        return choice;
    }

protected:
    void LaunchBrowser(const std::string& url) override {
        // Only http and https addresses come here (OpenUrl checks): the shell
        // hands them to the default browser. A result of 32 or less is a failure.
        const auto result = reinterpret_cast<INT_PTR>(
            ShellExecuteW(nullptr, L"open", WideFromUtf8(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
        if (result <= 32) BrowserFailed(url);
    }

private:
    // The clipboard's owner while this program holds its text.
    MessageWindow FWindow{MessageWindow::Kind::MessageOnly, nullptr};
};

}  // namespace

// Each desktop makes its own message-only window, which owns the clipboard while the program's
// text is on it.
std::unique_ptr<IDesktop> CreateWin32Desktop() { return std::make_unique<Win32Desktop>(); }

}  // namespace platform::win32
