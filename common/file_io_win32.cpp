// Whole-file reads and replacement on Windows: paths are UTF-8 and go to the
// W functions as UTF-16. The replacement is a temporary file in the target's
// folder, flushed, then renamed over the target, so the file is at every
// moment the old one or the complete new one.
//
// Windows refuses to rename over a file that someone has open (a viewer, a
// reader of ours) unless it offers POSIX rename semantics (Windows 10 1809
// and later): there the rename is done that way; elsewhere a file held open
// briefly is waited for, and one held longer makes the write fail, leaving
// the old file whole.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "common/file_io.h"
#include "common/wide_text.h"

namespace {

// Closes a handle when it goes out of scope.
class THandle {
public:
    explicit THandle(HANDLE handle) : FHandle(handle) {}
    ~THandle() { Close(); }
    THandle(const THandle&) = delete;
    THandle& operator=(const THandle&) = delete;
    HANDLE Get() const { return FHandle; }
    HANDLE Release() {
        const HANDLE handle = FHandle;
        FHandle = INVALID_HANDLE_VALUE;
        return handle;
    }
    bool Valid() const { return FHandle != INVALID_HANDLE_VALUE; }
    bool Close() {
        if (!Valid()) return true;
        const BOOL ok = CloseHandle(FHandle);
        FHandle = INVALID_HANDLE_VALUE;
        return ok != 0;
    }

private:
    HANDLE FHandle;
};

// The errno value that says the same as the last Windows error (never 0).
int LastError() {
    switch (GetLastError()) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_INVALID_DRIVE: return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION: return EACCES;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return EEXIST;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return ENOSPC;
        case ERROR_WRITE_PROTECT: return EROFS;
        case ERROR_DIRECTORY: return ENOTDIR;
        default: return EIO;
    }
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

std::size_t LastSeparator(const std::string& path) { return path.find_last_of("/\\"); }

std::string FolderOf(const std::string& path) {
    const std::size_t slash = LastSeparator(path);
    if (slash == std::string::npos) return ".";
    if (slash == 0 || (slash == 2 && path[1] == ':')) return path.substr(0, slash + 1);  // "\" or "C:\"
    return path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
    const std::size_t slash = LastSeparator(path);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool WriteAll(HANDLE file, const uint8_t* data, std::size_t size) {
    while (size > 0) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, data, chunk, &written, nullptr)) return false;
        data += written;
        size -= written;
    }
    return true;
}

// Renames the open file over target, replacing it even while others have it
// open, where the system offers that (FileRenameInfoEx, POSIX semantics).
bool RenameOverOpenFile(HANDLE file, const std::wstring& target) {
    constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
    constexpr DWORD kReplaceIfExists = 0x1, kPosixSemantics = 0x2;
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    const DWORD flags = kReplaceIfExists | kPosixSemantics;
    std::memcpy(info, &flags, sizeof flags);  // the Flags member of the union that starts the record
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
    std::memcpy(info->FileName, target.c_str(), info->FileNameLength);
    return SetFileInformationByHandle(file, kFileRenameInfoEx, info, static_cast<DWORD>(buffer.size())) != 0;
}

// MoveFileExW, waiting up to a second while the target is held open.
bool MoveOver(const std::wstring& temp, const std::wstring& target) {
    for (int attempt = 0;; ++attempt) {
        if (MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
        const DWORD error = GetLastError();
        if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) || attempt == 50) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// A new file beside target, open for writing; its name in name.
HANDLE CreateTemporary(const std::string& folder, const std::string& target, std::wstring& name) {
    std::random_device random;
    const std::string prefix = folder + (IsSeparator(folder.back()) ? "" : "\\") + "." + BaseNameOf(target) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const uint64_t tag = (uint64_t{random()} << 32) ^ random();
        name = WideFromUtf8(prefix + std::to_string(tag % 1000000000000ull) + ".tmp");
        const HANDLE file =
            CreateFileW(name.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) return file;
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return INVALID_HANDLE_VALUE;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
}

}  // namespace

TFileReader::~TFileReader() { Close(); }

void TFileReader::Close() {
    if (FHandle != -1) CloseHandle(reinterpret_cast<HANDLE>(FHandle));
    FHandle = -1;
}

bool TFileReader::Open(const std::string& Path) {
    Close();
    FSize = 0;
    FError = 0;
    const std::wstring wide = WideFromUtf8(Path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        FError = EISDIR;
        return false;
    }
    THandle file(CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) {
        FError = LastError();
        return false;
    }
    LARGE_INTEGER size{};
    if (GetFileType(file.Get()) != FILE_TYPE_DISK || !GetFileSizeEx(file.Get(), &size)) {
        FError = EINVAL;  // a device or a pipe
        return false;
    }
    FSize = static_cast<uint64_t>(size.QuadPart);
    FHandle = reinterpret_cast<intptr_t>(file.Release());
    return true;
}

int64_t TFileReader::Read(void* Dest, std::size_t Count) {
    if (FHandle == -1) {
        FError = EBADF;
        return -1;
    }
    auto* out = static_cast<char*>(Dest);
    std::size_t done = 0;
    while (done < Count) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(Count - done, 1u << 30));
        DWORD n = 0;
        if (!ReadFile(reinterpret_cast<HANDLE>(FHandle), out + done, chunk, &n, nullptr)) {
            FError = LastError();
            return -1;
        }
        if (n == 0) break;
        done += n;
    }
    return static_cast<int64_t>(done);
}

// The file mode has no counterpart here: a new file gets the folder's
// inherited permissions; an existing one keeps its hidden and system marks.
TFileWrite ReplaceFileAtomically(const std::string& Path, std::span<const uint8_t> Content, mode_t) {
    TFileWrite result;
    if (Path.empty() || IsSeparator(Path.back())) {
        result.Error = EISDIR;
        return result;
    }
    const std::wstring target = WideFromUtf8(Path);
    const DWORD old = GetFileAttributesW(target.c_str());
    const bool exists = old != INVALID_FILE_ATTRIBUTES;
    if (exists && (old & FILE_ATTRIBUTE_DIRECTORY)) {
        result.Error = EISDIR;
        return result;
    }
    if (exists && (old & FILE_ATTRIBUTE_READONLY)) {
        result.Error = EACCES;  // the move would be refused too; say why first
        return result;
    }

    std::wstring temp;
    THandle file(CreateTemporary(FolderOf(Path), Path, temp));
    if (!file.Valid()) {
        result.Error = LastError();
        return result;
    }
    auto step = [&](bool ok) {
        if (!ok && result.Error == 0) result.Error = LastError();
        return ok;
    };
    step(WriteAll(file.Get(), Content.data(), Content.size()));
    if (result.Ok()) step(FlushFileBuffers(file.Get()) != 0);
    if (result.Ok() && exists) {
        constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
        if (old & kKept) {
            FILE_BASIC_INFO basic{};  // zero times: left as they are
            basic.FileAttributes = old & kKept;
            step(SetFileInformationByHandle(file.Get(), FileBasicInfo, &basic, sizeof basic) != 0);
        }
    }
    const bool renamed = result.Ok() && RenameOverOpenFile(file.Get(), target);
    const bool closed = file.Close();
    if (result.Ok() && !renamed) {
        step(closed);
        if (result.Ok()) step(MoveOver(temp, target));
    }
    if (!result.Ok()) DeleteFileW(temp.c_str());
    return result;
}

std::optional<TFileStamp> StampOfFile(const std::string& Path) {
    // Attributes only: opening this way disturbs no one, folders included.
    THandle file(CreateFileW(WideFromUtf8(Path).c_str(), FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.Valid()) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    FILE_BASIC_INFO times{};
    if (!GetFileInformationByHandle(file.Get(), &info) ||
        !GetFileInformationByHandleEx(file.Get(), FileBasicInfo, &times, sizeof times))
        return std::nullopt;
    auto join = [](DWORD high, DWORD low) { return (uint64_t{high} << 32) | low; };
    // FILETIME counts steps of 100 nanoseconds.
    return TFileStamp{info.dwVolumeSerialNumber, join(info.nFileIndexHigh, info.nFileIndexLow),
                      join(info.nFileSizeHigh, info.nFileSizeLow), times.LastWriteTime.QuadPart * 100,
                      times.ChangeTime.QuadPart * 100};
}

bool IsWriteProtected(const std::string& Path) {
    const DWORD attributes = GetFileAttributesW(WideFromUtf8(Path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}
