#pragma once
// Options of one upload, copied into each worker. The application fills them
// from the settings anew for every worker.
#include <cstdint>
#include <string>

struct TUploadParams {
    bool Proxy = false;
    std::string ProxyServer;
    std::string ProxyUserName;
    std::string ProxyPassword;
    int32_t ProxyPort = 0;
    bool watermark_checked = false;
    std::string watermark_text;
    bool check_orig_resize = false;
    int32_t orig_resize = 0;
    bool check_optimization = false;
    int32_t jpeg_quality = 0;
    int32_t thumb_size = 0;
    int32_t check_thumb = 0;  // 0 picture size, 1 text, other values no caption
    std::string thumb_text;
    int32_t MaxSize_H = 0;  // largest width of a list JPEG before upload; 0 or less: no limit
    int32_t MaxSize_V = 0;  // largest height; 0 or less: no limit
    // host[:port] of the hosting service ([Service] Domain); the upload
    // server is "<usn>." in front of it.
    std::string ServiceDomain = "localhost:8642";
};
