#pragma once
// The files and addresses given to "vornika upload", checked before anything
// is sent: the list window's rules (http:// addresses, absolute paths and
// file:// addresses of pictures ending in jpeg, jpg, png or gif), and for
// files also that they are there and hold a PNG, JPEG or GIF picture.
#include <string>
#include <vector>

namespace app {

struct TUploadItem {
    std::string Given;    // as the user wrote it
    std::string Text;     // what is uploaded: an absolute path or the address
    std::string Problem;  // why it cannot be uploaded; empty when it can
};

// Relative paths are taken from Cwd.
std::vector<TUploadItem> CheckUploadItems(const std::vector<std::string>& Items, const std::string& Cwd);

}  // namespace app
