#include "common/uri_list.h"

#include "common/text.h"

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string PercentDecoded(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

bool HasWebScheme(std::string_view line) {
    const std::string lower = LowerAscii(line.substr(0, 8));
    return StartsWith(lower, "http://") || StartsWith(lower, "https://");
}

}  // namespace

std::optional<std::string> LocalPathOfFileUri(std::string_view Uri, std::string_view ThisHost) {
    if (!StartsWith(LowerAscii(Uri.substr(0, 5)), "file:")) return std::nullopt;
    std::string_view rest = Uri.substr(5);
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        const std::size_t slash = rest.find('/');
        if (slash == std::string_view::npos) return std::nullopt;
        const std::string_view host = rest.substr(0, slash);
        const bool local = host.empty() || EqualsNoCaseAscii(host, "localhost") ||
                           (!ThisHost.empty() && EqualsNoCaseAscii(host, ThisHost));
        if (!local) return std::nullopt;
        rest.remove_prefix(slash);
    }
    rest = rest.substr(0, rest.find_first_of("?#"));
    if (rest.empty() || rest[0] != '/') return std::nullopt;
    return PercentDecoded(rest);
}

TUriListDrop ParseUriList(std::string_view Bytes, std::string_view ThisHost) {
    TUriListDrop drop;
    for (const std::string& entry : SplitLines(Bytes)) {
        std::string line = TrimBlanks(entry);
        if (line.empty() || line[0] == '#') continue;  // comment lines of the list
        if (std::optional<std::string> path = LocalPathOfFileUri(line, ThisHost))
            drop.Files.push_back(std::move(*path));
        else if (HasWebScheme(line))
            drop.Addresses.push_back(std::move(line));
    }
    return drop;
}
