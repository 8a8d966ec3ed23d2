#include "common/file_io.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Closes a descriptor when it goes out of scope.
class TFd {
public:
    explicit TFd(int fd) : FFd(fd) {}
    ~TFd() { Close(); }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return FFd; }
    int Release() {
        const int fd = FFd;
        FFd = -1;
        return fd;
    }
    bool Close() {
        if (FFd < 0) return true;
        const int rc = ::close(FFd);
        FFd = -1;
        return rc == 0;
    }

private:
    int FFd;
};

// errno of a failed call, never 0 (a call may fail without setting it).
int LastError() { return errno != 0 ? errno : EIO; }

bool WriteAll(int fd, const uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

std::string ResolveTarget(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) return path;
    return resolved;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A hidden file beside target that did not exist before, open for writing.
// Created with mode (less the umask), so a new file never passes through a
// wider mode than it ends with.
int CreateTemporary(const std::string& folder, const std::string& target, mode_t mode, std::string& name) {
    std::random_device random;
    const std::string prefix = folder + "/." + BaseNameOf(target) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const uint64_t tag = (uint64_t{random()} << 32) ^ random();
        name = prefix + std::to_string(tag % 1000000000000ull);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

TFileReader::~TFileReader() { Close(); }

void TFileReader::Close() {
    if (FHandle >= 0) ::close(static_cast<int>(FHandle));
    FHandle = -1;
}

bool TFileReader::Open(const std::string& Path) {
    Close();
    FSize = 0;
    FError = 0;
    // Non-blocking open: a pipe at the path must not hang the reader.
    TFd fd(::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0) {
        FError = LastError();
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        FError = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    FSize = static_cast<uint64_t>(st.st_size);
    FHandle = fd.Release();
    return true;
}

int64_t TFileReader::Read(void* Dest, std::size_t Count) {
    if (FHandle < 0) {
        FError = EBADF;
        return -1;
    }
    auto* out = static_cast<char*>(Dest);
    std::size_t done = 0;
    while (done < Count) {
        const ssize_t n = ::read(static_cast<int>(FHandle), out + done, Count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            FError = LastError();
            return -1;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<int64_t>(done);
}

TFileWrite ReplaceFileAtomically(const std::string& Path, std::span<const uint8_t> Content, mode_t NewFileMode) {
    TFileWrite result;
    if (Path.empty() || Path.back() == '/') {
        result.Error = EISDIR;
        return result;
    }
    const std::string target = ResolveTarget(Path);
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) {
        result.Error = EISDIR;  // rename would fail too, but say why
        return result;
    }

    const std::string folder = FolderOf(target);
    std::string temp;
    TFd fd(CreateTemporary(folder, target, exists ? S_IRUSR | S_IWUSR : NewFileMode, temp));
    if (fd.Get() < 0) {
        result.Error = LastError();
        return result;
    }

    auto step = [&](bool ok) {
        if (!ok && result.Error == 0) result.Error = LastError();
        return ok;
    };
    if (exists) {
        // Best effort: only the owner or root may hand the file to its old owner.
        if (::fchown(fd.Get(), old.st_uid, old.st_gid) != 0) { /* keep our own ownership */ }
        step(::fchmod(fd.Get(), old.st_mode & 07777) == 0);
    }
    if (result.Ok()) step(WriteAll(fd.Get(), Content.data(), Content.size()));
    if (result.Ok()) step(::fsync(fd.Get()) == 0);
    const bool closed = fd.Close();
    if (result.Ok()) step(closed);
    if (result.Ok()) step(::rename(temp.c_str(), target.c_str()) == 0);
    if (!result.Ok()) {
        ::unlink(temp.c_str());
        return result;
    }
    // Make the rename itself durable.
    TFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() >= 0) ::fsync(dir.Get());
    return result;
}

std::optional<TFileStamp> StampOfFile(const std::string& Path) {
    struct stat st {};
    if (::stat(Path.c_str(), &st) != 0) return std::nullopt;
    auto nanoseconds = [](const timespec& t) { return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec; };
    return TFileStamp{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                      static_cast<uint64_t>(st.st_size), nanoseconds(st.st_mtim), nanoseconds(st.st_ctim)};
}

bool IsWriteProtected(const std::string& Path) {
    struct stat st {};
    if (::stat(Path.c_str(), &st) != 0) return false;
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(Path.c_str(), W_OK) != 0;
}
