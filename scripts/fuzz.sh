#!/usr/bin/env bash
# Runs each libFuzzer target (clang, AddressSanitizer, UndefinedBehaviorSanitizer) for the
# given number of seconds (default 60), side by side, building them first if needed.
#   scripts/fuzz.sh                  a minute each, built into build-fuzz/
#   scripts/fuzz.sh 3600             an hour each
#   scripts/fuzz.sh 60 build-asan    in the sanitizer build that scripts/sanitize.sh made
#   FUZZ_TARGETS=fuzz_packet_framing scripts/fuzz.sh 600    only the targets named
# Each target starts from its seeds in tests/fuzz/corpus/<target>/ and from what earlier
# runs in that build found, kept in <build>/corpus/<target>/. A finding fails the script
# and is left as <build>/findings/<target>/crash-* (or leak-*, timeout-*, oom-*); replay it
# with <build>/tests/fuzz/<target> <that file>.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build=${2:-$root/build-fuzz}
"$root/scripts/setup.sh"
# A build dir of its own is optimised; one that already builds the fuzz targets is kept as it is.
if ! grep -q '^KALVEX_FUZZ:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
  CMAKE_GENERATOR=Ninja CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKALVEX_FUZZ=ON -DKALVEX_BENCH=OFF -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld >/dev/null
fi
# name and longest input: a stream that holds a check of 65535 bytes and more; a stream of a
# few dozen packets for the framer alone, short enough to run a million times a minute; a
# field's text; a saved CSV of a few dozen rows; a channels file of a few dozen lines.
targets=("fuzz_receive_path 140000" "fuzz_packet_framing 2048" "fuzz_text_readers 256" "fuzz_csv_reader 8192"
         "fuzz_channels_reader 4096")
if [ -n "${FUZZ_TARGETS:-}" ]; then
  chosen=()
  for t in "${targets[@]}"; do
    for wanted in $FUZZ_TARGETS; do [ "${t%% *}" = "$wanted" ] && chosen+=("$t"); done
  done
  [ ${#chosen[@]} -gt 0 ] || { echo "fuzz: no target named in FUZZ_TARGETS ($FUZZ_TARGETS)" >&2; exit 2; }
  targets=("${chosen[@]}")
fi
names=()
for t in "${targets[@]}"; do names+=("${t%% *}"); done
cmake --build "$build" --target "${names[@]}" -j "$(nproc)"

export QT_QPA_PLATFORM=offscreen
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

pids=()
for t in "${targets[@]}"; do
  name=${t%% *}
  maxlen=${t##* }
  mkdir -p "$build/corpus/$name" "$build/findings/$name"
  "$build/tests/fuzz/$name" -max_total_time="$seconds" -max_len="$maxlen" -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$build/findings/$name/" \
    "$build/corpus/$name" "$root/tests/fuzz/corpus/$name" >"$build/$name.log" 2>&1 &
  pids+=($!)
done

passed=0
failed=0
for i in "${!names[@]}"; do
  name=${names[$i]}
  if wait "${pids[$i]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/$name.log")
    echo "fuzz: $name: ${runs:-?} executions in ${seconds} s, no findings"
    passed=$((passed + 1))
  else
    echo "fuzz: $name FAILED; its log ($build/$name.log) ends:" >&2
    tail -n 60 "$build/$name.log" >&2
    failed=$((failed + 1))
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
