// The autostart entry on Windows: a value of the user's Run key named by the
// program's title, holding the quoted path of the executable and "/hide".
// The key is opened, never created.
#include <windows.h>

#include "common/wide_text.h"
#include "platform/autostart.h"

namespace platform {
namespace {

constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

struct KeyCloser {
    void operator()(HKEY key) const { RegCloseKey(key); }
};
using UniqueKey = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyCloser>;

class RunValueEntry final : public IAutoStartEntry {
public:
    RunValueEntry(UniqueKey key, std::wstring name, std::wstring data)
        : FKey(std::move(key)), FName(std::move(name)), FData(std::move(data)) {}

    bool Exists() override {
        return RegQueryValueExW(FKey.get(), FName.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    }

    void Create() override {
        RegSetValueExW(FKey.get(), FName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(FData.c_str()),
                       static_cast<DWORD>((FData.size() + 1) * sizeof(wchar_t)));
    }

    void Remove() override { RegDeleteValueW(FKey.get(), FName.c_str()); }

private:
    UniqueKey FKey;
    std::wstring FName;
    std::wstring FData;
};

}  // namespace

std::unique_ptr<IAutoStartEntry> AutoStartEntry(const std::string& Title, const std::string& ExePath) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return nullptr;
    // Quoted: unquoted, a path with blanks would start another program.
    return std::make_unique<RunValueEntry>(UniqueKey(key), WideFromUtf8(Title),
                                           L"\"" + WideFromUtf8(ExePath) + L"\" /hide");
}

std::string ProgramCommand(const std::string& ExePath) {
    return ExePath.find(' ') == std::string::npos ? ExePath : "\"" + ExePath + "\"";
}

}  // namespace platform
