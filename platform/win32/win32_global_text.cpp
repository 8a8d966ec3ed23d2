/*
 * Reads a global block's UTF-16 text as UTF-8, stopping at the first NUL or the block's end; a
 * null handle or failed lock gives an empty string.
 */
#include "platform/win32/win32_global_text.h"

#include "common/wide_text.h"

namespace platform::win32 {

std::string GlobalWideText(HGLOBAL global) {
    const auto* text = global ? static_cast<const wchar_t*>(GlobalLock(global)) : nullptr;
    if (!text) return {};
    const std::size_t limit = GlobalSize(global) / sizeof(wchar_t);
    std::size_t length = 0;
    while (length < limit && text[length] != L'\0') ++length;
    std::string out = Utf8FromWide(std::wstring_view(text, length));
    GlobalUnlock(global);
    return out;
}

}  // namespace platform::win32
