#!/usr/bin/env bash
# The --devices benchmark: builds in Release into build-release/ (or $BUILD_DIR) and runs
# kalvex_devices_bench: 12 loggers of 1,000,000 data sets with --jobs 2 into SQLite, then
# 10,000 devices whose ports on 127.0.0.1 refuse. BACKEND=postgresql runs it into a PostgreSQL
# server started on a Unix socket in a temporary folder (as the archive's tests do). Arguments
# go to kalvex_devices_bench (e.g. --sets 100000 --loggers 4 --refusing 1000).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-release}

"$root/scripts/setup.sh" >/dev/null
BUILD_DIR=$build BUILD_TYPE=Release TARGETS=kalvex_devices_bench "$root/scripts/build.sh" >/dev/null
export QT_QPA_PLATFORM=offscreen
if [ "${BACKEND:-sqlite}" = postgresql ]; then
  server=/tmp/kalvex-bench-pg-$$
  trap '"$root/tests/archive/postgres_server.sh" stop "$server"' EXIT
  "$root/tests/archive/postgres_server.sh" start "$server"
  "$build/bench/archive/kalvex_devices_bench" --postgres-dir "$server" "$@"
else
  "$build/bench/archive/kalvex_devices_bench" "$@"
fi
