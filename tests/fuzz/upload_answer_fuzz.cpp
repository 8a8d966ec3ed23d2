// fuzz-links: vornika_common
// fuzz-sources: upload/upload_answer.cpp
// The service's two answers: whatever comes back, only a usable identifier,
// upload server and version are taken, and only web addresses become links.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/web_address.h"
#include "upload/upload_answer.h"

namespace {

void Require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "upload_answer_fuzz: %s\n", what);
    std::abort();
}

bool OneLine(const std::string& s) { return s.find_first_of(std::string("\r\n\0", 3)) == std::string::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);

    const upload::TParamsAnswer first = upload::ParseParamsAnswer(body);
    Require(first.Puid.empty() || upload::IsPuid(first.Puid), "identifier is no plain token");
    Require(!first.Usn || upload::IsUploadServerName(*first.Usn), "upload server is no host label");
    Require(!first.AppVer || (first.Usn && upload::IsVersionText(*first.AppVer)), "version taken without its rules");

    if (const auto a = upload::ParsePicAnswer(body)) {
        for (const std::string* link : {&a->Url, &a->ComUrl, &a->PreviewUrl})
            Require(IsWebAddress(*link) && OneLine(*link), "a link that is no web address");
        Require(a->ShortUrl.empty() || (IsWebAddress(a->ShortUrl) && OneLine(a->ShortUrl)),
                "a short address that is no web address");
    }
    return 0;
}
