#!/usr/bin/env bash
# Prints the service domain that the Vornika executable given as $1 is set to
# use ([Service] Domain in its INI file), or the default.
exe="$1"
dir=$(cd "$(dirname "$exe")" && pwd)
ini="$dir/$(basename "$exe").ini"
if [[ ! -w "$dir" ]]; then ini="${XDG_CONFIG_HOME:-$HOME/.config}/vornika/$(basename "$exe").ini"; fi
domain=""
if [[ -f "$ini" ]]; then
  domain=$(awk 'BEGIN{IGNORECASE=1} /^\s*\[/{s=tolower($0) ~ /^\s*\[service\]/} s && tolower($0) ~ /^\s*domain\s*=/{sub(/^[^=]*=\s*/,""); sub(/\r$/,""); print; exit}' "$ini")
fi
echo "${domain:-localhost:8642}"
