// fuzz-links: vornika_common
// Dropped URI lists: any bytes give local paths and web addresses only, and
// file names of any bytes (line breaks included) come back whole, one file
// each. Input: the list itself; read again as file names separated by NUL.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "common/uri_list.h"
#include "common/url_text.h"

namespace {

void Require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "uri_list_fuzz: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const TUriListDrop any = ParseUriList(bytes, "thishost");
    Require(any.Files.size() + any.Addresses.size() <= SplitLines(bytes).size(), "more entries than lines");
    for (const std::string& f : any.Files) Require(!f.empty() && f[0] == '/', "a file that is no absolute path");
    for (const std::string& a : any.Addresses) {
        const std::string head = LowerAscii(a.substr(0, 8));
        Require(StartsWith(head, "http://") || StartsWith(head, "https://"), "an address of another scheme");
        Require(a.find_first_of("\r\n") == std::string::npos, "an address across lines");
    }

    // The same bytes as file names, sent as a file manager sends them.
    std::vector<std::string> names;
    std::string list;
    for (std::string_view rest = bytes;;) {
        const auto nul = rest.find('\0');
        const std::string path = "/" + std::string(rest.substr(0, nul));
        names.push_back(path);
        list += "file://" + std::string(names.size() % 2 ? "" : "localhost") + "/" + UrlEncode(path.substr(1)) + "\r\n";
        if (nul == std::string_view::npos) break;
        rest.remove_prefix(nul + 1);
    }
    Require(ParseUriList(list, "thishost").Files == names, "file names did not come back whole");
    return 0;
}
