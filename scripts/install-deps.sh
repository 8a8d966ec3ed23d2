#!/usr/bin/env bash
# Installs the Debian packages Vornika needs to build, run and test.
# Needs root (or sudo) only when something is missing.
set -euo pipefail

build_pkgs=(build-essential cmake ninja-build pkgconf ccache
  qt6-base-dev libxcb1-dev libxcb-keysyms1-dev libxcb-shm0-dev libxcb-shape0-dev
  libxcb-randr0-dev libxcb-xtest0-dev libxcb-xfixes0-dev libwayland-dev
  libcurl4-openssl-dev libpng-dev zlib1g-dev libjpeg62-turbo-dev libcpp-httplib-dev libboost-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # the Windows build: mingw-w64 (POSIX threads), zlib for it, GoogleTest's sources
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix libz-mingw-w64-dev googletest)
run_pkgs=(fonts-liberation2 fonts-dejavu-core xdg-utils wl-clipboard qt6-translations-l10n)
test_pkgs=(clang libclang-rt-dev libtsan2 xvfb trayer xcompmgr openbox x11-utils x11-xserver-utils xdotool tinyproxy scrot maim xclip
  wine wine64
  dpkg-dev lintian desktop-file-utils appstream systemd man-db iproute2
  # a headless Wayland desktop: sway with XWayland, its portals, and tools to drive and read it
  sway swaybg xwayland grim wtype dbus pipewire xdg-desktop-portal xdg-desktop-portal-wlr xdg-desktop-portal-gtk)

want=("${build_pkgs[@]}" "${run_pkgs[@]}")
if [[ "${1:-}" == "--test" ]]; then want+=("${test_pkgs[@]}"); fi

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]} == 0)); then
  echo "All needed packages are installed."
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo=""
if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}"
