#include "platform/x11/x11_shm_picture.h"

#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <unistd.h>

#include "platform/x11/xcb_reply.h"

namespace platform::x11 {

std::unique_ptr<ShmPicture> ShmPicture::Create(xcb_connection_t* c, int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    const std::size_t size = static_cast<std::size_t>(width) * height * 4;
    const int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (id < 0) return nullptr;
    void* addr = shmat(id, nullptr, 0);
    if (addr == reinterpret_cast<void*>(-1)) {
        shmctl(id, IPC_RMID, nullptr);
        return nullptr;
    }
    const xcb_shm_seg_t seg = xcb_generate_id(c);
    // A remote server cannot attach; that shows here as an error.
    XcbReply<xcb_generic_error_t> err = TakeReply(xcb_request_check(c, xcb_shm_attach_checked(c, seg, id, 0)));
    shmctl(id, IPC_RMID, nullptr);  // freed once both sides have detached
    if (err) {
        shmdt(addr);
        return nullptr;
    }
    return std::unique_ptr<ShmPicture>(new ShmPicture(c, seg, static_cast<uint32_t*>(addr), width, height));
}

ShmPicture::~ShmPicture() {
    xcb_shm_detach(FConnection, FSegment);
    xcb_flush(FConnection);
    shmdt(FData);
}

void ShmPicture::Populate() {
    const std::size_t size = static_cast<std::size_t>(FWidth) * FHeight * 4;
#ifdef MADV_POPULATE_WRITE
    if (madvise(FData, size, MADV_POPULATE_WRITE) == 0) return;
#endif
    // Older kernels: a read of each page maps it (the server may be writing
    // there, so nothing is written).
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const volatile uint8_t* bytes = reinterpret_cast<const uint8_t*>(FData);
    uint8_t sink = 0;
    for (std::size_t at = 0; at < size; at += page) sink ^= bytes[at];
    (void)sink;
}

bool ShmPixmapsSupported(xcb_connection_t* c) {
    auto reply = TakeReply(xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr));
    return reply && reply->shared_pixmaps && reply->pixmap_format == XCB_IMAGE_FORMAT_Z_PIXMAP;
}

}  // namespace platform::x11
