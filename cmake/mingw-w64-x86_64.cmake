# Cross-compiling the Windows build on Debian with mingw-w64 (the POSIX
# thread model, so std::thread and std::mutex work). Used by
# scripts/build-windows.sh.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VORNIKA_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VORNIKA_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VORNIKA_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VORNIKA_MINGW_TRIPLE}-windres)

# Look for libraries and headers only in the mingw-w64 tree, never in the
# host's /usr/include; programs (ccache, wine) come from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${VORNIKA_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One portable .exe: the C and C++ runtimes and winpthread linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

