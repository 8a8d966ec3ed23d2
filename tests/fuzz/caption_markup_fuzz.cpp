// fuzz-links: vornika_common
// fuzz-sources: popup/list_markup.cpp
// Caption markup of list rows: any text put through ListMarkupLiteral is
// shown as exactly that text in one segment, never read as markup; and any
// row parses without harm.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "popup/list_markup.h"

namespace {

void Require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "caption_markup_fuzz: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // Any row, tags and separators included.
    TListTools any;
    ParseRow(text, any, 0x123456, 0);
    Require(any.Count == static_cast<int32_t>(any.Tools.size()), "count differs from the segments");

    const std::string literal = ListMarkupLiteral(text);
    Require(literal.find_first_of("|<>\r\n") == std::string::npos, "markup characters left in a literal");
    Require(ListMarkupUnescape(literal) == text, "escape round trip");
    TListTools row;
    ParseRow("<Left=28>" + literal, row, 0, 0);
    Require(row.Count == 1, "a literal split the row");
    Require(row.Tools[0].Str == text, "the segment does not show the text");
    Require(row.Tools[0].Left == 28, "the tag was lost");
    return 0;
}
