#pragma once
// The INI text format, as pure functions over the file's bytes (UTF-8).
//
// Layout: sections headed by "[Name]", then lines "Key=Value". Section and
// key names are matched without regard to ASCII letter case. Lines whose first
// non-blank character is ';' or '#' are comments; lines that are neither a
// header nor hold an '=' are kept but carry nothing. Lines before the first
// header belong to no section. Where a section or key occurs twice, the first
// occurrence (in file order) is the one read and written.
//
// Values: blanks around the key and around the value are not part of them.
// A value whose first and last characters are the same quotation mark (" or ')
// loses that one pair on reading. So that every value the program stores comes
// back unchanged, a value that starts or ends with a blank, or that starts and
// ends with the same quotation mark, is written inside double quotes. A line
// break cannot live inside one line: CR, LF and NUL are stored as blanks.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// Longest value a read returns, in characters (longer values are cut).
inline constexpr std::size_t IniMaxValueChars = 2047;

// The stored text of Section/Key as it stands after '=' (not yet decoded),
// or nothing when the section or key is missing.
std::optional<std::string> FindIniRawValue(std::string_view content, std::string_view section,
                                           std::string_view key);

// The same for many reads of one content: parsed once, each value found at
// once (by the same rules as FindIniRawValue).
class TIniIndex {
public:
    explicit TIniIndex(std::string_view content);
    std::optional<std::string> Find(std::string_view section, std::string_view key) const;

private:
    // Section and key in lower case -> stored text.
    std::map<std::pair<std::string, std::string>, std::string> FValues;
};

// Stored text -> value: blanks trimmed, one pair of matching quotes removed,
// cut to IniMaxValueChars characters.
std::string DecodeIniValue(std::string_view raw);

// Value -> stored text (see the quoting rule above).
std::string EncodeIniValue(std::string_view value);

// The content with Section/Key set to the already encoded value. An existing
// key keeps its line, only the text after '=' (and the blanks right after it)
// changes; every other byte stays. A new key goes after the last key line of
// its section (right after the header when it has none); a new section goes at
// the end of the file. New lines use the file's own line ending ("\n" for an
// empty file).
std::string SetIniRawValue(std::string_view content, std::string_view section, std::string_view key,
                           std::string_view encodedValue);

// Integer text: decimal with an optional sign, or hexadecimal after "$", or
// after "0x"/"0X" when the text is longer than those two characters. Anything
// else, including digits followed by letters and values outside the 32-bit
// signed range, is not a number.
std::optional<int32_t> ParseIniInteger(std::string_view text);
