#pragma once
// Scratch folders and small file helpers for tests that work on real files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/file_io.h"

namespace testsupport {

// A new, empty folder under the temporary directory ("<prefix>-" and a
// random number; mkdtemp's promise on every system); the caller removes it.
// Empty when it could not be made.
inline std::string MakeTempDir(const std::string& prefix) {
    std::random_device random;
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path path = base / (prefix + "-" + std::to_string(random() % 1000000000u));
        std::error_code ec;
        if (std::filesystem::create_directory(path, ec)) return Utf8FromPath(path);
        if (ec) return {};
    }
    return {};
}

// A fresh folder under the temporary directory, removed with its content
// (made writable again first) when the test ends.
class TTempDir {
public:
    explicit TTempDir(const std::string& prefix = "vornika-test") : FPath(PathFromUtf8(MakeTempDir(prefix))) {
        if (FPath.empty()) throw std::runtime_error("cannot make a temporary folder");
    }
    ~TTempDir() {
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(FPath, ec);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            // Folders a test closed, and files it made read-only (which Windows
            // will not delete).
            const auto perms = it->is_directory(ec) ? std::filesystem::perms::owner_all
                                                    : std::filesystem::perms::owner_write;
            std::filesystem::permissions(it->path(), perms, std::filesystem::perm_options::add, ec);
        }
        std::filesystem::permissions(FPath, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(FPath, ec);
    }
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    const std::filesystem::path& Path() const { return FPath; }
    std::string File(const std::string& name) const { return Utf8FromPath(FPath / PathFromUtf8(name)); }

    // Names of everything in the folder, sorted.
    std::vector<std::string> List() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(FPath)) names.push_back(Utf8FromPath(e.path().filename()));
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path FPath;
};

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(PathFromUtf8(path), std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Permission bits of a file (links followed); 0 with a failed expectation
// when there is no file.
inline mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(PathFromUtf8(path), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace testsupport
