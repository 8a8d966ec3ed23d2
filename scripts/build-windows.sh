#!/usr/bin/env bash
# Cross-compiles the Windows build (Release) into build-windows/ with
# mingw-w64: build-windows/vornika.exe and build-windows/vornika-host.exe,
# each one file that needs nothing beside it. Extra arguments go to
# cmake --build (e.g. --target common_tests).
set -euo pipefail
cd "$(dirname "$0")/.."
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
if [[ ! -f build-windows/CMakeCache.txt ]]; then
  cmake -S . -B build-windows "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
fi
cmake --build build-windows --parallel "$(nproc)" "$@"
