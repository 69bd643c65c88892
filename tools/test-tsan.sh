#!/usr/bin/env bash
# The program built with ThreadSanitizer, for a session with MIDI in and out
# on a JACK server of its own (dummy backend): the first half follows a
# clock of the tests' own whose pulses scatter over a cycle, the second
# half plays on its own clock with the clock going out, recorded by
# jack_midi_dump; the sound goes out on JACK throughout. Prints what
# ThreadSanitizer reported and fails on any report. Not part of CI: ten
# minutes by default.
#   tools/test-tsan.sh [SECONDS] [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-600}
build=${2:-build-tsan}
cmake -S . -B "$build" -DGLIDERBEAT_TSAN=ON -DGLIDERBEAT_TESTS=ON -DGLIDERBEAT_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# One target at a time: two in one call may both archive the same library.
for target in gliderbeat jack-clock-source; do cmake --build "$build" -j"$(nproc)" --target "$target"; done

work=$(mktemp -d)
cp -r "$build/run/." "$work/"
# The sound goes through JACK too, so that its thread is watched as well and
# the notes and the sound share one clock however slowly the program runs.
sed -i -e 's/^midi.out = \[off\]/midi.out = [jack]/' -e 's/^midi.in = \[off\]/midi.in = [jack]/' \
  -e 's/^audio.out = \[sdl\]/audio.out = [jack]/' "$work/config.ini"
for key in midi.out midi.in audio.out; do
  grep -q "^$key = \[jack\]" "$work/config.ini" || { echo "config.ini has no $key line to turn on" >&2; exit 2; }
done

export JACK_DEFAULT_SERVER=gliderbeat-tsan-$$
display=:$((200 + $$ % 100))
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT
Xvfb "$display" -noreset -screen 0 640x480x24 >/dev/null 2>&1 &
pids+=($!)
jackd --no-realtime -S -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >"$work/jackd.txt" 2>&1 &
pids+=($!)
for _ in $(seq 100); do jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done

export DISPLAY=$display SDL_AUDIODRIVER=dummy
export TSAN_OPTIONS="suppressions=$root/tools/tsan.supp halt_on_error=0 log_path=$work/tsan"
(cd "$work" && exec ./gliderbeat) >"$work/out.txt" 2>&1 &
program=$!
pids+=($program)
for _ in $(seq 200); do jack_lsp 2>/dev/null | grep -q gliderbeat:midi_in && break; sleep 0.1; done
stdbuf -oL jack_midi_dump -a >"$work/dump.txt" 2>/dev/null &
pids+=($!)
sleep 1
jack_connect gliderbeat:midi_out midi-monitor:input

half=$((seconds / 2))
# The clock source is the tests' own tool: its libjack threads may leave
# ThreadSanitizer's ignores open, which ends it with status 66; what it
# reports is kept apart from the program's.
TSAN_OPTIONS="$TSAN_OPTIONS log_path=$work/source-tsan exitcode=0" \
  "$build/tests/jack-clock-source" 120 "$half" 2 256 >/dev/null 2>"$work/source.txt" &
source=$!
for _ in $(seq 100); do jack_lsp 2>/dev/null | grep -q clock-source:out && break; sleep 0.1; done
jack_connect clock-source:out gliderbeat:midi_in
wait "$source" || { echo "the clock source failed ($?):" >&2; cat "$work/source.txt" >&2; exit 1; }
sleep 3
window=$(xdotool search --classname gliderbeat | head -1)
xdotool windowfocus --sync "$window" key Return
sleep "$half"
xdotool key Return
sleep 1
xdotool key q
wait "$program" || true

# The notes before the program's own Start are the first half's.
following=$(awk '/: fa/ { exit } /: 9/ { n++ } END { print n + 0 }' "$work/dump.txt")
notes=$(grep -c ': 9' "$work/dump.txt" || true)
pulses=$(grep -c ': f8' "$work/dump.txt" || true)
echo "notes sent: $notes ($following while following), clock pulses: $pulses"
# A half that played nothing watched nothing.
[ "$following" -gt 0 ] && [ "$notes" -gt "$following" ] && [ "$pulses" -gt 0 ] ||
  { echo "the session did not play both halves" >&2; exit 1; }
reports=$(cat "$work"/tsan.* 2>/dev/null | grep -c '^WARNING: ThreadSanitizer' || true)
ours=$(cat "$work"/tsan.* 2>/dev/null | grep -cE "$root/(engine|midi|audio|sequencer|support|app)/" || true)
echo "ThreadSanitizer: $reports reports, $ours stack lines in our code (logs in $work)"
[ "$reports" -eq 0 ]
