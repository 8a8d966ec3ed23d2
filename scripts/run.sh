#!/usr/bin/env bash
# Installs what is missing, builds, starts the reference picture host when the
# configured service is the local default, and starts Vornika in the tray.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh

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

domain=$(scripts/service-domain.sh build/vornika)
if [[ "$domain" == "localhost:8642" ]]; then
  if ! (exec 3<>/dev/tcp/127.0.0.1/8642) 2>/dev/null; then
    mkdir -p "${XDG_DATA_HOME:-$HOME/.local/share}/vornika-host"
    build/vornika-host --port 8642 --data "${XDG_DATA_HOME:-$HOME/.local/share}/vornika-host" &
    echo "Started the reference picture host on http://localhost:8642"
  fi
fi
exec build/vornika "$@"
