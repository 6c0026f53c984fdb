#!/usr/bin/env bash
# The benchmark of opening a saved CSV again: builds in Release into build-release/ (or
# $BUILD_DIR) and runs kalvex_open_bench (1,000,000 data sets by default, each separator).
# Arguments go to kalvex_open_bench (e.g. --sets 100000).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-release}

"$root/scripts/setup.sh" >/dev/null
BUILD_DIR=$build BUILD_TYPE=Release TARGETS=kalvex_open_bench "$root/scripts/build.sh" >/dev/null
export QT_QPA_PLATFORM=offscreen
"$build/bench/open/kalvex_open_bench" "$@"
