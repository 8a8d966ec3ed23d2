/*
 * Checks and conversions for integer edits that work on text alone: validity while typing, the key
 * rules for characters and the minus sign, and the value settled on leaving.
 */
#include "settings/dialog/integer_rules.h"

#include <algorithm>
#include <charconv>

#include "settings/settings.h"

std::optional<int32_t> IntegerEditValue(std::string_view text) {
    if (text.empty() || text == "-") return 0;
    if (!IsIntegerEditText(text)) return std::nullopt;
    int32_t v = 0;
    // from_chars takes the minus sign itself; the whole text was checked above.
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

bool IsIntegerEditText(std::string_view text) {
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '-') digits.remove_prefix(1);
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
    }
    if (digits.empty()) return true;  // "" and "-" are stages of typing
    int32_t v = 0;
    // from_chars reports overflow for 2147483648, so that text is invalid although every character
    // is a digit.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    return ec == std::errc() && end == text.data() + text.size();
}

bool IntegerEditAcceptsMinus(std::string_view text, int caret, int selectionLength) {
    if (caret != 0) return false;
    // With the caret at 0 and a selection of 2 over "-5", both characters are replaced, so no
    // minus sign is left and the typed one is taken.
    const size_t kept = std::min(text.size(), static_cast<size_t>(std::max(selectionLength, 0)));
    return text.substr(kept).find('-') == std::string_view::npos;
}

bool IntegerEditAcceptsChar(char32_t ch) {
    return (ch >= U'0' && ch <= U'9') || ch == U'-';
}

int32_t IntegerEditExitValue(std::string_view text, const TSettingsItem& item) {
    if (text.empty()) return item.MinValue;
    // 64 bits: one below the smallest 32-bit number must not wrap.
    int64_t v = IntegerEditValue(text).value_or(0);
    // Parity goes down by one: 4 becomes 3 when odd is required; -3 leaves remainder -1, so it
    // becomes -4 when even is required.
    if (item.OddOnly && v % 2 == 0) v -= 1;
    if (item.EvenOnly && v % 2 != 0) v -= 1;
    if (v < item.MinValue) {
        v = item.MinValue;
    } else if (item.MaxValue != -1 && v > item.MaxValue) {
        v = item.MaxValue;
    }
    return static_cast<int32_t>(v);
}
