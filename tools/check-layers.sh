#!/usr/bin/env bash
# Checks the folders' layering: a file includes only its own folder and the
# folders below it, the bottom floors include no SDL header, and every
# source file under a layer's folder sits in a folder the list places.
#   tools/check-layers.sh [SOURCE_DIR]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

# Bottom up; a folder may include any folder listed before it. The engine's
# subfolders are floors of their own: the mix, which runs on the audio
# thread, knows nothing of the song or the engine above it.
layers=(support
  engine/mix engine/song engine/notes engine/time engine/edit engine engine/midi
  preset config display audio midi link platform sequencer app)
sdl_free=(support engine/mix engine/song engine/notes engine/time engine/edit engine engine/midi preset config)

rank() {
  local i
  for i in "${!layers[@]}"; do
    [ "${layers[$i]}" = "$1" ] && { echo "$i"; return; }
  done
  echo -1
}

faults=0
checked=0
roots=()
for folder in "${layers[@]}"; do
  [[ $folder == */* ]] || roots+=("$folder")
done
while IFS= read -r file; do
  checked=$((checked + 1))
  folder=$(dirname "$file")
  own=$(rank "$folder")
  if [ "$own" -lt 0 ]; then
    echo "$file is in $folder, a folder without a place among the layers" >&2
    faults=$((faults + 1))
    continue
  fi
  while IFS= read -r included; do
    theirs=$(rank "$(dirname "$included")")
    if [ "$theirs" -lt 0 ]; then
      echo "$file includes $included, from a folder without a place among the layers" >&2
      faults=$((faults + 1))
    elif [ "$theirs" -gt "$own" ]; then
      echo "$file includes $included, a folder above it" >&2
      faults=$((faults + 1))
    fi
  done < <(sed -n 's/^#include "\([a-z]*\/[^"]*\)".*/\1/p' "$file")
  if [[ " ${sdl_free[*]} " == *" $folder "* ]] && grep -q '^#include <SDL' "$file"; then
    echo "$file includes SDL" >&2
    faults=$((faults + 1))
  fi
done < <(find "${roots[@]}" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)
[ "$checked" -gt 0 ] || { echo "no source files found" >&2; exit 1; }
echo "$checked files checked, $faults layering faults"
[ "$faults" -eq 0 ]
