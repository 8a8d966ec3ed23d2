// The parts of file_io.h every system shares; the system calls are in
// file_io_posix.cpp and file_io_win32.cpp.
#include "common/file_io.h"

#include <cerrno>

namespace {

// Reads a regular file's bytes into out (a std::string or a byte vector).
template <typename Buffer>
TFileRead ReadInto(const std::string& path, Buffer& out) {
    TFileRead result;
    out.clear();
    TFileReader file;
    if (!file.Open(path)) {
        result.Error = file.Error();
        result.Ok = result.Error == ENOENT || result.Error == ENOTDIR;
        result.Exists = !result.Ok;  // there, but not for us (no permission, a folder, say)
        return result;
    }
    result.Exists = true;
    out.reserve(static_cast<std::size_t>(file.Size()));
    char buffer[65536];
    for (int64_t n; (n = file.Read(buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            result.Error = file.Error();
            out.clear();
            return result;
        }
        out.insert(out.end(), buffer, buffer + n);
    }
    result.Ok = true;
    return result;
}

}  // namespace

TFileRead ReadWholeFile(const std::string& Path) {
    std::string content;
    TFileRead result = ReadInto(Path, content);
    result.Content = std::move(content);
    return result;
}

bool ReadWholeFile(const std::string& Path, std::vector<uint8_t>& Bytes) {
    const TFileRead result = ReadInto(Path, Bytes);
    return result.Exists && result.Ok;
}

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
