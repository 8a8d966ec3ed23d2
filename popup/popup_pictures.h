#pragma once
// Loading the pictures of items: skin files and built-in resources.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/graphics.h"

// The picture file at path drawn stretched into a new ARGB picture of
// width x height (its own size when both are 0, its own width or height for
// the one that is 0); null when the path is empty or the file is missing or
// unreadable.
std::unique_ptr<platform::Bitmap> LoadFilePicture(const std::string& path, int32_t width, int32_t height);
// The built-in picture of that name (letter case ignored); null for an empty
// name. A name that is not built in also gives null and is reported on
// standard error, so a broken skin never stops a window from opening.
std::unique_ptr<platform::Bitmap> LoadResourcePicture(const std::string& name);
