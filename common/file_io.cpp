// The parts of file_io.h every system shares; the system calls are in
// file_io_posix.cpp and file_io_win32.cpp.
#include "common/file_io.h"

TFileWrite ReplaceFileAtomically(const std::string& Path, std::string_view Content, mode_t NewFileMode) {
    return ReplaceFileAtomically(
        Path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(Content.data()), Content.size()),
        NewFileMode);
}
