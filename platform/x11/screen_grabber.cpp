#include "platform/screen_grabber.h"

#include <xcb/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/x11/x11_connection.h"
#include "platform/x11/xcb_reply.h"
#include "platform/x11/x11_parts.h"
#include "platform/x11/x11_shm_picture.h"

namespace platform::x11 {
namespace {

// Turns a 32-bit pixel of the root visual into 0x00RRGGBB.
class PixelFormat {
public:
    bool Init(xcb_connection_t* c, xcb_screen_t* s) {
        const xcb_setup_t* setup = xcb_get_setup(c);
        if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return false;
        bool bpp32 = false;
        for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
            if (it.data->depth == s->root_depth) bpp32 = it.data->bits_per_pixel == 32;
        if (!bpp32) return false;
        for (auto d = xcb_screen_allowed_depths_iterator(s); d.rem; xcb_depth_next(&d))
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                if (v.data->visual_id == s->root_visual) {
                    r_ = v.data->red_mask;
                    g_ = v.data->green_mask;
                    b_ = v.data->blue_mask;
                }
        plain_ = r_ == 0xFF0000 && g_ == 0x00FF00 && b_ == 0x0000FF;
        return r_ && g_ && b_;
    }
    // True when the server's pixels already are 0x??RRGGBB.
    bool Plain() const { return plain_; }
    // Rows of width pixels, stride in bytes.
    void Convert(const uint8_t* src, std::size_t stride, Image& out, int ox, int oy, int w, int h) const {
        for (int y = 0; y < h; ++y) {
            const uint32_t* s = reinterpret_cast<const uint32_t*>(src + stride * y);
            uint32_t* d = &out.pixels[static_cast<std::size_t>(oy + y) * out.width + ox];
            if (plain_) {
                for (int x = 0; x < w; ++x) d[x] = s[x] & 0xFFFFFFu;
            } else {
                for (int x = 0; x < w; ++x) d[x] = ToRgb(s[x]);
            }
        }
    }
    // Pixels of other visuals (10 bits a channel, blue first) become
    // 0x00RRGGBB where they lie.
    void ConvertInPlace(uint32_t* p, std::size_t count) const {
        if (plain_) return;
        for (std::size_t i = 0; i < count; ++i) p[i] = ToRgb(p[i]);
    }

private:
    uint32_t ToRgb(uint32_t p) const { return Channel(p, r_) << 16 | Channel(p, g_) << 8 | Channel(p, b_); }
    static uint32_t Channel(uint32_t p, uint32_t mask) {
        const int shift = __builtin_ctz(mask);
        const uint32_t max = mask >> shift;
        return static_cast<uint32_t>((((p & mask) >> shift) * 255u + max / 2) / max);  // rounded
    }
    uint32_t r_ = 0, g_ = 0, b_ = 0;
    bool plain_ = false;
};

class XcbScreenGrabber : public IScreenGrabber {
public:
    XcbScreenGrabber(xcb_connection_t* c, xcb_screen_t* s) : c_(c), s_(s) {
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_shm_id);
        shm_ = ext && ext->present;
    }
    bool Init() { return format_.Init(c_, s_); }

    bool UsesSharedMemory() const override { return shm_; }

    bool Grab(const ScreenRect& area, Image& out) override {
        if (area.empty()) return false;
        out = Image(area.width, area.height, 0);
        const ScreenRect part = Intersect(area, Root());
        if (part.empty()) return true;
        const int ox = part.x - area.x, oy = part.y - area.y;
        if (std::unique_ptr<ShmPicture> shm = GrabShm(part)) {
            format_.Convert(reinterpret_cast<const uint8_t*>(shm->Data()), static_cast<std::size_t>(part.width) * 4,
                            out, ox, oy, part.width, part.height);
            return true;
        }
        return GrabPlain(part, out, ox, oy);
    }

    std::unique_ptr<IScreenPicture> GrabPicture(const ScreenRect& area) override {
        // The usual case, the screen inside the root window: the picture
        // stays in the segment the server wrote it to.
        if (!area.empty() && Intersect(area, Root()) == area) {
            if (std::unique_ptr<ShmPicture> shm = GrabShm(area)) {
                format_.ConvertInPlace(shm->Data(), static_cast<std::size_t>(area.width) * area.height);
                return shm;
            }
        }
        return IScreenGrabber::GrabPicture(area);
    }

    void Prepare(const ScreenRect& area) override {
        prepared_.reset();
        if (!shm_ || area.empty() || Intersect(area, Root()) != area) return;
        prepared_ = ShmPicture::Create(c_, area.width, area.height);
        if (!prepared_) return;
        // A fresh segment costs a page fault per page on each side when it is
        // first written and read, several times the copy itself. Both sides
        // take them now: the server writes a grab that nobody reads while we
        // map the pages, at the same time.
        auto cookie = xcb_shm_get_image(c_, s_->root, static_cast<int16_t>(area.x), static_cast<int16_t>(area.y),
                                        static_cast<uint16_t>(area.width), static_cast<uint16_t>(area.height), ~0u,
                                        XCB_IMAGE_FORMAT_Z_PIXMAP, prepared_->Segment(), 0);
        xcb_discard_reply(c_, cookie.sequence);
        xcb_flush(c_);
        prepared_->Populate();
    }

private:
    ScreenRect Root() const { return {0, 0, s_->width_in_pixels, s_->height_in_pixels}; }

    // Null when shared memory is out of reach; a refusal (a remote server)
    // turns it off for good.
    std::unique_ptr<ShmPicture> GrabShm(const ScreenRect& part) {
        if (!shm_) return nullptr;
        std::unique_ptr<ShmPicture> picture = std::move(prepared_);
        if (!picture || picture->Pixels().width != part.width || picture->Pixels().height != part.height)
            picture = ShmPicture::Create(c_, part.width, part.height);
        if (picture) {
            auto cookie = xcb_shm_get_image(c_, s_->root, static_cast<int16_t>(part.x), static_cast<int16_t>(part.y),
                                            static_cast<uint16_t>(part.width), static_cast<uint16_t>(part.height), ~0u,
                                            XCB_IMAGE_FORMAT_Z_PIXMAP, picture->Segment(), 0);
            if (TakeReply(xcb_shm_get_image_reply(c_, cookie, nullptr))) return picture;
        }
        shm_ = false;
        return nullptr;
    }

    bool GrabPlain(const ScreenRect& part, Image& out, int ox, int oy) {
        // Strips keep each reply well below any request size limit.
        const int rowsPerStrip = std::max(1, (8 << 20) / (part.width * 4));
        for (int y = 0; y < part.height; y += rowsPerStrip) {
            const int h = std::min(rowsPerStrip, part.height - y);
            auto cookie = xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, s_->root, static_cast<int16_t>(part.x),
                                        static_cast<int16_t>(part.y + y), static_cast<uint16_t>(part.width),
                                        static_cast<uint16_t>(h), ~0u);
            XcbReply<xcb_get_image_reply_t> reply = TakeReply(xcb_get_image_reply(c_, cookie, nullptr));
            if (!reply) return false;
            const std::size_t stride = static_cast<std::size_t>(part.width) * 4;
            if (static_cast<std::size_t>(xcb_get_image_data_length(reply.get())) < stride * h) return false;
            format_.Convert(xcb_get_image_data(reply.get()), stride, out, ox, oy + y, part.width, h);
        }
        return true;
    }

    xcb_connection_t* c_;
    xcb_screen_t* s_;
    bool shm_ = false;
    PixelFormat format_;
    std::unique_ptr<ShmPicture> prepared_;  // a segment made ready for the next grab
};

}  // namespace

std::unique_ptr<IScreenGrabber> CreateScreenGrabber() {
    xcb_connection_t* c = X11Connection();
    xcb_screen_t* s = X11DefaultScreen();
    if (!c || !s) return nullptr;
    auto grabber = std::make_unique<XcbScreenGrabber>(c, s);
    if (!grabber->Init()) return nullptr;
    return grabber;
}

}  // namespace platform::x11
