#include "upload/upload_answer.h"

#include "common/text.h"
#include "common/url_text.h"
#include "common/web_address.h"

namespace upload {
namespace {

bool IsAsciiAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

template <typename Pred>
bool AllOf(std::string_view s, Pred pred) {
    for (const char c : s)
        if (!pred(c)) return false;
    return true;
}

}  // namespace

std::string DecodeAnswerText(std::string_view Bytes) {
    if (Bytes.substr(0, 3) == "\xEF\xBB\xBF") Bytes.remove_prefix(3);
    return Utf8Bytes(Bytes);
}

std::optional<std::string> AnswerValue(const std::vector<std::string>& Lines, std::string_view Key) {
    for (const auto& line : Lines) {
        const auto eq = line.find('=');
        const std::string_view key = std::string_view(line).substr(0, eq == std::string::npos ? line.size() : eq);
        if (eq == std::string::npos) {
            // A line without "=" is a key with an empty value.
            if (EqualsNoCaseAscii(key, Key)) return std::string();
            continue;
        }
        if (EqualsNoCaseAscii(key, Key)) return line.substr(eq + 1);
    }
    return std::nullopt;
}

bool IsUploadServerName(std::string_view Name) {
    return !Name.empty() && Name.size() <= 63 && AllOf(Name, [](char c) { return IsAsciiAlnum(c) || c == '-'; });
}

bool IsPuid(std::string_view Puid) {
    return !Puid.empty() && Puid.size() <= kMaxPuidChars &&
           AllOf(Puid, [](char c) { return IsAsciiAlnum(c) || c == '-' || c == '_'; });
}

bool IsVersionText(std::string_view Version) {
    return Version.size() <= 32 &&
           AllOf(Version, [](char c) { return IsAsciiAlnum(c) || c == '.' || c == '-' || c == '_'; });
}

TParamsAnswer ParseParamsAnswer(std::string_view Body) {
    const std::vector<std::string> lines = SplitLines(DecodeAnswerText(Body));
    TParamsAnswer a;
    if (const auto puid = AnswerValue(lines, "puid"); puid && IsPuid(*puid)) a.Puid = *puid;
    const auto usn = AnswerValue(lines, "usn");
    if (!usn || !IsUploadServerName(*usn)) return a;
    a.Usn = *usn;
    const std::string appver = AnswerValue(lines, "appver").value_or("");
    if (IsVersionText(appver)) a.AppVer = appver;
    return a;
}

std::optional<TUploadAddresses> ParsePicAnswer(std::string_view Body) {
    const std::vector<std::string> lines = SplitLines(DecodeAnswerText(Body));
    if (lines.size() < 3) return std::nullopt;
    for (std::size_t i = 0; i < 3; ++i)
        if (!IsWebAddress(lines[i])) return std::nullopt;
    TUploadAddresses a{lines[0], lines[1], lines[2], {}};
    if (lines.size() > 3 && !lines[3].empty()) {
        if (!IsWebAddress(lines[3])) return std::nullopt;
        a.ShortUrl = lines[3];
    }
    return a;
}

}  // namespace upload
