#!/usr/bin/env bash
# The program asked for JACK on a system where libjack is not installed: it
# starts, says so in one line and plays on. libjack is hidden from one
# process tree only, by a private mount namespace with /dev/null bound over
# the library's file, which needs root (CI runs as root); elsewhere the test
# skips (status 77).
#   tests/without-jack.sh RUN_DIR [LAUNCHER]
set -euo pipefail
run_dir=$1
launcher=${2:-}
[ -z "$launcher" ] || { echo "skipped: the program runs through $launcher"; exit 77; }
[ "$(id -u)" -eq 0 ] || { echo "skipped: hiding a library needs root"; exit 77; }
unshare -m true 2>/dev/null || { echo "skipped: no mount namespace here"; exit 77; }

program=$run_dir/gliderbeat
library_path() { ldd "$program" | awk -v name="$1" '$1 == name { print $3 }'; }
jack=$(library_path libjack.so.0)
[ -n "$jack" ] || { echo "skipped: libjack is not installed, nothing to hide"; exit 77; }

scratch=$(mktemp -d /tmp/gliderbeat-hidden-library-XXXXXX)
program_pid=""
cleanup() {
    if [ -n "$program_pid" ]; then
        kill -9 "$program_pid" 2>/dev/null || true
        { wait "$program_pid"; } 2>/dev/null || true
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT
cp -r "$run_dir" "$scratch/run"
sed -i -e 's/^midi\.out = \[[a-z]*\]/midi.out = [jack]/' -e 's/^start\.song = \[last\]/start.song = [empty]/' \
    "$scratch/run/config.ini"

# Debian's SDL_mixer plays MIDI music through fluidsynth, which links
# libjack: a stand-in with its functions and nothing behind them takes its
# place, so that what is left to need libjack is the program's own MIDI.
# The program plays no MIDI music, so the stand-in is never called.
binds="mount --bind /dev/null $(readlink -f "$jack")"
fluidsynth=$(library_path libfluidsynth.so.3)
if [ -n "$fluidsynth" ]; then
    mixer=$(library_path libSDL_mixer-1.2.so.0)
    nm -D --undefined-only "$mixer" | awk '$2 ~ /fluid/ { print "int " $2 "(void) { return 0; }" }' >"$scratch/stand-in.c"
    cc -shared -fPIC -Wl,-soname,libfluidsynth.so.3 -o "$scratch/libfluidsynth.so.3" "$scratch/stand-in.c"
    binds="$binds && mount --bind $scratch/libfluidsynth.so.3 $(readlink -f "$fluidsynth")"
fi

# SDL's disk driver writes the stream as the audio thread mixes it: a
# capture that grows is a program that plays.
cd "$scratch/run"
unshare -m --propagation private sh -c "$binds && exec env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk \
    SDL_DISKAUDIOFILE=$scratch/capture.raw SDL_DISKAUDIODELAY=23 ASAN_OPTIONS=detect_leaks=0 ./gliderbeat" \
    >"$scratch/out.txt" 2>"$scratch/err.txt" &
program_pid=$!

failures=0
expect() {
    if [ "$2" != "$3" ]; then
        echo "FAILED: $1: expected '$3', got '$2'" >&2
        failures=$((failures + 1))
    fi
}
for _ in $(seq 100); do
    grep -q "^pattern 0 created\.$" "$scratch/out.txt" 2>/dev/null && break
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
done
sleep 1
size_then=$(stat -c %s "$scratch/capture.raw" 2>/dev/null || echo 0)
sleep 1
size_now=$(stat -c %s "$scratch/capture.raw" 2>/dev/null || echo 0)
running=yes
kill -0 "$program_pid" 2>/dev/null || running=no

expect "the program's MIDI lines" "$(grep '^midi' "$scratch/out.txt" || true)" \
    "midi: JACK is not installed, playing without MIDI"
expect "the program still runs" "$running" yes
expect "the stream grows" "$([ "$size_now" -gt "$size_then" ] && echo yes || echo no)" yes
expect "standard error" "$(grep -i jack "$scratch/err.txt" || true)" ""
if [ "$failures" -gt 0 ]; then
    echo "standard output:" >&2; cat "$scratch/out.txt" >&2
    echo "standard error:" >&2; cat "$scratch/err.txt" >&2
    exit 1
fi
echo "ok: started without libjack, said so once and played"
