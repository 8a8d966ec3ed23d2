#pragma once
// The caption markup of list boxes: rows of segments with optional tags.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "popup/popup_wnd.h"

// Rebuilds ListTools from ListStr: one entry per line.
void ParseListStr(TPopupWndItem& item);
// Appends the segments of one row to tools.
void ParseRow(std::string_view row, TListTools& tools, uint32_t defaultColor, int32_t defaultStyle);
// Takes the next segment off rest: its tag (without "<" and ">") and its text.
void SplitSegment(std::string_view& rest, std::string& tag, std::string& text);
// The settings of a tag with the defaults filled in. Str is left empty.
TListTool ParseTag(std::string_view tag, uint32_t defaultColor, int32_t defaultStyle);
// The value of the key that starts at keyPos; none when absent, invalid or -1.
std::optional<int32_t> ReadTagValue(std::string_view tag, std::size_t keyPos);
