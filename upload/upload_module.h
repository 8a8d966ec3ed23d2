#pragma once
// Module values of the upload unit. All of them are read and written on the
// UI thread only: workers hand their writes over (see uploader.h), and
// OnePicStream is left alone by the UI thread while a worker sends it.
#include <cstdint>
#include <string>
#include <vector>

namespace upload {

// User identifier handed out by the service; loaded from and saved to the
// INI file by the application.
inline std::string Puid;
// Newest program version the service reported.
inline std::string ServAppVer;
// Bytes of the prepared single picture and whether they are a PNG (else JPEG).
inline std::vector<uint8_t> OnePicStream;
inline bool OnePicIsPng = true;

}  // namespace upload
