#!/usr/bin/env bash
# Configures and builds Vornika (Release) into build/. VORNIKA_WERROR=ON in
# the environment makes warnings errors (scripts/test.sh sets it).
set -euo pipefail
cd "$(dirname "$0")/.."
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
werror=()
[[ -n "${VORNIKA_WERROR:-}" ]] && werror=(-DVORNIKA_WERROR="$VORNIKA_WERROR")
if [[ ! -f build/CMakeCache.txt ]]; then
  cmake -S . -B build "${generator[@]}" -DCMAKE_BUILD_TYPE=Release "${werror[@]}"
elif ((${#werror[@]})); then
  cmake -S . -B build "${werror[@]}" >/dev/null
fi
cmake --build build --parallel "$(nproc)" "$@"
