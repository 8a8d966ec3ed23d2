#pragma once
// A dropped text/uri-list (RFC 2483) as a drag source sends it: one URI a
// line, comment lines starting with "#". The list is split into lines first
// and each line is decoded on its own, so an escaped line break in a file
// name stays inside that name. Pure functions: the drop target hands in the
// bytes and this machine's host name.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TUriListDrop {
    std::vector<std::string> Files;      // local paths of the file URIs of this machine
    std::vector<std::string> Addresses;  // http:// and https:// lines, as they came
};

TUriListDrop ParseUriList(std::string_view Bytes, std::string_view ThisHost);

// The local path of a file URI ("file:///p", "file://localhost/p",
// "file://<ThisHost>/p", "file:/p"), %XX escapes undone byte by byte so a
// name in any encoding comes back as it is on disk; nothing for any other URI
// or a file on another host.
std::optional<std::string> LocalPathOfFileUri(std::string_view Uri, std::string_view ThisHost);
