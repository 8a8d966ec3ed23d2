#include "common/web_address.h"

#include "common/text.h"
#include "common/url_text.h"

bool IsWebAddress(std::string_view Address) {
    const std::string head = LowerAscii(Address.substr(0, 8));
    std::size_t hostAt = 0;
    if (StartsWith(head, "http://"))
        hostAt = 7;
    else if (StartsWith(head, "https://"))
        hostAt = 8;
    else
        return false;
    if (Address.size() <= hostAt || Address[hostAt] == '/') return false;
    for (const char ch : Address) {
        const auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c == 0x7F) return false;
    }
    return true;
}

std::string PrintableText(std::string_view Text, std::size_t MaxChars) {
    const std::string valid = Utf8Bytes(Text);
    std::string out;
    out.reserve(valid.size());
    std::size_t chars = 0;
    for (std::size_t i = 0; i < valid.size(); ++i) {
        const auto c = static_cast<unsigned char>(valid[i]);
        if ((c & 0xC0) == 0x80) {  // continuation byte: part of the character before
            out += valid[i];
            continue;
        }
        if (chars == MaxChars) {
            out += "…";
            break;
        }
        ++chars;
        if (c < 0x20 || c == 0x7F)
            out += "\xEF\xBF\xBD";
        else
            out += valid[i];
    }
    return out;
}
