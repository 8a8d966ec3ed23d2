/*
 * Loads item pictures from files or built-in resources and brings them to screen pixels. A file
 * picture is decoded and then drawn again into a new picture of the requested size, or of its own
 * size scaled. A resource picture is looked up by name and, at any scale other than 1, is taken
 * from a denser drawing when one exists before it is stretched. An empty name or path, or input
 * that is missing or will not decode, gives null.
 */
#include "popup/popup_pictures.h"

#include <cstdio>

#include "resources/resources.h"

namespace {

// The picture drawn into a new one of width x height, smoothly when the sizes differ.
std::unique_ptr<platform::Bitmap> Stretched(const platform::Bitmap& source, int32_t width, int32_t height) {
    auto picture = std::make_unique<platform::Bitmap>(width, height);
    platform::Graphics g(*picture);
    g.DrawImage(source, {0, 0, width, height}, {0, 0, source.Width(), source.Height()});
    return picture;
}

std::unique_ptr<platform::Bitmap> DecodeResource(const std::string& name) {
    auto bytes = FindResource(name);
    return bytes.empty() ? nullptr : platform::Bitmap::Decode(bytes);
}

}  // namespace

std::unique_ptr<platform::Bitmap> LoadFilePicture(const std::string& path, int32_t width, int32_t height) {
    return LoadFilePicture(path, width, height, TScale{});
}

std::unique_ptr<platform::Bitmap> LoadFilePicture(const std::string& path, int32_t width, int32_t height,
                                                  const TScale& scale) {
    if (path.empty()) return nullptr;
    std::unique_ptr<platform::Bitmap> decoded = platform::Bitmap::DecodeFile(path);
    if (!decoded) return nullptr;
    // A size of 0 or less takes the picture's own dimension scaled, so each axis is handled on its
    // own.
    if (width <= 0) width = scale.Px(decoded->Width());
    if (height <= 0) height = scale.Px(decoded->Height());
    return Stretched(*decoded, width, height);
}

std::unique_ptr<platform::Bitmap> LoadResourcePicture(const std::string& name) {
    if (name.empty()) return nullptr;
    // A resource that is absent and one that will not decode are reported apart.
    if (FindResource(name).empty()) {
        std::fprintf(stderr, "vornika: missing picture resource \"%s\"\n", name.c_str());
        return nullptr;
    }
    auto picture = DecodeResource(name);
    if (!picture) std::fprintf(stderr, "vornika: unreadable picture resource \"%s\"\n", name.c_str());
    return picture;
}

std::unique_ptr<platform::Bitmap> LoadResourcePicture(const std::string& name, const TScale& scale) {
    std::unique_ptr<platform::Bitmap> design = LoadResourcePicture(name);
    if (!design || scale.IsOne()) return design;
    const int32_t width = scale.Px(design->Width()), height = scale.Px(design->Height());
    // The drawing for this density or the next denser one, so that smoothing only ever shrinks.
    std::unique_ptr<platform::Bitmap> source;
    // Factors up to 1.5 try the 150 drawing first; larger ones try only the 200 drawing, and the
    // design drawing is the last choice.
    if (scale.Factor <= 1.5) source = DecodeResource(name + "@150");
    if (!source) source = DecodeResource(name + "@200");
    if (!source) source = std::move(design);
    // A drawing that already has the target size is returned without being drawn again.
    if (source->Width() == width && source->Height() == height) return source;
    return Stretched(*source, width, height);
}
