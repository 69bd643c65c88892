#!/usr/bin/env bash
# Takes the port's pictures from the program itself: the arm64 build runs
# under qemu-user on a private 640x480 X server, at scale 2, with the
# shipped melody playing; screenshot.png shows the grid, cover.png the menu
# over it. Both are CC0-1.0.
#   tools/port-pictures.sh ARM64_BUILD PORT_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -eq 2 ] || { echo "usage: $0 ARM64_BUILD PORT_DIR" >&2; exit 2; }
build=$(readlink -f "$1")
port=$(readlink -f "$2")
sysroot=$build/sysroot

scratch=$(mktemp -d /tmp/gliderbeat-pictures-XXXXXX)
xvfb=""
program=""
cleanup() {
    [ -z "$program" ] || kill "$program" 2>/dev/null || true
    [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

run=$scratch/run
cp -r "$port/defaults" "$run"
sed -i -e 's/^window\.scale = \[.*\]$/window.scale = [2]/' -e 's/^random\.seed = \[.*\]$/random.seed = [1]/' "$run/config.ini"

number=170
while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do
    number=$((number + 1))
done
export DISPLAY=:$number
# Without -noreset the server resets between SDL's two connections.
Xvfb "$DISPLAY" -noreset -screen 0 640x480x24 -nolisten tcp 2>/dev/null &
xvfb=$!
for _ in $(seq 200); do
    [ -e "/tmp/.X11-unix/X$number" ] && break
    sleep 0.05
done

(cd "$run" && SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
    qemu-aarch64-static -L "$sysroot" "$build/run/gliderbeat") > "$scratch/out" 2>&1 &
program=$!
for _ in $(seq 600); do
    grep -qx "pattern 0 created." "$scratch/out" 2>/dev/null && break
    kill -0 "$program" 2>/dev/null || { cat "$scratch/out" >&2; exit 1; }
    sleep 0.1
done
window=""
for _ in $(seq 100); do
    window=$(xdotool search --classname '^gliderbeat$' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || { echo "the program showed no window" >&2; exit 1; }
xdotool windowfocus --sync "$window"

# picture NAME: the screen as NAME.png.
picture() {
    xwd -root -silent | xwdtopnm 2>/dev/null | pnmdepth 255 | pnmtopng > "$port/$1.png"
}

xdotool key Return
sleep 4
picture screenshot
xdotool key Escape
sleep 2
picture cover
xdotool key q
for _ in $(seq 200); do
    kill -0 "$program" 2>/dev/null || break
    sleep 0.1
done
