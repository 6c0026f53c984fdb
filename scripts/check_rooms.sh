#!/usr/bin/env bash
# Checks the rooms of the code (the folders of the client's sources and the simulator's):
# no two files of a room include each other's header (a circle: A.cpp or A.h includes B.h,
# and B.cpp or B.h includes A.h), and the window's library in ui/ never includes cli/ (the
# program's main.cpp chooses between them and includes both). Rooms may be named as
# arguments; by default every one is checked. Exits 1 and names what it found.
set -euo pipefail
cd "$(dirname "$0")/.."
rooms=("$@")
if [ ${#rooms[@]} -eq 0 ]; then
  rooms=(platform/runtime platform/components protocol records archive chart download ui cli simulator/lib)
fi
found=0
for room in "${rooms[@]}"; do
  # "A B": A.cpp or A.h of the room includes the room's B.h.
  edges=$(for file in "$room"/*.cpp "$room"/*.h; do
    [ -e "$file" ] || continue
    stem=$(basename "${file%.*}")
    sed -n -E "s#^[[:space:]]*\#include \"$room/([A-Za-z0-9_]+)\.h\".*#\1#p" "$file" |
      while read -r included; do
        [ "$included" = "$stem" ] || echo "$stem $included"
      done
  done | sort -u)
  circles=$(awk '{ edge[$1 " " $2] = 1 } END { for (e in edge) { split(e, p, " ");
              if ((p[2] " " p[1]) in edge && p[1] < p[2]) print p[1] " <-> " p[2] } }' <<<"$edges")
  if [ -n "$circles" ]; then
    sed "s#^#$room: #" <<<"$circles"
    found=1
  fi
done
if grep -l '#include "cli/' ui/*.cpp ui/*.h | grep -v '^ui/main\.cpp$'; then
  echo "ui/: the window's files above include cli/"
  found=1
fi
exit $found
