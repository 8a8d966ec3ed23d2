#pragma once
// Addresses and HTML pages of the host.
#include <string>
#include <string_view>
#include <vector>

#include "host/picture_store.h"

// The four addresses of a picture, absolute, on the base address
// ("http://" + domain, no trailing slash).
struct TPictureLinks {
    std::string Url;         // the picture file:  /i/<id>.<ext>
    std::string PageUrl;     // its page:          /p/<id>
    std::string PreviewUrl;  // its preview:       /t/<id>.<ext>
    std::string ShortUrl;    // short form:        /s/<id> (redirects to the page)
};

TPictureLinks MakePictureLinks(const std::string& base, const TPictureRecord& record);

// Escapes & < > " ' for HTML text and attribute values.
std::string HtmlEscape(std::string_view text);

// A picture's page is seen by everyone its link is given to: it shows
// nothing of the uploader (whose identifier would open all their pictures).
std::string PicturePageHtml(const std::string& base, const TPictureRecord& record);
// The owner's pictures, in the order given (the caller passes newest first).
std::string MyPicturesPageHtml(const std::string& base, const std::string& puid,
                               const std::vector<TPictureRecord>& records);
// "/my/" without an identifier; knownPuid (from a cookie) may be empty.
std::string MyPicturesNoUserHtml(const std::string& knownPuid);
std::string AboutPageHtml(const std::string& appVer);
std::string HomePageHtml();
std::string ErrorPageHtml(int status, const std::string& text);
