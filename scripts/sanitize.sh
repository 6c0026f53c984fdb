#!/usr/bin/env bash
# The whole test suite built with AddressSanitizer (with LeakSanitizer) and
# UndefinedBehaviorSanitizer into build-asan/ (or $ASAN_BUILD_DIR), run with CTest.
# Any sanitizer report fails its test; tests/lsan.supp suppresses leaks that lie wholly
# inside third-party libraries. Built with clang, which also builds the fuzz targets
# there, so that scripts/fuzz.sh can run them from the same build:
#   scripts/fuzz.sh 60 build-asan
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build=${ASAN_BUILD_DIR:-$root/build-asan}
# Ninja keeps both cores busy and lld links the large instrumented programs quickly; line
# tables are all a sanitizer's stack needs, and build and link faster than full debug data.
CMAKE_GENERATOR=Ninja CXX=clang++ BUILD_DIR=$build BUILD_TYPE=Debug "$root/scripts/build.sh" \
  -DKALVEX_SANITIZE=ON -DKALVEX_FUZZ=ON -DKALVEX_BENCH=OFF -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld \
  "-DCMAKE_CXX_FLAGS_DEBUG=-O0 -gline-tables-only" "-DCMAKE_C_FLAGS_DEBUG=-O0 -gline-tables-only"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd "$build"
ctest --output-on-failure -j "$(nproc)" -LE sources
