#pragma once
// Module values of the application shell.
#include <string>

#include "common/pic_list.h"

namespace app {
inline std::string AppDir;  // folder of the executable (or the per-user folder), with a trailing '/'
inline std::string ResDir;  // AppDir + "Res/": optional skin pictures
inline TPicList PicList;    // the uploaded-pictures list
// The four addresses of the last uploaded screenshot.
inline std::string OnePicUrl;
inline std::string OnePicComUrl;
inline std::string OnePicPreviewUrl;
inline std::string OnePicShortUrl;
}  // namespace app
