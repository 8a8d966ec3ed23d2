#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang (ASan and UBSan on),
# runs every target on its seed corpus as a regression test, then fuzzes each
# for FUZZ_SECONDS (default 60), two at a time. New inputs go to a scratch
# copy of the corpus; a crash leaves its input in build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
if [[ ! -f build-fuzz/CMakeCache.txt ]]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORNIKA_FUZZ=ON
fi
cmake --build build-fuzz --parallel "$(nproc)" --target fuzz_targets

shopt -s nullglob
targets=(build-fuzz/fuzz/*_fuzz)
if ((${#targets[@]} == 0)); then
  echo "fuzz: no targets were built" >&2
  exit 1
fi
mkdir -p build-fuzz/artifacts build-fuzz/logs
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1

passed=0 failed=0
for target in "${targets[@]}"; do
  name=$(basename "$target")
  seeds=(tests/fuzz/corpus/"$name"/*)
  if ((${#seeds[@]} == 0)); then
    echo "fuzz: $name has no seed corpus in tests/fuzz/corpus/$name" >&2
    failed=$((failed + 1))
    continue
  fi
  # Given files, libFuzzer runs each once and fuzzes nothing.
  if "$target" "${seeds[@]}" >"build-fuzz/logs/$name.corpus.log" 2>&1; then
    passed=$((passed + 1))
  else
    echo "fuzz: $name fails on its corpus:" >&2
    tail -n 40 "build-fuzz/logs/$name.corpus.log" >&2
    failed=$((failed + 1))
  fi
done

fuzz_one() {
  local target=$1 seconds=$2 name scratch
  name=$(basename "$target")
  scratch=build-fuzz/corpus/$name
  rm -rf "$scratch" && mkdir -p "$scratch" && cp tests/fuzz/corpus/"$name"/* "$scratch"/
  if "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
      -print_final_stats=1 -artifact_prefix="build-fuzz/artifacts/$name-" "$scratch" \
      >"build-fuzz/logs/$name.fuzz.log" 2>&1; then
    echo "fuzz: $name ran ${seconds}s without a fault"
  else
    echo "fuzz: $name found a fault:" >&2
    tail -n 60 "build-fuzz/logs/$name.fuzz.log" >&2
    return 1
  fi
}
export -f fuzz_one
if printf '%s\n' "${targets[@]}" | xargs -P 2 -I{} bash -c 'fuzz_one "$1" "$2"' _ {} "$seconds"; then
  passed=$((passed + ${#targets[@]}))
else
  failed=$((failed + 1))
fi

echo "fuzz: $passed passed, $failed failed"
((failed == 0))
