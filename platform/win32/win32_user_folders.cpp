// The program's folder and the user's own folders on Windows: %APPDATA% and
// the Pictures known folder.
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <vector>

#include "common/wide_text.h"
#include "platform/user_folders.h"
#include "platform/win32/win32_handle.h"

namespace platform {
namespace {

std::wstring KnownFolder(REFKNOWNFOLDERID id) {
    PWSTR raw = nullptr;
    std::wstring path;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &raw)) && raw) path = raw;
    CoTaskMemFree(raw);
    return path;
}

std::wstring WithoutSeparator(std::wstring path) {
    while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
    return path;
}

}  // namespace

std::string CurrentExePath() {
    std::vector<wchar_t> buffer(MAX_PATH);
    while (true) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        if (n < buffer.size()) return Utf8FromWide(std::wstring_view(buffer.data(), n));
        buffer.resize(buffer.size() * 2);
    }
}

// Read-only attributes and access rules both count: the folder is writable
// when a file can be made in it.
bool CanWriteIn(const std::string& Folder) {
    std::wstring probe = WideFromUtf8(Folder);
    if (!probe.empty() && probe.back() != L'\\' && probe.back() != L'/') probe += L'\\';
    probe += L"vornika-write-test-" + std::to_wstring(GetCurrentProcessId()) + L".tmp";
    const win32::UniqueHandle file(CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                               FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    return win32::Valid(file);
}

UserFolders PerUserFolders() {
    std::wstring appData = WithoutSeparator(KnownFolder(FOLDERID_RoamingAppData));
    std::wstring pictures = WithoutSeparator(KnownFolder(FOLDERID_Pictures));
    if (pictures.empty()) pictures = appData;
    return {Utf8FromWide(appData + L"\\Vornika"), Utf8FromWide(pictures + L"\\Vornika")};
}

}  // namespace platform
