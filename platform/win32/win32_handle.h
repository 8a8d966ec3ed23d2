/*
 * Owns kernel handles through unique_ptr, closing each on release unless it is null or
 * INVALID_HANDLE_VALUE.
 */
#pragma once
// Kernel handles that close themselves.
#include <windows.h>

#include <memory>

namespace platform::win32 {

struct HandleCloser {
    void operator()(HANDLE h) const {
        if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

// Needed because a unique_ptr holding INVALID_HANDLE_VALUE still tests true.
inline bool Valid(const UniqueHandle& h) { return h && h.get() != INVALID_HANDLE_VALUE; }

}  // namespace platform::win32
