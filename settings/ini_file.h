#pragma once
// TIniFile: one INI file on disk, read and written by section and key (text
// rules in settings/ini_text.h).
//
// Nothing is cached: every read looks at the file as it is, and every write
// reads the file as it is at that moment, changes the one key and replaces the
// file atomically (a temporary file beside it, written, flushed to disk, then
// renamed over it). A failed write therefore leaves the old file whole. A new
// file is created readable by its owner only (it may hold a proxy password);
// an existing file keeps its mode. A file without any write permission is
// treated as protected and never replaced. Reading never creates the file.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

    std::string FFileName;
};
