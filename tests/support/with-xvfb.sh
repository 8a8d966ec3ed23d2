#!/bin/sh
# Runs a command with DISPLAY on a private Xvfb that ends with it. A missing
# Xvfb fails the run.
set -e
fifo_dir=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$fifo_dir"' EXIT
mkfifo "$fifo_dir/display"
Xvfb -displayfd 4 -screen 0 1280x1024x24 -nolisten tcp 4>"$fifo_dir/display" >/dev/null 2>&1 &
xvfb=$!
read -r number <"$fifo_dir/display"
DISPLAY=":$number" "$@"
