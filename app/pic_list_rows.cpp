#include "app/pic_list_rows.h"

#include <cmath>

#include "common/text.h"
#include "popup/popup_wnd.h"

namespace app {
namespace {

constexpr std::size_t kNameMax = 43;
constexpr std::size_t kNameHead = 17;
constexpr std::size_t kNameTail = 23;

bool IsContinuationByte(unsigned char c) { return (c & 0xC0) == 0x80; }

// Byte offsets where each character of a UTF-8 text starts.
std::vector<std::size_t> CharacterStarts(std::string_view text) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!IsContinuationByte(static_cast<unsigned char>(text[i]))) starts.push_back(i);
    return starts;
}

// Decodes one character at pos (advancing pos); a malformed byte stands for itself.
char32_t NextCodePoint(std::string_view s, std::size_t& pos) {
    const auto b0 = static_cast<unsigned char>(s[pos]);
    std::size_t extra = 0;
    char32_t cp = b0;
    if (b0 >= 0xC0 && b0 < 0xE0) {
        extra = 1;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 < 0xF0) {
        extra = 2;
        cp = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 < 0xF8) {
        extra = 3;
        cp = b0 & 0x07;
    }
    if (extra == 0 || pos + extra >= s.size()) {
        ++pos;
        return b0;
    }
    for (std::size_t k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(s[pos + k]);
        if (!IsContinuationByte(b)) {
            ++pos;
            return b0;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    pos += extra + 1;
    return cp;
}

char32_t FoldCase(char32_t c) {
    if (c >= U'A' && c <= U'Z') return c + 0x20;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;  // Latin-1 capitals
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;             // А..Я
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;             // Ѐ..Џ (Ё among them)
    return c;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string ListDisplayName(std::string_view Text) {
    const std::vector<std::size_t> starts = CharacterStarts(Text);
    if (starts.size() <= kNameMax) return std::string(Text);
    const std::size_t headEnd = starts[kNameHead];
    const std::size_t tailStart = starts[starts.size() - kNameTail];
    return std::string(Text.substr(0, headEnd)) + "..." + std::string(Text.substr(tailStart));
}

std::string ListRowWaiting(std::string_view Text) {
    return std::string(kListRowHead) + "<Left=28>" + ListMarkupLiteral(ListDisplayName(Text));
}

std::string ListRowProgress(int32_t Percent) {
    return std::string(kListRowHead) + "<Color=$FF8900;Style=0;Right=70;>" + std::to_string(Percent) + " %";
}

std::string ListRowForEntry(const TPicListEntry& Entry) {
    switch (Entry.Item.UploadState) {
        case TUploadState::usNone: return ListRowWaiting(Entry.Text);
        case TUploadState::usUpload: return {};
        case TUploadState::usOK: return kListRowDone;
        case TUploadState::usError: return kListRowError;
    }
    return {};
}

std::string ListRowsText(const TPicList& List) {
    std::vector<std::string> rows;
    rows.reserve(List.size());
    for (const TPicListEntry& e : List) rows.push_back(ListRowForEntry(e));
    return JoinLinesCrLf(rows);
}

int32_t ListProgressPercent(int32_t Pos, int32_t Max) {
    if (Max <= 0) return 0;
    return static_cast<int32_t>(static_cast<int64_t>(Pos) * 100 / Max);
}

namespace {

// A full path of this machine: "/..."; on Windows a drive's ("C:\...",
// "C:/...") or a network share's ("\\server\share\...").
bool IsLocalAbsolutePath(std::string_view path) {
#ifdef _WIN32
    const auto separator = [](char c) { return c == '\\' || c == '/'; };
    const bool letter = !path.empty() && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    if (letter && path.size() >= 3 && path[1] == ':' && separator(path[2])) return true;
    return path.size() >= 3 && path[0] == '\\' && path[1] == '\\' && !separator(path[2]);
#else
    return StartsWith(path, "/");
#endif
}

// The path of a file address as the system writes it: on Windows
// "/C:/a/b.png" is "C:\a\b.png", and a path without a drive names nothing.
std::string SystemPathOfUriPath(std::string path) {
#ifdef _WIN32
    path.erase(0, 1);
    for (char& c : path)
        if (c == '/') c = '\\';
    if (!IsLocalAbsolutePath(path) || path[0] == '\\') return {};
#endif
    return path;
}

}  // namespace

std::string FileUriToPath(std::string_view Uri) {
    if (!StartsWith(LowerAscii(Uri.substr(0, 7)), "file://")) return {};
    std::string_view rest = Uri.substr(7);
    if (StartsWith(LowerAscii(rest.substr(0, 10)), "localhost/")) rest.remove_prefix(9);
    if (rest.empty() || rest.front() != '/') return {};  // another machine's file
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '%') {
            const int hi = i + 1 < rest.size() ? HexValue(rest[i + 1]) : -1;
            const int lo = i + 2 < rest.size() ? HexValue(rest[i + 2]) : -1;
            if (hi < 0 || lo < 0) return {};
            const char c = static_cast<char>(hi * 16 + lo);
            if (c == '\0') return {};
            path += c;
            i += 2;
        } else {
            path += rest[i];
        }
    }
    return SystemPathOfUriPath(std::move(path));
}

bool SameTextNoCase(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size())
        if (FoldCase(NextCodePoint(a, i)) != FoldCase(NextCodePoint(b, j))) return false;
    return i == a.size() && j == b.size();
}

namespace {

// Whether a candidate may become an entry: a picture by its name's end, not
// in the list yet (letter case aside).
bool IsNewPicture(const std::string& entry, const TPicList& List) {
    const std::string kind = LowerAscii(entry);
    if (!EndsWith(kind, "jpeg") && !EndsWith(kind, "jpg") && !EndsWith(kind, "png") && !EndsWith(kind, "gif"))
        return false;
    for (const TPicListEntry& e : List)
        if (SameTextNoCase(e.Text, entry)) return false;
    return true;
}

}  // namespace

std::vector<std::string> FilterPictureLines(std::string_view Text, const TPicList& List) {
    std::vector<std::string> kept;
    for (const std::string& raw : SplitLines(Text)) {
        std::string line = TrimBlanks(raw);
        const std::string lower = LowerAscii(line);
        if (lower.empty()) continue;
        if (StartsWith(lower, "file://")) {
            line = FileUriToPath(line);
            if (line.empty()) continue;
        } else if (!StartsWith(lower, "http://") && !IsLocalAbsolutePath(line)) {
            continue;  // https, relative paths, other schemes
        }
        if (IsNewPicture(line, List)) kept.push_back(std::move(line));
    }
    return kept;
}

std::vector<std::string> FilterPictureFiles(const std::vector<std::string>& Paths, const TPicList& List) {
    std::vector<std::string> kept;
    for (const std::string& path : Paths)
        if (IsLocalAbsolutePath(path) && IsNewPicture(path, List)) kept.push_back(path);
    return kept;
}

int32_t FirstVisibleRowForEntry(int32_t Index, int32_t Rows, int32_t Visible) {
    if (Rows <= Visible) return 0;
    if (Index <= 2) return 0;
    if (Index > Rows - Visible + 2) return Rows - Visible;
    return Index - 2;
}

int32_t ScrollBarPosFor(int32_t ScrollMaxPos, int32_t ListCacheImgHeight, int32_t BoxHeight,
                        int32_t ListScrollPos) {
    const int32_t overflow = ListCacheImgHeight - BoxHeight;
    if (overflow <= 0) return 0;
    return static_cast<int32_t>(
        std::nearbyint(static_cast<double>(ScrollMaxPos) / overflow * static_cast<double>(ListScrollPos)));
}

}  // namespace app
