#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build, test and run the client. Idempotent.
set -euo pipefail

packages=(
  cmake g++ make ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libgtest-dev googletest
  # The designed face "MS Sans Serif" in the metrics it was designed with (Wine's bitmaps
  # of it, and its outline stand-in Tahoma for scaled displays), and Arial's metrics as the next best.
  fonts-wine fonts-liberation
)
# The sanitizer build and the fuzzers (clang, its runtimes, lld, llvm-symbolizer for
# readable sanitizer reports), and a virtual display for the window.
packages+=(clang libclang-rt-14-dev lld llvm xvfb xauth)
# The Debian package: icon sizes rendered from the SVG, the package's Depends computed from the
# programs, and the checks of the package, its desktop entry and its AppStream metainfo.
packages+=(librsvg2-bin dpkg-dev file lintian desktop-file-utils appstream groff-base)
# The collect service's units are checked with systemd-analyze verify.
packages+=(systemd)
# The archive: Qt's SQLite and PostgreSQL drivers, the databases' own libraries for the fast
# insert, and a PostgreSQL server for its tests.
packages+=(libqt6sql6-sqlite libqt6sql6-psql libsqlite3-dev libpq-dev postgresql)
# The chart window: QCustomPlot's Qt 6 build and SVG export.
packages+=(libqcustomplot-dev qt6-svg-dev)
# The data window's tests read a written PDF's text and page size.
packages+=(poppler-utils)
# Time zones: --utc-offset local reads the machine's zone, and its tests run under several.
packages+=(tzdata)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "setup: installing ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi
echo "setup: all packages present"
