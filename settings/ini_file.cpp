#include "settings/ini_file.h"

#include "common/file_io.h"
#include "settings/ini_text.h"

TIniFile::TIniFile(std::string FileName) : FFileName(std::move(FileName)) {}

const TIniIndex* TIniFile::Parsed() const {
    const std::optional<TFileStamp> now = StampOfFile(FFileName);
    if (!now) {
        FStamp.reset();
        FIndex.reset();
        return nullptr;
    }
    if (FIndex && FStamp && *FStamp == *now) return FIndex.get();
    // Stamped before reading: a change during the read shows as another
    // stamp at the next read, never as old content under a new stamp.
    const TFileRead file = ReadWholeFile(FFileName);
    if (!file.Exists || !file.Ok) {
        FStamp.reset();
        FIndex.reset();
        return nullptr;
    }
    FIndex = std::make_unique<TIniIndex>(file.Content);
    FStamp = now;
    return FIndex.get();
}

std::optional<std::string> TIniFile::ReadValue(std::string_view Section, std::string_view Key) const {
    const TIniIndex* index = Parsed();
    if (!index) return std::nullopt;
    std::optional<std::string> raw = index->Find(Section, Key);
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
    // A file the user made read-only stays as it is, also for root, who could
    // otherwise replace it through the folder.
    if (file.Exists && IsWriteProtected(FFileName)) return false;
    // The next read parses the new file (its stamp differs anyway).
    FIndex.reset();
    return ReplaceFileAtomically(FFileName, updated, kPrivateFileMode).Ok();
}
