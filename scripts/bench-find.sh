#!/usr/bin/env bash
# The benchmark of a search over the data sets: builds in Release into build-release/ (or
# $BUILD_DIR) and runs kalvex_find_bench (1,000,000 data sets by default whose only hit is the
# last, the best of 5 runs of each kind of expression).
# Arguments go to kalvex_find_bench (e.g. --sets 100000 --runs 3).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-release}

"$root/scripts/setup.sh" >/dev/null
BUILD_DIR=$build BUILD_TYPE=Release TARGETS=kalvex_find_bench "$root/scripts/build.sh" >/dev/null
"$build/bench/find/kalvex_find_bench" "$@"
