#pragma once
// A screen picture in a MIT-SHM segment that the X server reads as well: the
// grab lands in it and the overlay shows it from there, with no copy on our
// side. The segment is detached and its memory freed when the object goes.
#include <xcb/shm.h>

#include <cstddef>
#include <memory>

#include "platform/screen_grabber.h"

namespace platform::x11 {

class ShmPicture final : public IScreenPicture {
public:
    // A segment for width x height pixels attached to the server; null when
    // the server cannot attach it (a remote server) or memory is short.
    static std::unique_ptr<ShmPicture> Create(xcb_connection_t* c, int width, int height);
    ~ShmPicture() override;
    ShmPicture(const ShmPicture&) = delete;
    ShmPicture& operator=(const ShmPicture&) = delete;

    // Maps every page of the segment into this process now rather than one
    // page fault at a time when it is first read.
    void Populate();

    ImageView Pixels() const override { return {FData, FWidth, FHeight, static_cast<std::size_t>(FWidth)}; }
    uint32_t* Data() { return FData; }
    xcb_shm_seg_t Segment() const { return FSegment; }
    xcb_connection_t* Connection() const { return FConnection; }

private:
    ShmPicture(xcb_connection_t* c, xcb_shm_seg_t seg, uint32_t* data, int width, int height)
        : FConnection(c), FSegment(seg), FData(data), FWidth(width), FHeight(height) {}

    xcb_connection_t* FConnection;
    xcb_shm_seg_t FSegment;
    uint32_t* FData;
    int FWidth, FHeight;
};

// Whether the server can make pixmaps on shared segments.
bool ShmPixmapsSupported(xcb_connection_t* c);

}  // namespace platform::x11
