#include "upload/upload_answer.h"

#include "common/text.h"
#include "common/url_text.h"

namespace upload {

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
    if (Name.empty() || Name.size() > 63) return false;
    for (const char c : Name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        if (!ok) return false;
    }
    return true;
}

}  // namespace upload
