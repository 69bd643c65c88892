#!/usr/bin/env bash
# Checks the folders' layering: a file includes only its own folder and the
# folders below it, and the bottom floors include no SDL header.
#   tools/check-layers.sh [SOURCE_DIR]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

# Bottom up; a folder may include any folder listed before it.
layers=(support engine preset config display audio midi platform sequencer app)
sdl_free=(support engine preset config)

rank() {
  local i
  for i in "${!layers[@]}"; do
    [ "${layers[$i]}" = "$1" ] && { echo "$i"; return; }
  done
  echo -1
}

faults=0
checked=0
for folder in "${layers[@]}"; do
  own=$(rank "$folder")
  for file in "$folder"/*.h "$folder"/*.cpp; do
    [ -e "$file" ] || continue
    checked=$((checked + 1))
    while IFS= read -r included; do
      other=${included%%/*}
      theirs=$(rank "$other")
      if [ "$theirs" -gt "$own" ]; then
        echo "$file includes $included, a folder above it" >&2
        faults=$((faults + 1))
      fi
    done < <(sed -n 's/^#include "\([a-z]*\/[^"]*\)".*/\1/p' "$file")
    if [[ " ${sdl_free[*]} " == *" $folder "* ]] && grep -q '^#include <SDL' "$file"; then
      echo "$file includes SDL" >&2
      faults=$((faults + 1))
    fi
  done
done
[ "$checked" -gt 0 ] || { echo "no source files found" >&2; exit 1; }
echo "$checked files checked, $faults layering faults"
[ "$faults" -eq 0 ]
