#!/usr/bin/env bash
# The collect benchmark: builds in Release into build-release/ (or $BUILD_DIR), starts a
# PostgreSQL server on a Unix socket in a temporary folder (as the archive's tests do), runs
# kalvex_collect_bench (50 loggers of 10,000 data sets, --jobs 8) and stops the server.
# Arguments go to kalvex_collect_bench (e.g. --loggers 10 --sets 1000 --jobs 4).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-release}

"$root/scripts/setup.sh" >/dev/null
BUILD_DIR=$build BUILD_TYPE=Release TARGETS=kalvex_collect_bench "$root/scripts/build.sh" >/dev/null
export QT_QPA_PLATFORM=offscreen

server=/tmp/kalvex-bench-pg-$$
trap '"$root/tests/archive/postgres_server.sh" stop "$server"' EXIT
"$root/tests/archive/postgres_server.sh" start "$server"
"$build/bench/archive/kalvex_collect_bench" --postgres-dir "$server" "$@"
