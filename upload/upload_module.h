#pragma once
// State of the upload unit. None of it is global: the application owns the
// service identity and hands it to its upload manager; each worker gets its
// own immutable copy of the single picture.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace upload {

// What the service tells about this user; the application loads it from and
// saves it to the INI file. Workers write it only through the hand-off to the
// UI thread, so it is read and written on that thread alone.
struct TServiceIdentity {
    std::string Puid;        // user identifier handed out by the service
    std::string ServAppVer;  // newest program version the service reported
};

// The single picture as prepared for one upload: its bytes and whether they
// are a PNG (else a JPEG). Made on the UI thread, then never changed, so a
// worker reads it without any lock while the UI prepares the next one.
struct TOnePicture {
    std::vector<uint8_t> OnePicStream;
    bool OnePicIsPng = true;
};
using TOnePicturePtr = std::shared_ptr<const TOnePicture>;

}  // namespace upload
