#!/bin/sh
# Runs a command with DISPLAY on a fresh 1920x1080 Xvfb screen (the server
# picks a free display number), then ends the server. Fails when Xvfb is
# missing: the tests it serves need a real X server under Wine.
set -u
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "with_xvfb.sh: Xvfb is not installed (package xvfb)" >&2
  exit 1
fi
number_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$number_file" 2>/dev/null &
server=$!
tries=0
while [ ! -s "$number_file" ] && [ $tries -lt 100 ]; do
  sleep 0.1
  tries=$((tries + 1))
done
if [ ! -s "$number_file" ]; then
  echo "with_xvfb.sh: Xvfb did not start" >&2
  kill $server 2>/dev/null
  rm -f "$number_file"
  exit 1
fi
DISPLAY=:$(head -n 1 "$number_file")
export DISPLAY
rm -f "$number_file"
"$@"
status=$?
kill $server 2>/dev/null
wait $server 2>/dev/null
exit $status
