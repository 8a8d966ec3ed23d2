#pragma once
// The application's state that outlives any one window or worker. The
// controller owns one TAppState and hands out its parts: the capture state
// to the overlay, the service identity to the upload manager, the rest to
// the routines that show and change it. Everything here is touched on the
// UI thread only.
#include <string>

#include "capture/capture_state.h"
#include "common/pic_list.h"
#include "upload/upload_module.h"

namespace app {

struct TAppState {
    std::string AppDir;  // folder of the executable (or the per-user folder), with a trailing '/'
    std::string ResDir;  // AppDir + "Res/": optional skin pictures
    TPicList PicList;    // the uploaded-pictures list
    // The four addresses of the last uploaded screenshot.
    std::string OnePicUrl;
    std::string OnePicComUrl;
    std::string OnePicPreviewUrl;
    std::string OnePicShortUrl;
    upload::TServiceIdentity Identity;  // Puid, ServAppVer
    capture::TCaptureState Capture;     // ScrShotDir, the loupe values, the last result's size
};

}  // namespace app
