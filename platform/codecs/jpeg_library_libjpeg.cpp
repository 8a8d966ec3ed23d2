#include "platform/codecs/jpeg_library_libjpeg.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>
#include <string>

namespace codecs {
namespace {

template <typename Fn>
bool Bind(void* handle, const char* name, Fn& fn) {
    fn = reinterpret_cast<Fn>(dlsym(handle, name));
    return fn != nullptr;
}

bool BindAll(void* handle, JpegLibrary& lib) {
    return Bind(handle, "jpeg_std_error", lib.std_error) && Bind(handle, "jpeg_CreateDecompress", lib.CreateDecompress) &&
           Bind(handle, "jpeg_destroy_decompress", lib.destroy_decompress) && Bind(handle, "jpeg_mem_src", lib.mem_src) &&
           Bind(handle, "jpeg_read_header", lib.read_header) &&
           Bind(handle, "jpeg_start_decompress", lib.start_decompress) &&
           Bind(handle, "jpeg_read_scanlines", lib.read_scanlines) &&
           Bind(handle, "jpeg_finish_decompress", lib.finish_decompress) &&
           Bind(handle, "jpeg_CreateCompress", lib.CreateCompress) &&
           Bind(handle, "jpeg_destroy_compress", lib.destroy_compress) && Bind(handle, "jpeg_mem_dest", lib.mem_dest) &&
           Bind(handle, "jpeg_set_defaults", lib.set_defaults) && Bind(handle, "jpeg_set_quality", lib.set_quality) &&
           Bind(handle, "jpeg_start_compress", lib.start_compress) &&
           Bind(handle, "jpeg_write_scanlines", lib.write_scanlines) &&
           Bind(handle, "jpeg_finish_compress", lib.finish_compress);
}

void SayOnce(const std::string& why) {
    static std::atomic<bool> said{false};
    if (!said.exchange(true)) std::fprintf(stderr, "Vornika: JPEG pictures cannot be read or written: %s\n", why.c_str());
}

}  // namespace

std::shared_ptr<const JpegLibrary> LoadJpegLibrary() {
    // The one loaded copy while anyone holds it.
    static std::mutex mutex;
    static std::weak_ptr<const JpegLibrary> loaded;
    std::lock_guard lock(mutex);
    if (std::shared_ptr<const JpegLibrary> held = loaded.lock()) return held;

    // The library of the ABI the headers describe (62 for libjpeg-turbo's
    // default, 80 for its libjpeg 8 flavour).
    const std::string name = "libjpeg.so." + std::to_string(JPEG_LIB_VERSION);
    void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* error = dlerror();
        SayOnce(error ? error : name + " was not found");
        return nullptr;
    }
    std::shared_ptr<JpegLibrary> lib(new JpegLibrary, [handle](JpegLibrary* l) {
        delete l;
        dlclose(handle);
    });
    if (!BindAll(handle, *lib)) {
        SayOnce(name + " lacks a function this program calls");
        return nullptr;
    }
    loaded = lib;
    return lib;
}

}  // namespace codecs
