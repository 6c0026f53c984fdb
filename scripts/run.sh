#!/usr/bin/env bash
# Sets everything up, starts the logger simulator on 127.0.0.1:49153 and opens the window
# prefilled with that address: one click on Connect downloads sample records.
# Without a display it downloads them headless instead and prints the log.
# Arguments go to the client in both cases (e.g. --csv records.csv).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
# Only the two programs (the test command builds the rest); the messages go to standard
# error, so that standard output holds the client's alone.
"$root/scripts/setup.sh" >&2
TARGETS="kalvex_logger_client kalvex_logger_sim" "$root/scripts/build.sh" >&2

port=${PORT:-49153}
# Sample records inside the default range, so that the first download finds them. Both ask
# for day 1 of this month 0:0:0 up to now as local clock fields read as UTC minus a UTC
# offset: the window its designed 2 hours, a headless run the machine's own (the true
# instants). The records end shortly before the earlier of the two stops.
now=$(date +%s)
month_start=$(date -d "$(date +%Y-%m-01)" +%s)
zone=$(date +%z)  # e.g. +0200
zone_secs=$(( 10#${zone:1:2} * 3600 + 10#${zone:3:2} * 60 ))
[ "${zone:0:1}" = "-" ] && zone_secs=$(( -zone_secs ))
range_start=$(( month_start + zone_secs - 2 * 3600 ))
range_stop=$(( now + zone_secs - 2 * 3600 ))
[ "$range_start" -lt "$month_start" ] && range_start=$month_start
[ "$range_stop" -gt "$now" ] && range_stop=$now
first=$(( range_stop - 3600 ))
[ "$first" -lt "$range_start" ] && first=$range_start

# Its messages go to standard error: standard output is the client's.
"$build/simulator/kalvex_logger_sim" --port "$port" --records 50 --first-record "$first" --interval 60 >&2 &
sim=$!
trap 'kill "$sim" 2>/dev/null || true' EXIT
sleep 0.5

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display found: downloading headless from the simulator (the window's default fields)." >&2
  "$build/ui/kalvex_logger_client" --headless --address 127.0.0.1 --port "$port" "$@"
  exit
fi
"$build/ui/kalvex_logger_client" --address 127.0.0.1 --port "$port" "$@"
