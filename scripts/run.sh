#!/usr/bin/env bash
# Sets everything up, starts the logger simulator on 127.0.0.1:49153 and opens the window
# prefilled with that address: one click on Connect downloads sample records.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/setup.sh"
"$root/scripts/build.sh"

port=${PORT:-49153}
# Sample records an hour apart from the window's default range (this month up to now,
# UTC offset 2), so that the first download finds them.
now=$(date +%s)
month_start=$(date -d "$(date +%Y-%m-01)" +%s)
first=$(( now - 4 * 3600 ))
[ "$first" -lt "$month_start" ] && first=$month_start

"$build/simulator/kalvex_logger_sim" --port "$port" --records 50 --first-record "$first" --interval 60 &
sim=$!
trap 'kill "$sim" 2>/dev/null || true' EXIT
sleep 0.5

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display found (DISPLAY is not set)." >&2
  echo "run: start it under a virtual display instead:  xvfb-run -a scripts/run.sh" >&2
  exit 1
fi
"$build/ui/kalvex_logger_client" --address 127.0.0.1 --port "$port"
