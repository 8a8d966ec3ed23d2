#!/usr/bin/env bash
# Installs both packages into this system the way a user does, checks what
# they put where, runs the installed programs, and removes them again: the
# system is left as it was, also when a check fails.
#   install_cycle.sh <vornika .deb> <vornika-host .deb> <installed_e2e_tests>
# Needs root. One cycle at a time runs on a machine (a lock).
set -euo pipefail
[[ $# -eq 3 ]] || { echo "usage: $0 <vornika .deb> <vornika-host .deb> <installed_e2e_tests>" >&2; exit 2; }
debs=("$(realpath "$1")" "$(realpath "$2")")
e2e=$(realpath "$3")
packages=(vornika vornika-host)
nobody=65534
# Set while packages of an unfinished cycle may be on the system.
marker=/var/lib/vornika-install-cycle.pending

status=0
fail() { echo "FAIL: $*" >&2; status=1; }
die() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "== [${SECONDS}s] $*"; }

if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || die "needs root: it installs the packages into this system and removes them again"
  exec sudo -- "$0" "$@"
fi
for tool in dpkg dpkg-query systemd-analyze unshare setpriv flock ip man timeout; do
  command -v "$tool" >/dev/null || die "$tool is missing (scripts/install-deps.sh --test)"
done
for f in "${debs[@]}" "$e2e"; do [[ -f $f ]] || die "$f is missing"; done

exec 9>/run/lock/vornika-install-cycle.lock
flock -w 1200 9 || die "another install cycle kept the lock for 20 minutes"

# dpkg, waiting while another installation holds its lock.
dpkg_locked() {
  local err
  err=$(mktemp)
  for _ in $(seq 180); do
    if DEBIAN_FRONTEND=noninteractive dpkg "$@" 2>"$err"; then rm -f "$err"; return 0; fi
    grep -qi "lock" "$err" || break
    sleep 5
  done
  cat "$err" >&2
  rm -f "$err"
  return 1
}
state() { dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null || echo not-installed; }
on_system() { for p in "${packages[@]}"; do [[ $(state "$p") == not-installed ]] || echo "$p"; done; }
# Everything named after the program outside the places tests and builds use.
snapshot() {
  find /usr /etc /var /opt /srv -xdev \( -path /var/tmp -o -path /var/cache \) -prune -o -iname '*vornika*' -print |
    sort
}
# What a running service leaves: its state folder under DynamicUser.
service_state=(/var/lib/private/vornika-host /var/lib/vornika-host)
made_private=""
[[ -d /var/lib/private ]] || made_private=yes

cleanup() {
  if [[ -f $marker ]]; then
    mapfile -t left < <(on_system)
    if ((${#left[@]})); then dpkg_locked --purge "${left[@]}" >/dev/null || true; fi
    rm -rf "${service_state[@]}"
    rm -f "$marker"
  fi
  if [[ -n $made_private ]]; then rmdir /var/lib/private 2>/dev/null || true; fi
}

mapfile -t present < <(on_system)
if ((${#present[@]})); then
  [[ -f $marker ]] || die "${present[*]} already installed here; this test installs and purges them: apt-get purge ${present[*]}"
  step "purging what an interrupted cycle left: ${present[*]}"
  cleanup
fi
before=$(snapshot)
touch "$marker"
trap cleanup EXIT

step "install: dpkg -i $(basename "${debs[0]}") $(basename "${debs[1]}")"
# dpkg fetches nothing: the dependencies dpkg-shlibdeps found must be met by
# what the build already needed.
dpkg_locked -i "${debs[@]}" || die "dpkg -i failed"
for p in "${packages[@]}"; do [[ $(state "$p") == installed ]] || die "$p is $(state "$p") after the install"; done
# Files and links the packages own (not the folders they share).
mapfile -t owned < <(dpkg-query -L "${packages[@]}" | while read -r f; do [[ -d $f && ! -L $f ]] || echo "$f"; done)

step "installed files"
expected=(/usr/bin/vornika /usr/bin/vornika-host
  /usr/share/applications/vornika.desktop /usr/share/metainfo/io.github.vornika.Vornika.metainfo.xml
  /usr/share/icons/hicolor/scalable/apps/vornika.svg
  /usr/share/man/man1/vornika.1.gz /usr/share/man/man1/vornika-host.1.gz
  /usr/lib/systemd/system/vornika-host.service
  /usr/share/doc/vornika/copyright /usr/share/doc/vornika/changelog.gz
  /usr/share/doc/vornika-host/copyright /usr/share/doc/vornika-host/changelog.gz)
for size in 16 22 24 32 48 64 128 256; do expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/vornika.png"); done
for f in "${expected[@]}"; do printf '%s\n' "${owned[@]}" | grep -qx "$f" || fail "the packages do not install $f"; done

step "the programs from the PATH"
[[ $(command -v vornika) == /usr/bin/vornika ]] || fail "vornika is not found in the PATH at /usr/bin"
[[ $(command -v vornika-host) == /usr/bin/vornika-host ]] || fail "vornika-host is not found in the PATH at /usr/bin"
# Both answer without a display.
version=$(env -u DISPLAY -u WAYLAND_DISPLAY vornika --version) || fail "vornika --version ended with an error"
[[ $version == "Vornika $(dpkg-query -W -f='${Version}' vornika)"$'\n'* ]] ||
  fail "vornika --version printed: $version"
help=$(env -u DISPLAY vornika-host --help) || fail "vornika-host --help ended with an error"
[[ $help == "Usage: vornika-host"* ]] || fail "vornika-host --help printed: $help"
for page in vornika vornika-host; do
  [[ $(man -w "$page") == "/usr/share/man/man1/$page.1.gz" ]] || fail "man does not find $page(1)"
done

step "the service unit"
unit=/usr/lib/systemd/system/vornika-host.service
if ! out=$(systemd-analyze verify "$unit" 2>&1) || [[ -n $out ]]; then fail "systemd-analyze verify: $out"; fi
# The unit's command as the service runs it, in a network namespace of its
# own: it listens on loopback, port 8642, and stops in order on SIGTERM.
exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
[[ -n $exec_start && $exec_start != *$'\n'* ]] || fail "the unit needs one ExecStart line"
scratch=$(mktemp -d)
chmod 755 "$scratch"
mkdir "$scratch/vornika-host"
chown "$nobody:$nobody" "$scratch/vornika-host"
read -ra command <<<"${exec_start//%S/$scratch}"
unshare -n sh -c 'ip link set lo up && exec "$@"' sh \
  setpriv --reuid=$nobody --regid=$nobody --clear-groups "${command[@]}" >"$scratch/out" 2>&1 &
service=$!
listening=""
for _ in $(seq 100); do
  if grep -q "listening on http://127.0.0.1:8642/" "$scratch/out"; then listening=yes; break; fi
  kill -0 $service 2>/dev/null || break
  sleep 0.1
done
[[ -n $listening ]] || fail "the unit's command did not listen on 127.0.0.1:8642: $(cat "$scratch/out")"
kill -TERM $service 2>/dev/null || true
code=0
wait $service || code=$?
[[ $code -eq 0 ]] || fail "the unit's command ended with $code on SIGTERM"
rm -rf "$scratch"

step "the installed programs on a private X server"
"$e2e" || fail "installed_e2e_tests"

step "remove: every installed file goes"
# As the service would have left it after running.
mkdir -p -m 0700 /var/lib/private
mkdir -p /var/lib/private/vornika-host/index
ln -sfn private/vornika-host /var/lib/vornika-host
dpkg_locked -r "${packages[@]}" || fail "dpkg -r failed"
for f in "${owned[@]}"; do [[ ! -e $f && ! -L $f ]] || fail "$f is still there after the removal"; done
step "purge: nothing of the packages stays"
mapfile -t left < <(on_system)
if ((${#left[@]})); then dpkg_locked --purge "${left[@]}" || fail "dpkg --purge failed"; fi
mapfile -t left < <(on_system)
((${#left[@]} == 0)) || fail "still known to dpkg after the purge: ${left[*]}"
rm -f "$marker"
after=$(snapshot)
if [[ $before != "$after" ]]; then
  fail "the system is not as before the install:"
  diff <(echo "$before") <(echo "$after") >&2 || true
fi
exit $status
