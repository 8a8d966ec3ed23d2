#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the unit and
# end-to-end tests of the Release build, the fuzz targets (their corpora,
# then a minute of fuzzing each), then the unit tests again under
# AddressSanitizer and UBSan, then the Debian packages of the Release build:
# made, checked with lintian, installed, tested and removed again (as root).
# The packages stay in build/release as the release artefacts.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --test
scripts/build.sh

jobs=$(nproc)
status=0
(cd build && ctest --output-on-failure --timeout 300 -j "$jobs" -LE package) || status=1
scripts/fuzz.sh || status=1

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
if [[ ! -f build-asan/CMakeCache.txt ]]; then
  cmake -S . -B build-asan "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORNIKA_SANITIZE=ON
fi
cmake --build build-asan --parallel "$jobs" --target unit_tests
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  LSAN_OPTIONS="suppressions=$PWD/../tests/lsan.supp" \
  ctest --output-on-failure --timeout 300 -L unit -j "$jobs") || status=1

# One at a time: the install cycle changes the system's package set.
(cd build && ctest --output-on-failure -L package) || status=1
echo "Release artefacts:"
ls -1 build/release/* 2>/dev/null || echo "  none"
exit $status
