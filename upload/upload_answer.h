#pragma once
// Reading the service's answers: text lines, "key=value" lines of the upload
// parameters, and the picture's addresses. An answer comes from outside:
// only what has the expected shape is taken, the rest is ignored.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The four addresses the service returns for an uploaded picture.
struct TUploadAddresses {
    std::string Url;         // the picture file
    std::string ComUrl;      // the picture's page
    std::string PreviewUrl;  // the preview picture
    std::string ShortUrl;    // short address; empty when the answer had three lines
};

namespace upload {

// Longest user identifier kept, in characters.
inline constexpr std::size_t kMaxPuidChars = 128;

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

// Whether a user identifier may be kept, stored and sent back in the Cookie
// line: 1 to kMaxPuidChars of A-Z, a-z, 0-9, "-" and "_". Anything else
// (separators, line breaks, NUL, a huge text) is ignored.
bool IsPuid(std::string_view Puid);

// Whether a reported program version may be kept: empty, or 1 to 32 of
// A-Z, a-z, 0-9, ".", "-" and "_".
bool IsVersionText(std::string_view Version);

// The first answer: where to post, who we are, the newest version.
struct TParamsAnswer {
    std::string Puid;                // a new identifier; empty when none usable came
    std::optional<std::string> Usn;  // the upload server's label; nothing: do not post
    std::optional<std::string> AppVer;  // the version to keep (only with Usn); nothing: keep the old one
};
TParamsAnswer ParseParamsAnswer(std::string_view Body);

// The answer to the post: the picture's addresses, or nothing when it is not
// a successful upload. At least three lines, the first three web addresses
// (IsWebAddress); a fourth line, when there is one and it is not empty,
// must be one as well. Later lines are ignored.
std::optional<TUploadAddresses> ParsePicAnswer(std::string_view Body);

}  // namespace upload
