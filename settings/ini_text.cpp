#include "settings/ini_text.h"

#include <algorithm>
#include <limits>

#include "common/text.h"

namespace {

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

enum class LineKind { Other, Header, Key };

struct IniLine {
    std::size_t begin = 0;  // first byte of the line's text
    std::size_t end = 0;    // one past its text (the line ending starts here)
    std::size_t next = 0;   // one past its line ending
    LineKind kind = LineKind::Other;
    std::string name;             // section of a header, key of a key line
    std::size_t valueBegin = 0;   // key lines: first byte after '='
};

IniLine ClassifyLine(std::string_view content, std::size_t begin, std::size_t end, std::size_t next) {
    IniLine line{begin, end, next, LineKind::Other, {}, 0};
    std::string_view text = content.substr(begin, end - begin);
    std::size_t lead = 0;
    while (lead < text.size() && IsBlank(text[lead])) ++lead;
    if (lead == text.size()) return line;
    const char first = text[lead];
    if (first == ';' || first == '#') return line;
    if (first == '[') {
        const std::size_t close = text.find(']', lead + 1);
        if (close != std::string_view::npos) {
            line.kind = LineKind::Header;
            line.name = TrimBlanks(text.substr(lead + 1, close - lead - 1));
        }
        return line;
    }
    const std::size_t eq = text.find('=');
    if (eq == std::string_view::npos) return line;
    line.kind = LineKind::Key;
    line.name = TrimBlanks(text.substr(0, eq));
    line.valueBegin = begin + eq + 1;
    return line;
}

// Calls fn for each line of the content, split at CR LF, LF or CR, with the
// positions kept so that a change can be spliced in without touching any
// other byte. Nothing is collected: a file of millions of lines costs no
// memory beyond the line at hand.
template <typename Fn>
void ForEachLine(std::string_view content, Fn&& fn) {
    std::size_t pos = StartsWith(content, "\xEF\xBB\xBF") ? 3 : 0;
    while (pos < content.size()) {
        const std::size_t end = std::min(content.find_first_of("\r\n", pos), content.size());
        std::size_t next = end;
        if (next < content.size()) {
            next += (content[next] == '\r' && next + 1 < content.size() && content[next + 1] == '\n') ? 2 : 1;
        }
        fn(ClassifyLine(content, pos, end, next));
        pos = next;
    }
}

std::string_view LineEndingOf(std::string_view content) {
    const std::size_t at = content.find_first_of("\r\n");
    if (at == std::string_view::npos) return "\n";
    if (content[at] == '\n') return "\n";
    return (at + 1 < content.size() && content[at + 1] == '\n') ? std::string_view("\r\n") : std::string_view("\r");
}

struct KeyMatch {
    std::optional<IniLine> keyLine;      // the key's line, when found
    std::optional<IniLine> header;       // the first header of the section
    std::optional<IniLine> lastKeyLine;  // last key line under that first header
    std::optional<IniLine> lastLine;     // the file's last line
};

KeyMatch FindKey(std::string_view content, std::string_view section, std::string_view key) {
    KeyMatch match;
    bool inSection = false;
    bool inFirstBlock = false;
    ForEachLine(content, [&](IniLine line) {
        if (line.kind == LineKind::Header) {
            inSection = EqualsNoCaseAscii(line.name, section);
            inFirstBlock = inSection && !match.header;
            if (inFirstBlock) match.header = line;
        } else if (line.kind == LineKind::Key && inSection) {
            if (inFirstBlock) match.lastKeyLine = line;
            if (!match.keyLine && EqualsNoCaseAscii(line.name, key)) match.keyLine = line;
        }
        match.lastLine = std::move(line);
    });
    return match;
}

bool IsQuote(char c) { return c == '"' || c == '\''; }

}  // namespace

TIniIndex::TIniIndex(std::string_view content) {
    std::string section;
    bool inSection = false;  // no key before the first header belongs anywhere
    ForEachLine(content, [&](const IniLine& line) {
        if (line.kind == LineKind::Header) {
            section = LowerAscii(line.name);
            inSection = true;
        } else if (line.kind == LineKind::Key && inSection) {
            // The first occurrence in file order wins: a later one is not stored.
            FValues.try_emplace({section, LowerAscii(line.name)},
                                content.substr(line.valueBegin, line.end - line.valueBegin));
        }
    });
}

std::optional<std::string> TIniIndex::Find(std::string_view section, std::string_view key) const {
    const auto it = FValues.find({LowerAscii(section), LowerAscii(key)});
    if (it == FValues.end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> FindIniRawValue(std::string_view content, std::string_view section,
                                           std::string_view key) {
    const KeyMatch match = FindKey(content, section, key);
    if (!match.keyLine) return std::nullopt;
    const IniLine& line = *match.keyLine;
    return std::string(content.substr(line.valueBegin, line.end - line.valueBegin));
}

std::string DecodeIniValue(std::string_view raw) {
    std::string value = TrimBlanks(raw);
    if (value.size() >= 2 && IsQuote(value.front()) && value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    std::size_t chars = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const auto byte = static_cast<unsigned char>(value[i]);
        if ((byte & 0xC0) == 0x80) continue;  // continuation byte of a UTF-8 sequence
        if (chars == IniMaxValueChars) {
            value.resize(i);
            break;
        }
        ++chars;
    }
    return value;
}

std::string EncodeIniValue(std::string_view value) {
    std::string text(value);
    for (char& c : text)
        if (c == '\r' || c == '\n' || c == '\0') c = ' ';
    if (text.empty()) return text;
    const bool blankAtEdge = IsBlank(text.front()) || IsBlank(text.back());
    const bool looksQuoted = text.size() >= 2 && IsQuote(text.front()) && text.back() == text.front();
    if (blankAtEdge || looksQuoted) return '"' + text + '"';
    return text;
}

std::string SetIniRawValue(std::string_view content, std::string_view section, std::string_view key,
                           std::string_view encodedValue) {
    const KeyMatch match = FindKey(content, section, key);
    const std::string_view eol = LineEndingOf(content);
    std::string out;
    out.reserve(content.size() + key.size() + encodedValue.size() + section.size() + 8);

    if (match.keyLine) {
        // Keep "Key =" and the blanks after '='; replace only the value.
        const IniLine& line = *match.keyLine;
        std::size_t valueAt = line.valueBegin;
        while (valueAt < line.end && (content[valueAt] == ' ' || content[valueAt] == '\t')) ++valueAt;
        out.append(content.substr(0, valueAt));
        out.append(encodedValue);
        out.append(content.substr(line.end));
        return out;
    }

    std::string newKeyLine = std::string(key) + "=" + std::string(encodedValue) + std::string(eol);
    if (match.header) {
        const IniLine& after = match.lastKeyLine ? *match.lastKeyLine : *match.header;
        out.append(content.substr(0, after.next));
        if (after.next == after.end) out.append(eol);  // that line was the last and had no ending
        out.append(newKeyLine);
        out.append(content.substr(after.next));
        return out;
    }

    out.append(content);
    if (match.lastLine) {
        const IniLine& last = *match.lastLine;
        if (last.next == last.end) out.append(eol);
        // A blank line between sections, unless the file already ends with one.
        if (last.end > last.begin && !TrimBlanks(content.substr(last.begin, last.end - last.begin)).empty())
            out.append(eol);
    }
    out.append("[").append(section).append("]").append(eol);
    out.append(newKeyLine);
    return out;
}

std::optional<int32_t> ParseIniInteger(std::string_view text) {
    int base = 10;
    bool negative = false;
    std::size_t pos = 0;
    if (!text.empty() && text[0] == '$') {
        base = 16;
        pos = 1;
    } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        pos = 2;
    } else if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        pos = 1;
    }
    if (pos == text.size()) return std::nullopt;
    // The magnitude may reach 2^31 only for a negative decimal number.
    const int64_t limit = negative ? int64_t{1} << 31 : std::numeric_limits<int32_t>::max();
    int64_t magnitude = 0;
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return std::nullopt;
        }
        magnitude = magnitude * base + digit;
        if (magnitude > limit) return std::nullopt;
    }
    return static_cast<int32_t>(negative ? -magnitude : magnitude);
}
