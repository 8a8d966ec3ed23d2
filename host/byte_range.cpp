#include "host/byte_range.h"

#include <charconv>

#include "common/text.h"

namespace {

bool ReadNumber(std::string_view text, uint64_t& value) {
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && ec == std::errc() && ptr == text.data() + text.size();
}

}  // namespace

TByteRange ChooseRange(std::string_view header, uint64_t size) {
    TByteRange whole{TRangeKind::Whole, 0, size};
    std::string text = TrimBlanks(header);
    if (!StartsWith(LowerAscii(text), "bytes=")) return whole;
    std::string_view ranges = std::string_view(text).substr(6);
    if (ranges.find(',') != std::string_view::npos) return whole;
    std::string range = TrimBlanks(ranges);
    auto dash = range.find('-');
    if (dash == std::string::npos) return whole;
    std::string_view first = std::string_view(range).substr(0, dash), last = std::string_view(range).substr(dash + 1);
    uint64_t a = 0, b = 0;
    if (first.empty()) {
        // The last b bytes.
        if (!ReadNumber(last, b)) return whole;
        if (b == 0) return {TRangeKind::Unsatisfiable, 0, 0};
        if (b > size) b = size;
        if (size == 0) return {TRangeKind::Unsatisfiable, 0, 0};
        return {TRangeKind::Part, size - b, b};
    }
    if (!ReadNumber(first, a)) return whole;
    if (last.empty()) {
        b = size == 0 ? 0 : size - 1;
    } else {
        if (!ReadNumber(last, b) || b < a) return whole;
        if (b >= size) b = size == 0 ? 0 : size - 1;
    }
    if (a >= size) return {TRangeKind::Unsatisfiable, 0, 0};
    return {TRangeKind::Part, a, b - a + 1};
}
