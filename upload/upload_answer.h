#pragma once
// Reading the service's answers: text lines, and "key=value" lines of the
// upload parameters.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace upload {

// The answer's bytes as text: UTF-8, with bytes that are not valid UTF-8
// replaced and a leading byte-order mark dropped.
std::string DecodeAnswerText(std::string_view Bytes);

// Value of the first line whose key (text before the first "=") equals Key
// without regard to ASCII case; nothing when no line has that key. Lines
// break at CR LF, CR or LF.
std::optional<std::string> AnswerValue(const std::vector<std::string>& Lines, std::string_view Key);

// Whether Name can stand as the leftmost label of a host name: 1 to 63 of
// A-Z, a-z, 0-9 and "-". Anything else could redirect the post elsewhere
// (another host, a port, a path, user info) and is refused.
bool IsUploadServerName(std::string_view Name);

}  // namespace upload
