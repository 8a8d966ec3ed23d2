#include "popup/list_markup.h"

#include "common/text.h"

namespace {

constexpr char kEscape = '\x01';

bool IsValueChar(char c) { return c == '$' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// Decimal, or hexadecimal after "$"; 32 bits. Anything else is no number.
std::optional<int32_t> ToInt32(std::string_view s) {
    if (s.empty()) return std::nullopt;
    if (s[0] == '$') {
        s.remove_prefix(1);
        if (s.empty() || s.size() > 8) return std::nullopt;
        uint32_t v = 0;
        for (char c : s) {
            if (c >= '0' && c <= '9')
                v = v * 16 + static_cast<uint32_t>(c - '0');
            else if (c >= 'A' && c <= 'F')
                v = v * 16 + static_cast<uint32_t>(c - 'A' + 10);
            else
                return std::nullopt;
        }
        return static_cast<int32_t>(v);
    }
    int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
        if (v > INT32_MAX) return std::nullopt;
    }
    return static_cast<int32_t>(v);
}

}  // namespace

std::string ListMarkupLiteral(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '|': out += "\x01p"; break;
            case '<': out += "\x01l"; break;
            case '>': out += "\x01g"; break;
            case '\r': out += "\x01r"; break;
            case '\n': out += "\x01n"; break;
            case kEscape: out += "\x01" "e"; break;
            default: out.push_back(c);
        }
    }
    return out;
}

std::string ListMarkupUnescape(std::string_view text) {
    if (text.find(kEscape) == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != kEscape || i + 1 >= text.size()) {
            out.push_back(text[i]);
            continue;
        }
        switch (text[++i]) {
            case 'p': out.push_back('|'); break;
            case 'l': out.push_back('<'); break;
            case 'g': out.push_back('>'); break;
            case 'r': out.push_back('\r'); break;
            case 'n': out.push_back('\n'); break;
            case 'e': out.push_back(kEscape); break;
            default: out.push_back(text[i]);
        }
    }
    return out;
}

std::optional<int32_t> ReadTagValue(std::string_view tag, std::size_t keyPos) {
    std::size_t i = tag.find('=', keyPos);
    if (i == std::string_view::npos) return std::nullopt;
    std::string collected;
    for (; i < tag.size(); ++i) {
        const char c = tag[i];
        if (IsValueChar(c)) {
            collected.push_back(c);
        } else if (!collected.empty()) {
            break;
        } else if (c == ';') {
            break;
        }
        // Anything else before the first value character is skipped.
    }
    // An invalid number keeps the default rather than failing the caption.
    std::optional<int32_t> v = ToInt32(collected);
    if (v && *v == -1) return std::nullopt;
    return v;
}

TListTool ParseTag(std::string_view tag, uint32_t defaultColor, int32_t defaultStyle) {
    TListTool t;
    t.Color = defaultColor;
    t.Style = defaultStyle;
    if (tag.empty()) return t;
    const std::string lower = LowerAscii(tag);
    auto read = [&](std::string_view key) -> std::optional<int32_t> {
        std::size_t pos = lower.find(key);
        if (pos == std::string::npos) return std::nullopt;
        return ReadTagValue(tag, pos);
    };
    if (auto v = read("itemtype=")) t.ItemType = static_cast<TListBoxItemType>(static_cast<uint8_t>(*v));
    if (auto v = read("left=")) t.Left = *v;
    if (auto v = read("right=")) t.Right = *v;
    if (auto v = read("top=")) t.Top = *v;
    if (auto v = read("color=")) t.Color = static_cast<uint32_t>(*v);
    if (auto v = read("style=")) t.Style = *v;
    if (auto v = read("imgnum=")) t.ImgNum = *v;
    return t;
}

void SplitSegment(std::string_view& rest, std::string& tag, std::string& text) {
    std::string_view segment;
    const std::size_t sep = rest.find("||");
    if (sep == std::string_view::npos) {
        segment = rest;
        rest = {};
    } else {
        segment = rest.substr(0, sep);
        rest = rest.substr(sep + 2);
    }
    tag.clear();
    const std::size_t close = segment.find('>');
    if (!segment.empty() && segment[0] == '<' && close != std::string_view::npos) {
        tag = std::string(segment.substr(1, close - 1));
        text = std::string(segment.substr(close + 1));
    } else {
        text = std::string(segment);
    }
}

void ParseRow(std::string_view row, TListTools& tools, uint32_t defaultColor, int32_t defaultStyle) {
    std::string_view rest = row;
    std::string tag, text;
    while (!rest.empty()) {
        SplitSegment(rest, tag, text);
        TListTool t = ParseTag(tag, defaultColor, defaultStyle);
        t.Str = ListMarkupUnescape(text);
        tools.Tools.push_back(std::move(t));
        tools.Count = static_cast<int32_t>(tools.Tools.size());
    }
}

void ParseListStr(TPopupWndItem& item) {
    item.ListTools.assign(item.ListStr.size(), TListTools{});
    for (std::size_t r = 0; r < item.ListStr.size(); ++r)
        ParseRow(item.ListStr[r], item.ListTools[r], item.Font.Color, item.Font.Style);
}
