#!/usr/bin/env bash
# Builds the Debian package from build/ (or $BUILD_DIR; the test build is reused), checks it
# with lintian, unpacks it into a throwaway root and tries what it installs there: the
# client's --version, a headless download from the installed simulator on 127.0.0.1, the
# collect service's units with systemd-analyze, and the desktop entry, icon and metainfo
# with their validators. The package stays in the build dir.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/setup.sh"

# Only what the package holds; the install step builds nothing itself.
CMAKE_GENERATOR=${CMAKE_GENERATOR:-Ninja} BUILD_DIR=$build \
  TARGETS="kalvex_logger_client kalvex_logger_sim kalvex_install_files" "$root/scripts/build.sh"
rm -f "$build"/kalvex-logger-client_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$build"/kalvex-logger-client_*.deb)
deb=${debs[0]}
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"
dpkg-deb --field "$deb" Package Version Section Depends Recommends

# lintian: no error, and no warning but the ones docs/development.md lists with their reason.
expected_warnings=(initial-upload-closes-no-bugs)
lintian_out=$(lintian --display-info --pedantic --fail-on none "$deb" 2>&1 | grep -v '^running with root privileges' || true)
echo "lintian:"
echo "${lintian_out:-  (no tags)}"
failed=0
while read -r severity _ tag _; do
  case $severity in
    E:) echo "package: lintian error $tag" >&2; failed=1 ;;
    W:) [[ " ${expected_warnings[*]} " == *" $tag "* ]] || { echo "package: lintian warning $tag is not in docs/development.md" >&2; failed=1; } ;;
  esac
done <<<"$lintian_out"
[ "$failed" -eq 0 ]

work=$(mktemp -d)
sim=""
cleanup() {
  [ -n "$sim" ] && kill "$sim" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
dpkg -x "$deb" "$work/root"
bin=$work/root/usr/bin
for program in "$bin"/*; do
  if readelf -d "$program" | grep -qE 'RPATH|RUNPATH'; then
    echo "package: $program still searches libraries in the build dir" >&2
    exit 1
  fi
done

# The collect service: systemd accepts both units as installed (any warning fails, as an
# unknown key would be silently ignored), the settings are conffiles, and nothing is enabled.
units=lib/systemd/system
for unit in kalvex-logger-collect.service kalvex-logger-collect.timer; do
  [ -f "$work/root/$units/$unit" ] || { echo "package: $unit is missing" >&2; exit 1; }
done
mkdir -p "$work/verify"
cp -a "$work/root/." "$work/verify/"
cp -an /lib/systemd/system/. "$work/verify/$units/"  # the targets the units name
verify_out=$(systemd-analyze verify --man=no --root="$work/verify" "/$units/kalvex-logger-collect.service" \
  "/$units/kalvex-logger-collect.timer" 2>&1) || { echo "$verify_out" >&2; echo "package: systemd-analyze verify failed" >&2; exit 1; }
[ -z "$verify_out" ] || { echo "$verify_out" >&2; echo "package: systemd-analyze verify warned" >&2; exit 1; }
echo "systemd-analyze verify: kalvex-logger-collect.service and .timer accepted"
conffiles=$(dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles)
for conffile in /etc/kalvex-logger-client/collect.conf /etc/kalvex-logger-client/devices.conf; do
  grep -qx "$conffile" <<<"$conffiles" || { echo "package: $conffile is not a conffile" >&2; exit 1; }
  [ -f "$work/root$conffile" ] || { echo "package: $conffile is not in the package" >&2; exit 1; }
done
wrapper=$work/root/usr/libexec/kalvex-logger-client/with-archive-password
[ -x "$wrapper" ] || { echo "package: the collect service's wrapper is not installed where its unit runs it" >&2; exit 1; }
grep -q '^ExecStart=/usr/libexec/kalvex-logger-client/with-archive-password ' "$work/root/$units/kalvex-logger-collect.service" ||
  { echo "package: the collect service does not run the client through its wrapper" >&2; exit 1; }
control=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t)
for script in postinst prerm postrm; do
  grep -qx "./$script" <<<"$control" || { echo "package: the package has no $script" >&2; exit 1; }
done
if [ -e "$work/root/etc/systemd" ]; then
  echo "package: the package enables a unit itself" >&2
  exit 1
fi
echo "collect service: conffiles $(tr '\n' ' ' <<<"$conffiles")the wrapper, postinst, prerm and postrm, and the timer left disabled"

# Every font file the client loads by path (the window's designed face) comes from a package
# the package depends on: without it the window's captions collide with its frames.
depends=$(dpkg-deb --field "$deb" Depends | tr ',|' '\n\n' | sed 's/(.*//; s/:.*//; s/[[:space:]]//g')
fonts=$(strings -a "$bin/kalvex_logger_client" | grep -E '^/usr/share/[^ ]+\.(ttf|otf|pfb|pcf|fon)$' | sort -u)
[ -n "$fonts" ] || { echo "package: found no font file named in the client" >&2; exit 1; }
for font in $fonts; do
  owner=$(dpkg-query -S "$font" 2>/dev/null | cut -d: -f1 | head -n 1 || true)
  if [ -z "$owner" ]; then
    echo "package: the client loads $font, which no installed package provides" >&2
    exit 1
  fi
  if ! grep -qx "$owner" <<<"$depends"; then
    echo "package: the client loads $font from $owner, which the package does not depend on" >&2
    exit 1
  fi
  echo "font: $font from $owner, a dependency"
done

version=$(dpkg-deb --field "$deb" Version)
version=${version%-*}
for program in kalvex_logger_client kalvex_logger_sim; do
  out=$("$bin/$program" --version)
  echo "installed $program --version: $out"
  [ "$out" = "$program $version" ] || { echo "package: expected '$program $version'" >&2; exit 1; }
done

# One download: the simulator on any free loopback port, 50 records from 1 January 2010 0:00 UTC,
# into a CSV file and an SQLite archive (the driver is a plugin that the package depends on).
"$bin/kalvex_logger_sim" --port 0 --records 50 --once >"$work/sim.out" 2>"$work/sim.err" &
sim=$!
for _ in $(seq 100); do
  grep -q 'listening on' "$work/sim.out" && break
  sleep 0.1
done
port=$(sed -n 's/^kalvex_logger_sim: listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/sim.out")
[ -n "$port" ] || { echo "package: the installed simulator did not start" >&2; cat "$work/sim.err" >&2; exit 1; }
status=0
"$bin/kalvex_logger_client" --headless --address 127.0.0.1 --port "$port" \
  --start "1.1.2010 0:0:0" --stop "2.1.2010 0:0:0" --utc-offset 0 --csv "$work/records.csv" \
  --archive "$work/archive.sqlite" --device logger \
  >"$work/client.out" 2>"$work/client.err" || status=$?
wait "$sim" || true
sim=""
rows=$(($(wc -l <"$work/records.csv") - 1))
echo "installed headless download: exit status $status, $rows data sets"
if [ "$status" -ne 0 ] || [ "$rows" -ne 50 ] || grep -q '^problem:' "$work/sim.err"; then
  cat "$work/client.err" "$work/sim.err" >&2
  echo "package: the installed programs did not download the 50 records" >&2
  exit 1
fi

# What the archive holds, exported by the installed client as --csv wrote it during the download.
"$bin/kalvex_logger_client" --archive "$work/archive.sqlite" --device logger --export "$work/archived.csv"
cmp "$work/records.csv" "$work/archived.csv" || { echo "package: the archive holds other data sets" >&2; exit 1; }
echo "installed archive: the same $rows data sets exported"

desktop-file-validate "$work"/root/usr/share/applications/*.desktop
# Metainfo, desktop entry and icon together, as a software centre reads them.
appstreamcli validate-tree --no-net "$work/root"
echo "package: $(basename "$deb") passed"
