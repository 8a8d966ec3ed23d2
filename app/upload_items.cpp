#include "app/upload_items.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "app/pic_list_rows.h"
#include "common/file_io.h"
#include "common/text.h"

namespace fs = std::filesystem;

namespace app {
namespace {

// The list window takes what ends in these letters, with or without a dot.
bool HasPictureEnding(const std::string& text) {
    const std::string lower = LowerAscii(text);
    return EndsWith(lower, "jpeg") || EndsWith(lower, "jpg") || EndsWith(lower, "png") || EndsWith(lower, "gif");
}

bool HasPictureSignature(const std::string& head) {
    return StartsWith(head, "\x89PNG\r\n\x1a\n") || StartsWith(head, "\xFF\xD8\xFF") || StartsWith(head, "GIF87a") ||
           StartsWith(head, "GIF89a");
}

std::string FileProblem(const std::string& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(PathFromUtf8(path), ec);
    if (!fs::exists(status)) return "no such file";
    if (fs::is_directory(status)) return "is a directory";
    if (!fs::is_regular_file(status)) return "is not a regular file";
    if (!HasPictureEnding(path)) return "is not a picture (the name must end in .png, .jpg, .jpeg or .gif)";
    TFileReader in;
    char head[8] = {};
    const int64_t got = in.Open(path) ? in.Read(head, sizeof head) : -1;
    if (got < 0) return std::string("cannot be read: ") + std::strerror(in.Error());
    if (!HasPictureSignature(std::string(head, static_cast<std::size_t>(got))))
        return "is not a PNG, JPEG or GIF picture";
    return {};
}

TUploadItem Check(const std::string& given, const std::string& cwd) {
    TUploadItem item{given, TrimBlanks(given), {}};
    // The list holds one entry per line.
    if (item.Text.find_first_of("\r\n") != std::string::npos) {
        item.Problem = "has a line break in it";
        return item;
    }
    const std::string lower = LowerAscii(item.Text);
    if (StartsWith(lower, "file://")) {
        item.Text = FileUriToPath(item.Text);
        if (item.Text.empty()) {
            item.Problem = "is not a file on this machine";
            return item;
        }
    } else if (lower.find("://") != std::string::npos) {
        if (!StartsWith(lower, "http://"))
            item.Problem = "is not an http:// address (only those can be uploaded)";
        else if (!HasPictureEnding(item.Text))
            item.Problem = "is not a picture address (it must end in .png, .jpg, .jpeg or .gif)";
        return item;
    } else if (item.Text.empty()) {
        item.Problem = "is an empty name";
        return item;
    } else if (!PathFromUtf8(item.Text).is_absolute()) {
        item.Text = Utf8FromPath((PathFromUtf8(cwd) / PathFromUtf8(item.Text)).lexically_normal());
    }
    item.Problem = FileProblem(item.Text);
    return item;
}

}  // namespace

std::vector<TUploadItem> CheckUploadItems(const std::vector<std::string>& Items, const std::string& Cwd) {
    std::vector<TUploadItem> checked;
    checked.reserve(Items.size());
    for (const std::string& given : Items) checked.push_back(Check(given, Cwd));
    return checked;
}

}  // namespace app
