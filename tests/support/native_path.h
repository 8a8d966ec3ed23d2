#pragma once
// Absolute paths in test tables, written once in the POSIX form:
// "/home/u/a.png" stands for "C:\home\u\a.png" on Windows, where a path
// without a drive is not absolute. Anything else (addresses, relative
// names) is left as it is.
#include <string>
#include <vector>

namespace testsupport {

inline std::string NativePath(std::string path) {
#ifdef _WIN32
    if (path.empty() || path.front() != '/') return path;
    for (char& c : path)
        if (c == '/') c = '\\';
    path.insert(0, "C:");
#endif
    return path;
}

inline std::vector<std::string> NativePaths(std::vector<std::string> paths) {
    for (std::string& path : paths) path = NativePath(path);
    return paths;
}

// NativePath of each line of a text ("\n" or "\r\n" between them).
inline std::string NativeLines(const std::string& text) {
    std::string out;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        out += NativePath(text.substr(start, end == std::string::npos ? std::string::npos : end + 1 - start));
        if (end == std::string::npos) return out;
        start = end + 1;
    }
}

// The "file://" address of an absolute path of this system.
inline std::string FileUri(std::string path) {
#ifdef _WIN32
    for (char& c : path)
        if (c == '\\') c = '/';
    return "file:///" + path;
#else
    return "file://" + path;
#endif
}

}  // namespace testsupport
