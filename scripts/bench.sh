#!/usr/bin/env bash
# The download benchmark: builds in Release into build-release/ (or $BUILD_DIR), runs
# kalvex_bench $RUNS times (3 by default) on the offscreen platform and prints every run,
# then the median of each figure. Arguments go to kalvex_bench (e.g. --sets 10000,100000).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-release}
runs=${RUNS:-3}

"$root/scripts/setup.sh" >/dev/null
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target kalvex_bench kalvex_logger_sim >/dev/null
export QT_QPA_PLATFORM=offscreen

results=$(mktemp)
trap 'rm -f "$results"' EXIT
for run in $(seq 1 "$runs"); do
  echo "run $run:"
  "$build/bench/kalvex_bench" "$@" 2>/dev/null | grep -E '^(sets=|linear:|bench:)' | tee -a "$results" | sed 's/^/  /'
done

# Median of each figure per number of data sets, then the targets for the largest.
echo "median of $runs runs:"
grep '^sets=' "$results" | awk '
  function median(list,    n, values, i, j, t) {
    n = split(list, values, " ")
    for (i = 2; i <= n; i++) for (j = i; j > 1 && values[j - 1] + 0 > values[j] + 0; j--) {
      t = values[j]; values[j] = values[j - 1]; values[j - 1] = t
    }
    return n % 2 ? values[(n + 1) / 2] : (values[n / 2] + values[n / 2 + 1]) / 2
  }
  {
    for (i = 1; i <= NF; i++) { split($i, kv, "="); field[kv[1]] = kv[2] }
    sets = field["sets"]
    if (!(sets in seen)) { seen[sets] = 1; order[++count] = sets }
    for (key in field) if (key != "sets") all[sets, key] = all[sets, key] " " field[key]
  }
  END {
    smallest = order[1]; largest = order[1]
    for (i = 1; i <= count; i++) {
      s = order[i]
      if (s + 0 < smallest + 0) smallest = s
      if (s + 0 > largest + 0) largest = s
      printf "  sets=%s wall_s=%.3f rss_mb=%.1f max_stall_ms=%.1f baseline_s=%.3f ratio=%.2f\n", s,
        median(all[s, "wall_s"]), median(all[s, "rss_mb"]), median(all[s, "max_stall_ms"]),
        median(all[s, "baseline_s"]), median(all[s, "ratio"])
    }
    wall = median(all[largest, "wall_s"]); rss = median(all[largest, "rss_mb"])
    stall = median(all[largest, "max_stall_ms"]); ratio = median(all[largest, "ratio"])
    growth = median(all[smallest, "wall_s"]) > 0 ? wall / median(all[smallest, "wall_s"]) : 0
    printf "  linear: sets %s -> %s wall x%.2f\n", smallest, largest, growth
    if (largest == 100000) {
      met = (wall <= 1.5 && rss <= 250 && stall <= 50 && (smallest == largest || growth <= 12))
      printf "  targets (100000: wall <= 1.5 s, rss <= 250 MB, stall <= 50 ms, wall <= 12 x 10000): %s\n",
        met ? "met" : "MISSED"
    }
    printf "bench: sets=%s wall_s=%.3f rss_mb=%.1f max_stall_ms=%.1f ratio=%.2f\n", largest, wall, rss, stall, ratio
  }'
