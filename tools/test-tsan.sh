#!/usr/bin/env bash
# The program built with ThreadSanitizer, for a session with MIDI in and out
# on a JACK server of its own (dummy backend): the first half follows a
# clock of the tests' own whose pulses scatter over a cycle, the second
# half plays on its own clock with the clock going out, recorded by
# jack_midi_dump. Prints what ThreadSanitizer reported and fails if any
# report names our code. Not part of CI: ten minutes by default.
#   tools/test-tsan.sh [SECONDS] [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-600}
build=${2:-build-tsan}
cmake -S . -B "$build" -DGLIDERBEAT_TSAN=ON -DGLIDERBEAT_TESTS=ON -DGLIDERBEAT_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target gliderbeat jack-clock-source

work=$(mktemp -d)
cp -r "$build/run/." "$work/"
sed -i -e 's/^midi.out = \[off\]/midi.out = [jack]/' -e 's/^midi.in = \[off\]/midi.in = [jack]/' "$work/config.ini"
grep -q '^midi.in = \[jack\]' "$work/config.ini" || { echo "config.ini has no midi.in line to turn on" >&2; exit 2; }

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
"$build/tests/jack-clock-source" 120 "$half" 2 256 >/dev/null &
source=$!
for _ in $(seq 100); do jack_lsp 2>/dev/null | grep -q clock-source:out && break; sleep 0.1; done
jack_connect clock-source:out gliderbeat:midi_in
wait "$source"
sleep 3
window=$(xdotool search --classname gliderbeat | head -1)
xdotool windowfocus --sync "$window" key Return
sleep "$half"
xdotool key Return
sleep 1
xdotool key q
wait "$program" || true

echo "notes sent: $(grep -c ': 9' "$work/dump.txt" || true), clock pulses: $(grep -c ': f8' "$work/dump.txt" || true)"
reports=$(cat "$work"/tsan.* 2>/dev/null | grep -c '^WARNING: ThreadSanitizer' || true)
ours=$(cat "$work"/tsan.* 2>/dev/null | grep -cE "$root/(engine|midi|audio|sequencer|support|app)/" || true)
echo "ThreadSanitizer: $reports reports, $ours stack lines in our code (logs in $work)"
[ "$ours" -eq 0 ]
