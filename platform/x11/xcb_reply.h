#pragma once
// xcb hands out replies and errors allocated with malloc; these own them.
// Header-only and free of Qt, so test helpers use it too.
#include <cstdlib>
#include <memory>

namespace platform::x11 {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

template <class T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;

template <class T>
XcbReply<T> TakeReply(T* p) {
    return XcbReply<T>(p);
}

}  // namespace platform::x11
