#include "settings/ini_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include "common/file_io.h"
#include "settings/ini_text.h"

namespace {

// A file the user made read-only stays as it is, also for root, who could
// otherwise replace it through the folder.
bool IsWriteProtected(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.c_str(), W_OK) != 0;
}

}  // namespace

TIniFile::TIniFile(std::string FileName) : FFileName(std::move(FileName)) {}

std::optional<std::string> TIniFile::ReadValue(std::string_view Section, std::string_view Key) const {
    const TFileRead file = ReadWholeFile(FFileName);
    if (!file.Exists || !file.Ok) return std::nullopt;
    std::optional<std::string> raw = FindIniRawValue(file.Content, Section, Key);
    if (!raw) return std::nullopt;
    return DecodeIniValue(*raw);
}

std::string TIniFile::ReadString(std::string_view Section, std::string_view Key, const std::string& Default) const {
    std::optional<std::string> value = ReadValue(Section, Key);
    return value ? *value : Default;
}

int32_t TIniFile::ReadInteger(std::string_view Section, std::string_view Key, int32_t Default) const {
    const std::optional<std::string> value = ReadValue(Section, Key);
    if (!value) return Default;
    return ParseIniInteger(*value).value_or(Default);
}

bool TIniFile::ReadBool(std::string_view Section, std::string_view Key, bool Default) const {
    return ReadInteger(Section, Key, Default ? 1 : 0) != 0;
}

bool TIniFile::WriteString(std::string_view Section, std::string_view Key, std::string_view Value) {
    return WriteEncoded(Section, Key, EncodeIniValue(Value));
}

bool TIniFile::WriteInteger(std::string_view Section, std::string_view Key, int32_t Value) {
    return WriteEncoded(Section, Key, std::to_string(Value));
}

bool TIniFile::WriteBool(std::string_view Section, std::string_view Key, bool Value) {
    return WriteEncoded(Section, Key, Value ? "1" : "0");
}

bool TIniFile::WriteEncoded(std::string_view Section, std::string_view Key, std::string_view Encoded) {
    const TFileRead file = ReadWholeFile(FFileName);
    if (!file.Ok) return false;
    const std::string updated = SetIniRawValue(file.Content, Section, Key, Encoded);
    // Storing what is already there needs no write (and no permission).
    if (file.Exists && updated == file.Content) return true;
    if (file.Exists && IsWriteProtected(FFileName)) return false;
    return ReplaceFileAtomically(FFileName, updated, kPrivateFileMode).Ok();
}
