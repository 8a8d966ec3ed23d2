#!/usr/bin/env bash
# Installs what is missing, builds the program and the reference picture host,
# starts the host when the configured service is the local default, and starts
# Vornika in the tray. A host started here is stopped when Vornika ends.
set -euo pipefail
cd "$(dirname "$0")/.."

# Said first: without a display there is nothing to build for yet.
if [[ -z "${DISPLAY:-}" ]]; then
  cat <<'MSG'
There is no X display (DISPLAY is not set), so Vornika cannot show its tray icon.
To try it without a desktop, start a virtual one with a tray host first:
  Xvfb :5 -screen 0 1920x1080x24 & export DISPLAY=:5
  trayer --edge bottom --align right --widthtype request --height 24 &
  scripts/run.sh
MSG
  exit 1
fi

scripts/install-deps.sh
# The two programs only; the tests are built by scripts/test.sh.
scripts/build.sh --target vornika vornika-host

host_pid=""
domain=$(scripts/service-domain.sh build/vornika)
if [[ "$domain" == "localhost:8642" ]]; then
  if ! (exec 3<>/dev/tcp/127.0.0.1/8642) 2>/dev/null; then
    data="${XDG_DATA_HOME:-$HOME/.local/share}/vornika-host"
    mkdir -p "$data"
    build/vornika-host --port 8642 --data "$data" &
    host_pid=$!
    trap 'kill "$host_pid" 2>/dev/null; wait "$host_pid" 2>/dev/null || true' EXIT
    echo "Started the reference picture host on http://localhost:8642"
  fi
fi
status=0
build/vornika "$@" || status=$?
exit "$status"
