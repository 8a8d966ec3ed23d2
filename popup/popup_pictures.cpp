#include "popup/popup_pictures.h"

#include <cstdio>

#include "resources/resources.h"

std::unique_ptr<platform::Bitmap> LoadFilePicture(const std::string& path, int32_t width, int32_t height) {
    if (path.empty()) return nullptr;
    std::unique_ptr<platform::Bitmap> decoded = platform::Bitmap::DecodeFile(path);
    if (!decoded) return nullptr;
    if (width <= 0) width = decoded->Width();
    if (height <= 0) height = decoded->Height();
    auto picture = std::make_unique<platform::Bitmap>(width, height);
    {
        platform::Graphics g(*picture);
        g.DrawImage(*decoded, {0, 0, width, height}, {0, 0, decoded->Width(), decoded->Height()});
    }
    return picture;
}

std::unique_ptr<platform::Bitmap> LoadResourcePicture(const std::string& name) {
    if (name.empty()) return nullptr;
    auto bytes = FindResource(name);
    if (bytes.empty()) {
        std::fprintf(stderr, "vornika: missing picture resource \"%s\"\n", name.c_str());
        return nullptr;
    }
    auto picture = platform::Bitmap::Decode(bytes);
    if (!picture) std::fprintf(stderr, "vornika: unreadable picture resource \"%s\"\n", name.c_str());
    return picture;
}
