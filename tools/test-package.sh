#!/usr/bin/env bash
# The Debian package as a user meets it: builds it (tools/package.sh), checks
# it with lintian and desktop-file-validate, unpacks it into a scratch root
# with dpkg-deb -x (nothing is installed on the host) and runs the unpacked
# launcher with a scratch HOME on a private X server: the first start makes
# the user's run directory, a saved song lands in it, and a second start
# keeps the user's songs, samples and settings. Ends with status 1 when a
# check fails or none ran.
set -euo pipefail
cd "$(dirname "$0")/.."

deb=$(tools/package.sh)
version=$(dpkg-deb -f "$deb" Version)

checks=0
failures=0
# check DESCRIPTION COMMAND...: runs the command as one check.
check() {
    local description=$1
    shift
    checks=$((checks + 1))
    if "$@"; then
        echo "ok: $description"
    else
        echo "FAILED: $description" >&2
        failures=$((failures + 1))
    fi
}

# Errors and warnings both fail; a warning that stays is explained in
# desktop/lintian-overrides. The report shows the overridden tags too, which
# would make them count as failures in the checking run.
echo "lintian $(lintian --version | sed 's/^Lintian v//'):"
lintian --display-info --show-overrides "$deb" || true
check "lintian finds no error and no unexplained warning" lintian --fail-on error,warning "$deb"

# The MIDI ports' libraries are loaded when asked for: recommended, not
# depended on.
midi_recommended() {
    ! dpkg-deb -f "$deb" Depends | grep -qE "libjack|libasound" &&
        dpkg-deb -f "$deb" Recommends | grep -q "libjack-jackd2-0" &&
        dpkg-deb -f "$deb" Recommends | grep -q "libasound2"
}
check "the package recommends JACK and ALSA rather than depending on them" midi_recommended

scratch=$(mktemp -d /tmp/gliderbeat-package-XXXXXX)
xvfb=""
program=""
cleanup() {
    [ -z "$program" ] || kill "$program" 2>/dev/null || true
    [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

root=$scratch/root
dpkg-deb -x "$deb" "$root"
shipped=$root/usr/share/gliderbeat
check "desktop-file-validate accepts the menu entry" \
    desktop-file-validate "$root/usr/share/applications/gliderbeat.desktop"

launcher=$root/usr/bin/gliderbeat
home=$scratch/home
run=$home/.local/share/gliderbeat
elsewhere=$scratch/elsewhere
mkdir -p "$home" "$elsewhere"

# launch [NAME=VALUE ...] COMMAND...: with nothing of this shell's
# environment but PATH, the scratch HOME, the private screen and no sound.
display=""
launch() {
    env -i PATH="$PATH" HOME="$home" DISPLAY="$display" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$@"
}

version_printed() { [ "$(cd "$elsewhere" && launch "$launcher" --version)" = "gliderbeat $version" ]; }
check "--version prints the package's version" version_printed
check "--version makes no run directory" test ! -e "$run"

# A private X server.
number=150
while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do
    number=$((number + 1))
done
display=:$number
# Without -noreset the server resets between SDL's two connections.
Xvfb "$display" -noreset -screen 0 640x480x24 -nolisten tcp 2>/dev/null &
xvfb=$!
for _ in $(seq 200); do
    [ -e "/tmp/.X11-unix/X$number" ] && break
    sleep 0.05
done

# start [ARGUMENT]: the launcher in the background from $elsewhere, its
# output in $scratch/out and $scratch/err; waits for its first frame.
start() {
    (cd "$elsewhere" && launch "$launcher" "$@") > "$scratch/out" 2> "$scratch/err" &
    program=$!
    for _ in $(seq 400); do
        grep -qx "pattern 0 created." "$scratch/out" 2>/dev/null && break
        kill -0 "$program" 2>/dev/null || break
        sleep 0.05
    done
    sleep 0.5
    # Keys go to the window under the pointer.
    local window
    window=$(DISPLAY=$display xdotool search --classname '^gliderbeat$' | head -n 1) || true
    [ -n "$window" ] || return 0
    eval "$(DISPLAY=$display xdotool getwindowgeometry --shell "$window")"
    DISPLAY=$display xdotool mousemove $((X + 160)) $((Y + 120))
}

keys() { DISPLAY=$display xdotool key --delay 60 "$@"; }

# quit: Q, then the program's exit status into $scratch/status ("none"
# when it does not end within 20 seconds).
quit() {
    keys q
    local status=none
    for _ in $(seq 200); do
        if ! kill -0 "$program" 2>/dev/null; then
            status=0
            wait "$program" || status=$?
            break
        fi
        sleep 0.1
    done
    [ "$status" != none ] || kill -9 "$program"
    program=""
    echo "$status" > "$scratch/status"
}

started() { grep -qx "pattern 0 created." "$scratch/out"; }
running_quietly() { kill -0 "$program" && [ ! -s "$scratch/err" ]; }
exited_with() { [ "$(cat "$scratch/status")" = "$1" ]; }
window_has_class() { DISPLAY=$display xdotool search --classname '^gliderbeat$' > /dev/null; }
# is_link NAME: a link into the shipped files.
is_link() { [ -L "$run/$1" ] && [ "$(readlink "$run/$1")" = "$shipped/$1" ] && [ -f "$run/$1" ]; }
is_copy() { [ -f "$run/$1" ] && [ ! -L "$run/$1" ] && cmp -s "$run/$1" "$shipped/$1"; }
all_shipped() {
    local how=$1 folder=$2 file
    for file in "$shipped/$folder"/* "$shipped/$folder"/*/*; do
        [ -f "$file" ] || continue
        "$how" "${file#"$shipped"/}" || return 1
    done
}
real_folder() { [ -d "$run/$1" ] && [ ! -L "$run/$1" ]; }

# First start, with a song named relative to the directory it starts from.
cp "$shipped/presets/heartbeat.preset" "$elsewhere/mine.preset"
start mine.preset
check "the first start reaches its first frame" started
check "the window's class is the menu entry's StartupWMClass" window_has_class
check "the song named relative to the start directory loads" running_quietly
check "config.ini is a copy" is_copy config.ini
check "presets/ holds copies of the shipped presets" all_shipped is_copy presets
check "data/ is a real folder" real_folder data
check "samples/ is a real folder" real_folder samples
check "data/ holds links to the shipped pictures and font" all_shipped is_link data
check "samples/ holds links to the shipped samples" all_shipped is_link samples
check "the font sheet is written into the user's data/" test -f "$run/data/font.bmp"

# Menu, "save preset ...", "new preset".
keys Escape Up Up Return Return
for _ in $(seq 100); do
    [ -e "$run/presets/preset-01.preset" ] && break
    sleep 0.1
done
check "a saved song lands in the user's presets/" test -f "$run/presets/preset-01.preset"
keys Escape Escape
quit
check "the first run ends with status 0" exited_with 0
check "the song is autosaved into the user's presets/" test -f "$run/presets/autosave.preset"

# What the user does between the starts, and what an upgrade ships.
printf 'window.scale = [1]\n' | cat - "$run/config.ini" > "$scratch/config.ini"
cp "$scratch/config.ini" "$run/config.ini"
cp "$shipped/samples/3-hat.wav" "$run/samples/0-mine.wav"
rm "$run/samples/8-note-e.wav" "$run/presets/pulsar.cells"
cp "$shipped/samples/1-kick.wav" "$shipped/samples/9-new.wav"
cp "$shipped/presets/glider.cells" "$shipped/presets/new.cells"
cp -a "$run" "$scratch/before"

start
check "the second start reaches its first frame" started
check "the user's sample is loaded" grep -qx "loading 0-mine.wav ..." "$scratch/out"
check "the changed config.ini stays" cmp -s "$run/config.ini" "$scratch/config.ini"
check "the user's sample stays" cmp -s "$run/samples/0-mine.wav" "$shipped/samples/3-hat.wav"
check "the saved song stays" cmp -s "$run/presets/preset-01.preset" "$scratch/before/presets/preset-01.preset"
check "a deleted shipped sample stays deleted" test ! -e "$run/samples/8-note-e.wav"
check "a deleted shipped preset stays deleted" test ! -e "$run/presets/pulsar.cells"
check "a newly shipped sample is linked" is_link samples/9-new.wav
check "a newly shipped preset is copied" is_copy presets/new.cells
quit
check "the second run ends with status 0" exited_with 0
unchanged() {
    diff -r --no-dereference -x font.bmp -x autosave.preset -x 'autosave-*.preset' -x .shipped -x 9-new.wav -x new.cells \
        "$scratch/before" "$run"
}
check "nothing else in the run directory changed" unchanged

# A run directory that cannot be made: one line, status 1.
cannot_make() {
    local status=0
    launch XDG_DATA_HOME="$shipped/config.ini" "$launcher" > "$scratch/out" 2> "$scratch/err" || status=$?
    [ "$status" = 1 ] && [ "$(wc -l < "$scratch/err")" = 1 ] &&
        grep -q "^error: couldn't make the run directory '$shipped/config.ini/gliderbeat': " "$scratch/err"
}
check "a run directory that cannot be made is one line and status 1" cannot_make

# The render program runs in the same run directory with its samples; the
# song and the output are named relative to where it was started, and the
# numbers after --generations and --rate stay numbers.
render_launcher=$root/usr/bin/gliderbeat-render
cp "$shipped/presets/heartbeat.preset" "$elsewhere/song.preset"
rendered() {
    (cd "$elsewhere" && launch "$render_launcher" song.preset out.wav --generations 4 --rate 48000) > "$scratch/out" 2> "$scratch/err" &&
        [ ! -s "$scratch/err" ] && [ "$(head -c 4 "$elsewhere/out.wav")" = RIFF ]
}
check "gliderbeat-render renders a song named relative to the start directory" rendered

echo "$checks checks, $failures failed"
[ "$checks" -gt 0 ] && [ "$failures" -eq 0 ]
