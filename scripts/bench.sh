#!/usr/bin/env bash
# The download benchmark: builds in Release into build-release/ (or $BUILD_DIR), runs
# kalvex_bench $RUNS times (3 by default) on the offscreen platform and prints every run,
# then the median of each figure. Arguments go to kalvex_bench (default --sets 100000,1000000).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-release}
runs=${RUNS:-3}

"$root/scripts/setup.sh" >/dev/null
BUILD_DIR=$build BUILD_TYPE=Release TARGETS="kalvex_bench kalvex_logger_sim kalvex_logger_client" \
  "$root/scripts/build.sh" >/dev/null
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
      printf "  sets=%s wall_s=%.3f rss_mb=%.1f max_stall_ms=%.1f floor_s=%.3f ratio=%.2f format_s=%.3f", s,
        median(all[s, "wall_s"]), median(all[s, "rss_mb"]), median(all[s, "max_stall_ms"]),
        median(all[s, "floor_s"]), median(all[s, "ratio"]), median(all[s, "format_s"])
      printf " scroll_end_ms=%.1f select_all_ms=%.1f copy_ms=%.1f", median(all[s, "scroll_end_ms"]),
        median(all[s, "select_all_ms"]), median(all[s, "copy_ms"])
      printf " headless_s=%.3f headless_rss_mb=%.1f headless_csv_s=%.3f headless_csv_rss_mb=%.1f\n",
        median(all[s, "headless_s"]), median(all[s, "headless_rss_mb"]), median(all[s, "headless_csv_s"]),
        median(all[s, "headless_csv_rss_mb"])
    }
    wall = median(all[largest, "wall_s"]); rss = median(all[largest, "rss_mb"])
    stall = median(all[largest, "max_stall_ms"]); ratio = median(all[largest, "ratio"])
    hwall = median(all[largest, "headless_s"]); hrss = median(all[largest, "headless_rss_mb"])
    hcsv = median(all[largest, "headless_csv_s"])
    growth = median(all[smallest, "wall_s"]) > 0 ? wall / median(all[smallest, "wall_s"]) : 0
    printf "  linear: sets %s -> %s wall x%.2f\n", smallest, largest, growth
    if (largest == 1000000) {
      met = (wall <= 2.0 && rss <= 200 && stall <= 30 && (smallest == largest || growth <= 12) &&
             hwall <= 2.0 && hrss <= 60 && hcsv <= 3.0)
      printf "  targets (1000000: wall <= 2.0 s, rss <= 200 MB, stall <= 30 ms, wall <= 12 x 100000;"
      printf " headless <= 2.0 s and 60 MB, with --csv <= 3.0 s): %s\n", met ? "met" : "MISSED"
    }
    printf "bench: sets=%s wall_s=%.3f rss_mb=%.1f max_stall_ms=%.1f ratio=%.2f\n", largest, wall, rss, stall, ratio
    printf "bench: headless sets=%s wall_s=%.3f rss_mb=%.1f\n", largest, hwall, hrss
  }'
