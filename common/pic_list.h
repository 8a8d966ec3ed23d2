#pragma once
// The uploaded-pictures list: entries shared by the shell and the upload worker.
#include <cstdint>
#include <string>
#include <vector>

enum class TUploadState : uint8_t { usNone = 0, usUpload = 1, usOK = 2, usError = 3 };

struct TListPicsItem {
    TUploadState UploadState = TUploadState::usNone;
    std::string Url;         // direct address of the picture file
    std::string ComUrl;      // the picture's page on the service
    std::string PreviewUrl;  // the preview picture
    std::string ShortUrl;    // short address
};

struct TPicListEntry {
    std::string Text;  // file path or picture address, letter case unchanged
    TListPicsItem Item;
};

using TPicList = std::vector<TPicListEntry>;
