#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the unit and
# end-to-end tests of the Release build, the fuzz targets (their corpora,
# then a minute of fuzzing each), the unit tests again under AddressSanitizer
# and UBSan, the tests that run threads under ThreadSanitizer, then the
# Debian packages of the Release build: made, checked with lintian,
# installed, tested and removed again (as root). Warnings are errors in
# every build made here. Last, the Windows build (mingw-w64) and its tests
# under wine.
# The packages stay in build/release as the release artefacts.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --test
VORNIKA_WERROR=ON scripts/build.sh

jobs=$(nproc)
status=0
(cd build && ctest --output-on-failure --timeout 300 -j "$jobs" -LE package) || status=1
scripts/fuzz.sh || status=1

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
if [[ ! -f build-asan/CMakeCache.txt ]]; then
  cmake -S . -B build-asan "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORNIKA_SANITIZE=ON -DVORNIKA_WERROR=ON
fi
cmake --build build-asan --parallel "$jobs" --target unit_tests
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  LSAN_OPTIONS="suppressions=$PWD/../tests/lsan.supp" \
  ctest --output-on-failure --timeout 300 -L unit -j "$jobs") || status=1

# ThreadSanitizer on the tests that run threads: upload workers, the PNG
# writer's slices, the UI hand-off, concurrent file replacement. Only those
# programs are built. Qt is not instrumented, so its own threads (image
# conversion) are left out of the checks.
if [[ ! -f build-tsan/CMakeCache.txt ]]; then
  cmake -S . -B build-tsan "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORNIKA_TSAN=ON -DVORNIKA_WERROR=ON
fi
cmake --build build-tsan --parallel "$jobs" --target thread_tests
(cd build-tsan && TSAN_OPTIONS="ignore_noninstrumented_modules=1 second_deadlock_stack=1" \
  ctest --output-on-failure --timeout 300 -L unit -E '_NOT_BUILT$' -j "$jobs") || status=1

# One at a time: the install cycle changes the system's package set.
(cd build && ctest --output-on-failure -L package) || status=1

# The Windows build and its tests, run by wine in a prefix under
# build-windows (tests that open windows bring X servers of their own), then
# the Linux-side end-to-end test of vornika.exe under wine.
if scripts/build-windows.sh; then
  # Every program the tests started under wine must have ended: one left
  # running keeps the prefix's wine server alive, so the wait for it is
  # bounded and a leftover fails the stage.
  (cd build-windows && { ctest --output-on-failure --timeout 300 -j "$jobs"; s=$?
    if ! WINEPREFIX="$PWD/wineprefix" timeout 120 wineserver -w; then
      echo "wine programs left running after the Windows tests:" >&2
      ps -eo pid,etime,args | grep -i '[.]exe' >&2 || true
      WINEPREFIX="$PWD/wineprefix" wineserver -k || true
      s=1
    fi
    exit $s; }) || status=1
  { cmake -S . -B build -DVORNIKA_WINDOWS_BUILD_DIR="$PWD/build-windows" >/dev/null &&
    cmake --build build --parallel "$jobs" --target win32_shell_e2e_tests &&
    (cd build && ctest --output-on-failure --timeout 300 -R '^Win32ShellE2E\.'); } || status=1
else
  status=1
fi

echo "Release artefacts:"
ls -1 build/release/* 2>/dev/null || echo "  none"
exit $status
