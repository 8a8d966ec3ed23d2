// fuzz-links: vornika_settings
// The INI text: a value written into any content reads back as it was
// stored, nothing else changes, and the parsed index agrees with the scan.
// Input: section, key, value, another section and key, then the content,
// separated by NUL bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "settings/ini_text.h"

namespace {

void Require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "ini_fuzz: %s\n", what);
    std::abort();
}

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// Names the program itself uses: no line breaks, no blanks at the edges, no
// ']' in a section, no '=' in a key, and a key that does not start a header
// or a comment.
bool IsSectionName(std::string_view s) {
    return !s.empty() && !IsBlank(s.front()) && !IsBlank(s.back()) && s.find_first_of("\r\n]") == s.npos;
}
bool IsKeyName(std::string_view k) {
    return !k.empty() && !IsBlank(k.front()) && !IsBlank(k.back()) && k.find_first_of("\r\n=") == k.npos &&
           k.front() != '[' && k.front() != ';' && k.front() != '#';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> f;
    while (f.size() < 5) {
        const auto nul = text.find('\0');
        f.push_back(text.substr(0, nul));
        text = nul == std::string_view::npos ? std::string_view() : text.substr(nul + 1);
    }
    const std::string_view section = f[0], key = f[1], value = f[2], otherSection = f[3], otherKey = f[4];
    const std::string_view content = text;

    // The index answers as the scan does, for any names.
    const TIniIndex index(content);
    Require(index.Find(otherSection, otherKey) == FindIniRawValue(content, otherSection, otherKey), "index != scan");
    ParseIniInteger(value);

    if (!IsSectionName(section) || !IsKeyName(key) || value.size() > IniMaxValueChars) return 0;
    const std::string encoded = EncodeIniValue(value);
    const std::string updated = SetIniRawValue(content, section, key, encoded);
    const auto raw = FindIniRawValue(updated, section, key);
    Require(raw.has_value(), "written key not found");
    std::string expected(value);
    for (char& c : expected)
        if (c == '\r' || c == '\n' || c == '\0') c = ' ';  // a value lives on one line
    Require(DecodeIniValue(*raw) == expected, "value does not read back");
    Require(TIniIndex(updated).Find(section, key) == raw, "index misses the written key");
    Require(SetIniRawValue(updated, section, key, encoded) == updated, "writing the same value again changed the file");
    const bool sameKey = EqualsNoCaseAscii(section, otherSection) && EqualsNoCaseAscii(key, otherKey);
    if (!sameKey)
        Require(FindIniRawValue(updated, otherSection, otherKey) == FindIniRawValue(content, otherSection, otherKey),
                "another key changed");
    return 0;
}
