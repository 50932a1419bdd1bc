#!/bin/sh
# Installs the Debian 12 packages Moravel Player builds, runs and tests with.
# Safe to run again: packages already present are left as they are.
set -eu

packages="
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-svg-dev
  libavformat-dev libavcodec-dev libavutil-dev libswresample-dev
  libsdl2-dev
  libfftw3-dev
  libsndfile1-dev
  libmp3lame-dev
  libtag1-dev
  libsqlite3-dev libsqlitecpp-dev sqlite3
  libssl-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  cmake ninja-build g++ pkg-config lld
  clang libclang-rt-14-dev
  ffmpeg lame
  xvfb xauth xdotool imagemagick dbus-daemon playerctl
"

missing=""
for p in $packages; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing="$missing $p"
  fi
done

if [ -n "$missing" ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages:$missing" >&2
    echo "Run this script as root to install them." >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  # shellcheck disable=SC2086
  apt-get install -y --no-install-recommends $missing
fi
