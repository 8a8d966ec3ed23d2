#!/usr/bin/env bash
# The packaging files on their own: the menu entry and the AppStream data
# validate, the manual pages render cleanly and describe exactly the options
# the programs take, and the icons are the art program's current drawing.
set -euo pipefail
src=${VORNIKA_SOURCE_DIR:?}
build=${VORNIKA_BUILD_DIR:?}
pkg=$src/packaging
status=0
fail() { echo "FAIL: $*" >&2; status=1; }
for tool in desktop-file-validate appstreamcli man; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/install-deps.sh --test)" >&2; exit 1; }
done

# Hints pass (the entry is in two main categories on purpose); warnings do not.
out=$(desktop-file-validate "$pkg/vornika.desktop" 2>&1) || fail "desktop-file-validate: $out"
if grep -E ': (error|warning):' <<<"$out" >&2; then fail "vornika.desktop"; fi
appstreamcli validate --no-net "$pkg/io.github.vornika.Vornika.metainfo.xml" || fail "metainfo"

# Options as a manual page writes them (".B \-\-port" or ".BI \-\-port ...").
page_options() { grep -oE '^\.BI? (\\-)+[a-z][a-z\\-]*' "$1" | sed -e 's/^\.BI* //' -e 's/\\-/-/g' | sort -u; }
help_options() { grep -oE -- '(^|[[:space:]])--[a-z][a-z-]*' | sed 's/^[[:space:]]*//' | sort -u; }

for page in vornika vornika-host; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$pkg/man/$page.1" 2>&1 >/dev/null) || true
  [[ -z $warnings ]] || fail "$page.1 renders with warnings: $warnings"
done
for program in vornika vornika-host; do
  help=$("$build/$program" --help) || fail "$program --help ended with an error"
  described=$(page_options "$pkg/man/$program.1")
  taken=$(help_options <<<"$help")
  if [[ $described != "$taken" ]]; then
    fail "$program.1 and $program --help name different options:"
    diff <(echo "$described") <(echo "$taken") >&2 || true
  fi
done

# The committed icons are what the art program draws now.
drawn=$(mktemp -d)
trap 'rm -rf "$drawn"' EXIT
"$build/resources/art/vornika-draw-art" --icons "$drawn" 2>/dev/null || fail "the art program failed"
for name in $( (ls "$pkg/icons"; ls "$drawn") | sort -u); do
  cmp -s "$pkg/icons/$name" "$drawn/$name" || fail "icons/$name differs from the drawing (run vornika-draw-art --icons packaging/icons)"
done
exit $status
