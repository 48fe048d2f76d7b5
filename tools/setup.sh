#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Quiet and idempotent: when everything is present it does nothing.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev binutils-mingw-w64-x86-64
  # native libraries and test frameworks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libstb-dev libmojoshader-dev nlohmann-json3-dev
  # zlib inflates compressed .x meshes (native devices, and the Wine tests that compare them)
  zlib1g-dev libz-mingw-w64-dev
  # the native player: OpenGL through EGL (Mesa's llvmpipe without a GPU)
  libegl-dev libgl-dev libegl-mesa0 libx11-dev libxrandr-dev libgstreamer1.0-dev gstreamer1.0-alsa
  clang libclang-rt-14-dev
  # running under Wine without a display
  wine wine64 libwine fonts-wine xvfb xauth libgl1-mesa-dri libglx-mesa0
  # Wine's DirectShow reads and decodes audio files through GStreamer
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  # end-to-end tests: screenshots, input, scripts
  x11-apps imagemagick xdotool python3 procps
  # monitors of a test display (xrandr --setmonitor)
  x11-xserver-utils
  # the player run by a screensaver daemon (end-to-end test); the Debian package
  xscreensaver dpkg-dev
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=
[ "$(id -u)" = 0 ] || SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq >/dev/null
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
