#!/usr/bin/env bash
# Counts with callgrind the instructions of one full-board frame, one menu
# frame and one advance with its sounds, each in the program (frame_bench)
# and in its floor (floor_bench), and prints them with their ratios; then
# the tracks' mixer's instructions for a second of audio at 22,050 and
# 48,000 Hz, 8 and 32 voices, at their pitch and tuned (mixer_bench).
# Usage: bench/measure.sh [BUILD_DIR]   (default: build, RelWithDebInfo)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

if ! command -v valgrind >/dev/null; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get install -y -qq --no-install-recommends valgrind
fi
cmake --build "$build" --target frame_bench floor_bench mixer_bench >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Instructions inside one call of the named function.
count() {
  local program=$1 which=$2 function=$3
  local out=$work/$function.out
  if ! GLIDERBEAT_ONE_FRAME=$which valgrind --tool=callgrind --toggle-collect="$function" \
      --callgrind-out-file="$out" "$build/bench/$program" >"$work/$function.log" 2>&1; then
    cat "$work/$function.log" >&2
    exit 1
  fi
  awk '/^summary:/ { print $2 }' "$out"
}

printf '%-34s %12s %12s %7s\n' "What" "Now" "Floor" "Ratio"
row() {
  local label=$1 which=$2 now floor
  now=$(count frame_bench "$which" "$3")
  floor=$(count floor_bench "$which" "$4")
  printf '%-34s %12s %12s %7.2f\n' "$label" "$now" "$floor" "$(awk -v a="$now" -v b="$floor" 'BEGIN { print a / b }')"
}
row "Full-board frame" full oneFullFrame floorFullFrame
row "Menu frame over a running board" menu oneMenuFrame floorMenuFrame
row "Advance + notes, full board" advance oneAdvance floorAdvance

# Instructions of mixSecond: a second of audio on the tracks' mixer.
mixer() {
  local out=$work/mixer.out
  if ! valgrind --tool=callgrind --toggle-collect='*mixSecond*' --callgrind-out-file="$out" \
      "$build/bench/mixer_bench" "$@" >"$work/mixer.log" 2>&1; then
    cat "$work/mixer.log" >&2
    exit 1
  fi
  awk '/^summary:/ { print $2 }' "$out"
}

echo
printf '%-34s %14s %14s %7s\n' "Mixer, a second of audio" "22,050 Hz" "48,000 Hz" "Ratio"
for voices in 8 32; do
  for tuned in "" tuned; do
    low=$(mixer 22050 "$voices" $tuned)
    high=$(mixer 48000 "$voices" $tuned)
    printf '%-34s %14s %14s %7.2f\n' "$voices voices${tuned:+, tuned}" "$low" "$high" \
      "$(awk -v a="$high" -v b="$low" 'BEGIN { print a / b }')"
  done
done
