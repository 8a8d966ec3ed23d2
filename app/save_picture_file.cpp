#include "app/save_picture_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>

#include "upload/picture_prep.h"

namespace fs = std::filesystem;

namespace app {
namespace {

std::string Reason(int err) { return std::strerror(err); }

// A name in the target's folder that no file has yet; the descriptor is open for writing.
int CreateTemporary(const std::string& Target, std::string& TempName) {
    static std::atomic<unsigned> counter{0};
    const auto stamp = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    for (int attempt = 0; attempt < 100; ++attempt) {
        TempName = Target + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(stamp % 1000000) + "-" +
                   std::to_string(counter++);
        const int fd = ::open(TempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

std::string ForceSaveExtension(const std::string& FileName, int FilterIndex) {
    const std::string ext = FilterIndex == kSaveFilterPng ? ".png" : ".jpg";
    const std::size_t slash = FileName.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = FileName.rfind('.');
    // A leading dot starts a hidden file's name, not an extension.
    if (dot == std::string::npos || dot <= nameStart) return FileName + ext;
    return FileName.substr(0, dot) + ext;
}

bool WriteFileAtomically(const std::string& Target, const std::vector<uint8_t>& Bytes, std::string& Error) {
    // Saving over a link writes the file it points to; the link stays.
    std::string target = Target;
    std::error_code ec;
    if (fs::is_symlink(target, ec)) {
        const fs::path resolved = fs::weakly_canonical(target, ec);
        if (!ec) target = resolved.string();
    }

    std::string temp;
    const int fd = CreateTemporary(target, temp);
    if (fd < 0) {
        Error = Reason(errno);
        return false;
    }
    std::size_t done = 0;
    int err = 0;
    while (done < Bytes.size()) {
        const ssize_t n = ::write(fd, Bytes.data() + done, Bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    struct stat old {};
    if (err == 0 && ::stat(target.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err == 0 && ::rename(temp.c_str(), target.c_str()) != 0) err = errno;
    if (err != 0) {
        ::unlink(temp.c_str());
        Error = Reason(err);
        return false;
    }
    return true;
}

bool SaveScreenshotAs(const std::string& Source, const std::string& Target, bool AsPng, std::string& Error) {
    std::error_code ec;
    if (AsPng && fs::equivalent(Source, Target, ec)) return true;  // already there, unchanged
    std::vector<uint8_t> bytes;
    if (AsPng) {
        if (!upload::ReadWholeFile(Source, bytes)) {
            Error = "не удалось прочитать снимок экрана";
            return false;
        }
    } else if (!upload::PngFileToJpeg(Source, kSaveJpegQuality, bytes)) {
        Error = "не удалось преобразовать снимок экрана в JPEG";
        return false;
    }
    return WriteFileAtomically(Target, bytes, Error);
}

}  // namespace app
