#pragma once
// TIniFile: one INI file on disk, read and written by section and key (text
// rules in settings/ini_text.h).
//
// Reads use the file as parsed when it was last read, until it changes on
// disk (another inode, size or modification time): a large file is not read
// again for every setting. Every write reads the file as it is at that
// moment, changes the one key and replaces the file atomically (a temporary
// file beside it, written, flushed to disk, then renamed over it), never
// writing back a cached copy. A failed write therefore leaves the old file
// whole. A new
// file is created readable by its owner only (it may hold a proxy password);
// an existing file keeps its mode. A file without any write permission is
// treated as protected and never replaced. Reading never creates the file.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/file_io.h"
#include "settings/ini_text.h"

class TIniFile {
public:
    explicit TIniFile(std::string FileName);

    const std::string& FileName() const { return FFileName; }

    // The decoded value, or nothing when the file, section or key is missing.
    std::optional<std::string> ReadValue(std::string_view Section, std::string_view Key) const;

    std::string ReadString(std::string_view Section, std::string_view Key, const std::string& Default) const;
    // Text that is not an integer gives the default.
    int32_t ReadInteger(std::string_view Section, std::string_view Key, int32_t Default) const;
    // Read as an integer: non-zero is true.
    bool ReadBool(std::string_view Section, std::string_view Key, bool Default) const;

    // Each returns false when the file could not be written; the file on disk
    // is then exactly as it was.
    bool WriteString(std::string_view Section, std::string_view Key, std::string_view Value);
    bool WriteInteger(std::string_view Section, std::string_view Key, int32_t Value);
    bool WriteBool(std::string_view Section, std::string_view Key, bool Value);

private:
    bool WriteEncoded(std::string_view Section, std::string_view Key, std::string_view Encoded);
    // The file as last read, read again first when it changed; null when it
    // does not exist or cannot be read.
    const TIniIndex* Parsed() const;

    std::string FFileName;
    mutable std::optional<TFileStamp> FStamp;  // of the file FIndex was read from
    mutable std::unique_ptr<TIniIndex> FIndex;
};
