// The parts of file_io.h every system shares; the system calls are in
// file_io_posix.cpp and file_io_win32.cpp.
#include "common/file_io.h"

TFileWrite ReplaceFileAtomically(const std::string& Path, std::string_view Content, mode_t NewFileMode) {
    return ReplaceFileAtomically(
        Path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(Content.data()), Content.size()),
        NewFileMode);
}

std::filesystem::path PathFromUtf8(std::string_view Utf8) {
    return std::filesystem::path(std::u8string(Utf8.begin(), Utf8.end()));
}

std::string Utf8FromPath(const std::filesystem::path& Path) {
    const std::u8string utf8 = Path.u8string();
    return std::string(utf8.begin(), utf8.end());
}
