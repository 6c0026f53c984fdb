#!/usr/bin/env bash
# The test command: sets up the machine, builds, and runs every test with CTest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
# A new build dir is made for Ninja, which keeps every core busy; an existing one keeps its generator.
CMAKE_GENERATOR=${CMAKE_GENERATOR:-Ninja} "$root/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen
cd "${BUILD_DIR:-$root/build}"
ctest --output-on-failure -j "$(nproc)"
