#pragma once
// Loading the pictures of items: skin files and built-in resources, at the
// density of the window's screen.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/graphics.h"
#include "popup/popup_scale.h"

// The picture file at path drawn stretched into a new ARGB picture of
// width x height (its own size when both are 0, its own width or height for
// the one that is 0); null when the path is empty or the file is missing or
// unreadable.
std::unique_ptr<platform::Bitmap> LoadFilePicture(const std::string& path, int32_t width, int32_t height);
// The same at a screen's scale: width and height are screen pixels, and a
// size the picture gives is its own scaled. Files are drawn at one density
// only, so they are stretched smoothly.
std::unique_ptr<platform::Bitmap> LoadFilePicture(const std::string& path, int32_t width, int32_t height,
                                                  const TScale& scale);
// The built-in picture of that name (letter case ignored); null for an empty
// name. A name that is not built in also gives null and is reported on
// standard error, so a broken skin never stops a window from opening.
std::unique_ptr<platform::Bitmap> LoadResourcePicture(const std::string& name);
// The built-in picture at a screen's scale: its design size scaled by the
// rule, taken from the drawing made for that density ("<name>@150",
// "<name>@200") when one matches exactly, else from the nearest denser
// drawing (or the densest) scaled smoothly.
std::unique_ptr<platform::Bitmap> LoadResourcePicture(const std::string& name, const TScale& scale);
