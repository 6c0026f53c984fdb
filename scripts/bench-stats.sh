#!/usr/bin/env bash
# The benchmark of the statistics of a range: builds in Release into build-release/ (or
# $BUILD_DIR) and runs kalvex_stats_bench (1,000,000 data sets by default, the best of 5 runs).
# Arguments go to kalvex_stats_bench (e.g. --sets 100000 --runs 3).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-release}

"$root/scripts/setup.sh" >/dev/null
BUILD_DIR=$build BUILD_TYPE=Release TARGETS=kalvex_stats_bench "$root/scripts/build.sh" >/dev/null
"$build/bench/stats/kalvex_stats_bench" "$@"
