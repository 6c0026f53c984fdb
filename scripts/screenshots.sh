#!/usr/bin/env bash
# Refreshes docs/window.png, docs/chart.png, docs/measure.png and docs/find.png: the real
# window, the data window (chart, table, two cursors) after a download from a simulator on
# 127.0.0.1, a data window measuring across a gap (cursor panel, statistics), and one finding
# events with a counter's limit and a marker shown, under a virtual X display (Xvfb).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}

"$root/scripts/setup.sh" >/dev/null
BUILD_DIR=$build TARGETS=kalvex_screenshots "$root/scripts/build.sh" >&2
xvfb-run -a -s "-screen 0 1280x1024x24" "$build/screenshots/kalvex_screenshots" "$root/docs"
echo "screenshots: $root/docs/window.png $root/docs/chart.png (data window) $root/docs/measure.png (measuring) $root/docs/find.png (finding)"
