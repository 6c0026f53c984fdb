#!/usr/bin/env bash
# Checks the rooms of the code (the folders of the client's sources and the simulator's):
# no two files of a room include each other's header (a circle: A.cpp or A.h includes B.h,
# and B.cpp or B.h includes A.h), the window's library in ui/ never includes cli/ (the
# program's main.cpp chooses between them and includes both), and the plot in plot/ includes
# nothing of files, dialogs, settings, the archive or the data window around it (it draws
# what it is given). Rooms may be named as arguments; by default every one is checked.
# $KALVEX_ROOMS_ROOT checks another tree than this one. Exits 1 and names what it found.
set -euo pipefail
cd "${KALVEX_ROOMS_ROOT:-$(dirname "$0")/..}"
rooms=("$@")
if [ ${#rooms[@]} -eq 0 ]; then
  rooms=(platform/runtime platform/components protocol records archive plot dataview download ui cli simulator/lib)
fi
found=0
for room in "${rooms[@]}"; do
  # "A B": A.cpp or A.h of the room includes the room's B.h (one grep over the room: a process
  # per file made this check take seconds).
  files=()
  for file in "$room"/*.cpp "$room"/*.h; do [ -e "$file" ] && files+=("$file"); done
  [ ${#files[@]} -gt 0 ] || continue
  edges=$(grep -HE "^[[:space:]]*#include \"$room/[A-Za-z0-9_]+\.h\"" "${files[@]}" |
    sed -E "s#^$room/([A-Za-z0-9_]+)\.(cpp|h):[[:space:]]*\#include \"$room/([A-Za-z0-9_]+)\.h\".*#\1 \3#" |
    awk '$1 != $2' | sort -u || true)
  circles=$(awk '{ edge[$1 " " $2] = 1 } END { for (e in edge) { split(e, p, " ");
              if ((p[2] " " p[1]) in edge && p[1] < p[2]) print p[1] " <-> " p[2] } }' <<<"$edges")
  if [ -n "$circles" ]; then
    sed "s#^#$room: #" <<<"$circles"
    found=1
  fi
done
if grep -l '#include "cli/' ui/*.cpp ui/*.h 2>/dev/null | grep -v '^ui/main\.cpp$'; then
  echo "ui/: the window's files above include cli/"
  found=1
fi
# What the plot may not include: the archive, the data window, the channels' settings and
# where they are kept, file writing, dialogs and message boxes, Qt's settings and files.
plot_refused='"(archive|dataview)/|"records/(ChannelSettings|AtomicSave)|Channels(Store|Place)'
plot_refused+='|<(Qt[A-Za-z]+/)?(Q[A-Za-z]*Dialog[A-Za-z]*|QMessageBox|QSettings|QFile[A-Za-z]*|QSaveFile|QTemporaryFile|QLockFile|QDir[A-Za-z]*)>'
while IFS= read -r line; do
  echo "${line%%:*}: ${line#*:}: the plot includes nothing of files, dialogs, settings or the archive"
  found=1
done < <(grep -HE "^[[:space:]]*#[[:space:]]*include[[:space:]]*($plot_refused)" plot/*.cpp plot/*.h 2>/dev/null | tr -s ' ' || true)
# Whether a download runs and how it ended is the download's to say (download/LoggerDownload):
# outside the window and its handlers nothing reads the Connect button's state or the socket,
# nor decides by the designed status texts.
watchers=(cli archive records plot dataview screenshots protocol platform)
watched=()
for room in "${watchers[@]}"; do
  for file in "$room"/*.cpp "$room"/*.h; do [ -e "$file" ] && watched+=("$file"); done
done
while IFS= read -r line; do
  echo "$line: ask the download (Download1), not the window's button or socket"
  found=1
done < <(grep -HnE 'bt_connect->Enabled|ClientSocket1' "${watched[@]}" || true)
while IFS= read -r line; do
  echo "$line: a decision by the window's status text; follow the download's ending"
  found=1
done < <(grep -HnE '"(Access Denied|Error|no Connection|Timeout - Connection closed|Checking Logger Memory|Reading Logger Datasets|Stopped - Connection closed|Connected)"' "${watched[@]}" || true)
exit $found
