#pragma once
// COM interfaces that release themselves.
#include <unknwn.h>

#include <memory>

namespace platform::win32 {

struct ComReleaser {
    void operator()(IUnknown* p) const {
        if (p) p->Release();
    }
};
template <typename T>
using ComPtr = std::unique_ptr<T, ComReleaser>;

// Takes what a creating call hands out through its last argument; null when it failed.
template <typename T, typename F>
ComPtr<T> MakeCom(F&& create) {
    T* raw = nullptr;
    return SUCCEEDED(create(&raw)) ? ComPtr<T>(raw) : ComPtr<T>();
}

}  // namespace platform::win32
