#pragma once
// Whole-file reads, a file read in pieces, and crash-safe whole-file
// replacement: the one way every part of the program (settings, screenshots,
// saved pictures, uploads, the host's store) reads and writes files.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

// A std::filesystem path for a UTF-8 path, and back. The plain std::string
// conversions would read and write the ANSI code page on Windows.
std::filesystem::path PathFromUtf8(std::string_view Utf8);
std::string Utf8FromPath(const std::filesystem::path& Path);

struct TFileRead {
    bool Exists = false;   // false: there is no such file (a file we may not open exists)
    bool Ok = false;       // the content was read (or the file does not exist)
    int Error = 0;         // errno of the failed step when !Ok
    std::string Content;
};

// Reads a regular file whole. A missing file (or a missing folder on the
// way) is Ok with Exists false; a folder, a device or a pipe is not Ok.
TFileRead ReadWholeFile(const std::string& Path);

// The same for binary data: true only when the file exists and was read.
bool ReadWholeFile(const std::string& Path, std::vector<uint8_t>& Bytes);

// A regular file read from the start in pieces, for a reader that must not
// hold the whole file (an upload's body streams the picture it sends).
// Others may go on writing, renaming or deleting the file meanwhile.
class TFileReader {
public:
    TFileReader() = default;
    ~TFileReader();
    TFileReader(const TFileReader&) = delete;
    TFileReader& operator=(const TFileReader&) = delete;

    // False, with Error() set, when Path cannot be opened or is not a regular
    // file (a folder, a device; a pipe is refused without waiting for a writer).
    bool Open(const std::string& Path);
    uint64_t Size() const { return FSize; }
    // Reads Count bytes, fewer only where the file ends; -1 when a read fails.
    int64_t Read(void* Dest, std::size_t Count);
    int Error() const { return FError; }

private:
    void Close();

    intptr_t FHandle = -1;  // the descriptor, or the Windows handle
    uint64_t FSize = 0;
    int FError = 0;
};

// Mode of a file the replacement creates. A private file may hold a password
// (the INI file's proxy password); a public one gets the usual 0666 less the
// umask, like any file a program creates.
inline constexpr mode_t kPrivateFileMode = 0600;
inline constexpr mode_t kPublicFileMode = 0666;

struct TFileWrite {
    int Error = 0;  // errno of the step that failed; 0 when the file was replaced
    bool Ok() const { return Error == 0; }
};

// Replaces (or creates) Path with Content so that the file is at every moment
// either the old one or the complete new one: a temporary file in the same
// folder is written, flushed to disk and renamed over Path, then the folder
// is flushed so the rename survives a crash. A symbolic link is followed and
// its target replaced. An existing file keeps its mode (and, where allowed,
// its owner); a new one gets NewFileMode less the umask. On failure the
// temporary file is removed and Path is untouched.
TFileWrite ReplaceFileAtomically(const std::string& Path, std::span<const uint8_t> Content, mode_t NewFileMode);
TFileWrite ReplaceFileAtomically(const std::string& Path, std::string_view Content, mode_t NewFileMode);

// What tells whether a file changed without reading it: which file it is,
// its size and its modification and change times.
struct TFileStamp {
    uint64_t Device = 0;
    uint64_t Inode = 0;  // the file's index within its volume
    uint64_t Size = 0;
    int64_t ModifiedNs = 0;
    int64_t ChangedNs = 0;
    bool operator==(const TFileStamp&) const = default;
};

// The stamp of the file or folder at Path (links followed); nothing when
// there is none or it cannot be examined.
std::optional<TFileStamp> StampOfFile(const std::string& Path);

// Whether an existing file is one the user made read-only (no write
// permission bit at all, or none for us); false for a missing file.
bool IsWriteProtected(const std::string& Path);
