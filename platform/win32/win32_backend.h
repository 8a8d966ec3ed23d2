#pragma once
// The Windows desktop: the Win32 API, GDI+ and the shell.
#include <memory>

#include "platform/backend.h"

namespace platform::win32 {

std::unique_ptr<IBackend> CreateWin32Backend();

}  // namespace platform::win32
