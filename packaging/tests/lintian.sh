#!/usr/bin/env bash
# lintian on the packages: an error fails; warnings and notes are listed.
set -euo pipefail
command -v lintian >/dev/null || { echo "FAIL: lintian is missing (scripts/install-deps.sh --test)" >&2; exit 1; }
for deb in "$@"; do [[ -f $deb ]] || { echo "FAIL: no package $deb" >&2; exit 1; }; done
exec lintian --fail-on error --display-info --tag-display-limit 0 "$@"
