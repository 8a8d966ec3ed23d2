/*
 * Reads whole files and replaces them crash-safely. A replacement writes a uniquely named
 * temporary file beside the target, with any symbolic link resolved first. The file gets the old
 * mode (and owner where allowed) or the new-file mode, and is then written, synced and closed.
 * Finally it is renamed over the target and the folder is synced. TFd closes each descriptor on
 * every return path.
 */
#include "settings/atomic_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <string>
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
    bool Close() {
        if (FFd < 0) return true;
        const int rc = ::close(FFd);
        // Cleared even when close fails, so the destructor never closes the same number a second
        // time.
        FFd = -1;
        return rc == 0;
    }

private:
    int FFd;
};

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            // A write interrupted by a signal before writing anything is retried; a partial write
            // just advances the view.
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string ResolveTarget(const std::string& path) {
    struct stat st {};
    // Anything but a symbolic link, including a path that cannot be examined, is used as given.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) return path;
    return resolved;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    // A bare name lives in the current folder; "/x" lives in "/".
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

TFileRead ReadWholeFile(const std::string& Path) {
    TFileRead result;
    TFd fd(::open(Path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0) {
        // A missing file counts as read with empty content, so callers can tell absent from
        // unreadable.
        result.Ok = errno == ENOENT || errno == ENOTDIR;
        return result;
    }
    result.Exists = true;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return result;
        }
        if (n == 0) break;
        result.Content.append(buffer, static_cast<std::size_t>(n));
    }
    result.Ok = true;
    return result;
}

bool ReplaceFileAtomically(const std::string& Path, std::string_view Content, mode_t NewFileMode) {
    const std::string target = ResolveTarget(Path);
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;

    const std::string folder = FolderOf(target);
    // The temporary file stays in the target's folder because rename only replaces within one file
    // system; e.g. /etc/app.conf gives /etc/.app.conf.XXXXXX before mkstemp fills in the X's.
    std::string temp = folder + "/." + BaseNameOf(target) + ".XXXXXX";
    TFd fd(::mkstemp(temp.data()));
    if (fd.Get() < 0) return false;

    bool ok = true;
    if (exists) {
        // Best effort: only the owner or root may hand the file to its old owner.
        if (::fchown(fd.Get(), old.st_uid, old.st_gid) != 0) { /* keep our own ownership */ }
        ok = ::fchmod(fd.Get(), old.st_mode & 07777) == 0;
    } else {
        ok = ::fchmod(fd.Get(), NewFileMode) == 0;
    }
    ok = ok && WriteAll(fd.Get(), Content);
    ok = ok && ::fsync(fd.Get()) == 0;
    // Close runs even after an earlier failure, and a failed close alone also fails the
    // replacement.
    ok = fd.Close() && ok;
    ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // Make the rename itself durable.
    TFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() >= 0) ::fsync(dir.Get());
    return true;
}
