#!/bin/sh
# with-host.sh HOST COMMAND...: starts the reference host HOST on a loopback
# port it picks, with a data folder of its own, runs COMMAND with
# VORNIKA_HOST_DOMAIN=localhost:<port>, and stops the host. A host that is
# missing or does not come up fails the run.
set -e
host=$1
shift
if [ ! -x "$host" ]; then
  echo "with-host.sh: the reference host $host is not built (scripts/build.sh builds it)" >&2
  exit 1
fi
work=$(mktemp -d)
pid=
# A host stopped by the signal (a host under wine) ends with its status: the
# trap must go on (set -e) and leave the command's status as the run's.
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; [ -n "$pid" ] && { wait "$pid" 2>/dev/null || true; }; rm -rf "$work"' EXIT
"$host" --port 0 --quiet --data "$work/data" >"$work/out" &
pid=$!
# It says "vornika-host listening on http://127.0.0.1:<port>/ (data in ...)".
port=
tries=0
while [ -z "$port" ] && [ "$tries" -lt 100 ] && kill -0 "$pid" 2>/dev/null; do
  sleep 0.1
  port=$(sed -n 's|.*listening on http://[^:]*:\([0-9]*\)/.*|\1|p' "$work/out")
  tries=$((tries + 1))
done
if [ -z "$port" ]; then
  echo "with-host.sh: the reference host did not come up" >&2
  exit 1
fi
VORNIKA_HOST_DOMAIN="localhost:$port" "$@"
