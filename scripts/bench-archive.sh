#!/usr/bin/env bash
# The archive benchmark: builds in Release into build-release/ (or $BUILD_DIR), starts a
# PostgreSQL server on a Unix socket in a temporary folder (as the archive's tests do),
# runs kalvex_archive_bench and kalvex_open_archive_bench, and stops the server. Arguments go
# to kalvex_archive_bench (e.g. --sets 100000 --devices 8 --runs 5 --interval 1: seconds between
# the data sets, 60 by default); OPEN_SETS (1000000) and
# OPEN_RUNS (3) to kalvex_open_archive_bench.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-release}

"$root/scripts/setup.sh" >/dev/null
BUILD_DIR=$build BUILD_TYPE=Release TARGETS="kalvex_archive_bench kalvex_open_archive_bench" \
  "$root/scripts/build.sh" >/dev/null
export QT_QPA_PLATFORM=offscreen

server=/tmp/kalvex-bench-pg-$$
trap '"$root/tests/archive/postgres_server.sh" stop "$server"' EXIT
"$root/tests/archive/postgres_server.sh" start "$server"
"$build/bench/archive/kalvex_archive_bench" --postgres-dir "$server" "$@"
"$build/bench/archive/kalvex_open_archive_bench" --postgres-dir "$server" --sets "${OPEN_SETS:-1000000}" \
  --runs "${OPEN_RUNS:-3}"
