#!/usr/bin/env bash
# The handheld port as a handheld meets it: builds the zip (tools/port.sh),
# checks port.json and the glibc that every aarch64 file in it needs, unpacks
# it into a scratch ports/ folder and runs its launch script with a stub of
# the collection's control helpers. The programs run under qemu-user on a
# root holding only what the firmwares bring (the C library, SDL 2, ALSA,
# zlib), with SDL's dummy video driver and the disk audio driver: the first
# start makes the run directory in conf/, plays the shipped song into the
# capture, and quits on the key the pad's quit combination gives; an update
# unpacked over it keeps the user's files. Ends with status 1 when a check
# fails or none ran.
#
# The stub gptokeyb presses nothing. The keys reach the program through
# tools/press-keys.c, preloaded into it, as key events just like the ones
# gptokeyb makes; the quit key is read from the .gptk's quit combination.
set -euo pipefail
cd "$(dirname "$0")/.."

zip=$(tools/port.sh)
arm64=${GLIDERBEAT_ARM64_BUILD:-build-arm64}
sysroot=$PWD/$arm64/sysroot
extra=$PWD/build-port/extra
source tools/port-libraries.sh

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

scratch=$(mktemp -d /tmp/gliderbeat-port-XXXXXX)
program=""
cleanup() {
    [ -z "$program" ] || kill "$program" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

ports=$scratch/roms/ports
mkdir -p "$ports"
unzip -q "$zip" -d "$ports"
port=$ports/gliderbeat
json=$port/port.json

# port.json, as the collection reads it.
field() { jq -e "$1" "$json" > /dev/null; }
check "port.json names the zip and its two items" \
    field '.name == "gliderbeat.zip" and .items == ["Gliderbeat.sh", "gliderbeat"]'
items_shipped() { [ -f "$ports/Gliderbeat.sh" ] && [ -d "$ports/gliderbeat" ] && [ "$(ls "$ports" | wc -l)" = 2 ]; }
check "the zip holds exactly the two items" items_shipped
check "port.json has a title, porter, description and instructions" \
    field '.attr | (.title | length > 0) and (.porter | length > 0) and (.desc | length > 0) and (.inst | length > 0)'
check "port.json has genres and an image entry" field '.attr | (.genres | length > 0) and has("image")'
check "port.json says ready to run, for aarch64" field '.attr.rtr == true and .attr.arch == ["aarch64"]'
check "port.json gives min_glibc as a version" field '.attr.min_glibc | test("^2\\.[0-9]+$")'
min_glibc=$(jq -r .attr.min_glibc "$json")

at_least_640x480() {
    local size
    size=$(pngtopnm "$port/$1" | head -c 64 | sed -n 2p)
    [ "${size% *}" -ge 640 ] && [ "${size#* }" -ge 480 ]
}
check "the screenshot is at least 640x480" at_least_640x480 screenshot.png
check "the cover is at least 640x480" at_least_640x480 cover.png
check "README.md has the controls" grep -q "^## Controls" "$port/README.md"

# Every aarch64 file: no glibc newer than min_glibc, and every library it
# loads either in libs.aarch64/ or brought by the firmware.
mapfile -t elves < <(cd "$port" && for file in $(find . -type f | sort); do
    [ "$(head -c 4 "$file" | od -An -tx1 | tr -d ' ')" = 7f454c46 ] && echo "${file#./}"; done)
echo "highest GLIBC_ symbol version each aarch64 file needs (min_glibc $min_glibc):"
newest=0
for file in "${elves[@]}"; do
    version=$(highest_glibc "$port/$file")
    printf '  %-6s %s\n' "$version" "$file"
    newest=$(printf '%s\n' "$newest" "$version" | sort -V | tail -n 1)
done
check "the zip holds both programs and libraries" test "${#elves[@]}" -gt 2
check "no aarch64 file needs a glibc newer than min_glibc ($newest)" \
    test "$(printf '%s\n' "$newest" "$min_glibc" | sort -V | tail -n 1)" = "$min_glibc"
all_aarch64() {
    local file
    for file in "${elves[@]}"; do
        aarch64-linux-gnu-readelf -h "$port/$file" | grep -q "Machine:.*AArch64" || { echo "$file" >&2; return 1; }
    done
}
check "every ELF file is for aarch64" all_aarch64
all_found() {
    local file soname status=0
    for file in "${elves[@]}"; do
        for soname in $(needed "$port/$file"); do
            from_firmware "$soname" || [ -f "$port/libs.aarch64/$soname" ] || { echo "$file: $soname" >&2; status=1; }
        done
    done
    return $status
}
check "every library a file loads is bundled or the firmware's" all_found
licensed() { [ -f "$port/licenses/gliderbeat.LICENSE" ] && [ -f "$port/licenses/libsdl1.2-compat.copyright" ]; }
check "the licences of gliderbeat and sdl12-compat are shipped" licensed

# The handheld: a root with only what the firmwares bring, SDL 2's own
# libraries included.
root=$scratch/firmware
mkdir -p "$root/lib/$multiarch"
for soname in "${firmware[@]}"; do
    ln -s "$(find_library "$soname")" "$root/lib/$multiarch/$soname"
done
while read -r soname path; do
    [ -e "$root/lib/$multiarch/$soname" ] || ln -s "$path" "$root/lib/$multiarch/$soname"
done <<< "$(closure anything "$(find_library libSDL2-2.0.so.0)")"
ln -s "$multiarch/ld-linux-aarch64.so.1" "$root/lib/ld-linux-aarch64.so.1"

presser=$scratch/press-keys.so
aarch64-linux-gnu-gcc -std=c99 -Wall -Wextra -Wpedantic -Werror -shared -fPIC \
    -isystem "$sysroot/usr/include" -isystem "$sysroot/usr/include/$multiarch" tools/press-keys.c -o "$presser" -ldl

# The collection's control helpers, as a firmware's control.txt sets them up
# for a 1280x720 screen; the programs run through the emulator.
control=$scratch/share/PortMaster
mkdir -p "$control" "$scratch/home"
cat > "$control/control.txt" <<STUB
directory=${scratch#/}/roms
controlfolder=$control
ESUDO=""
ESUDOKILL="-1"
GPTOKEYB="\$ESUDO \$controlfolder/gptokeyb \$ESUDOKILL"
DEVICE_ARCH=aarch64
DISPLAY_WIDTH=1280
DISPLAY_HEIGHT=720
CFW_NAME=stub
get_controls() { ANALOGSTICKS=2; sdl_controllerconfig=""; }
pm_platform_helper() { :; }
pm_finish() { echo finished >> "$scratch/pm_finish"; }
../gliderbeat.aarch64() {
    qemu-aarch64-static -L "$root" -E LD_PRELOAD="$presser" "\$GAMEDIR/gliderbeat.aarch64" "\$@"
}
STUB
cat > "$control/gptokeyb" <<STUB
#!/bin/sh
printf '%s\n' "\$@" > "$scratch/gptokeyb.arguments"
STUB
chmod +x "$control/gptokeyb"

capture=$scratch/capture.raw
press=$scratch/press
log=$port/log.txt
launch() {
    env -i PATH="$PATH" HOME="$scratch/home" XDG_DATA_HOME="$scratch/share" SDL_VIDEODRIVER=dummy \
        SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$capture" SDL_DISKAUDIODELAY=23 PRESS_KEYS_FILE="$press" \
        bash "$ports/Gliderbeat.sh" > "$scratch/out" 2>&1 &
    program=$!
    for _ in $(seq 1200); do
        grep -qx "pattern 0 created." "$log" 2>/dev/null && return 0
        kill -0 "$program" 2>/dev/null || break
        sleep 0.1
    done
    cat "$scratch/out" >&2
    return 1
}
press_key() {
    echo "$1" > "$press.tmp"
    mv "$press.tmp" "$press"
}
# The largest absolute sample of the last second or so of the capture.
peak() {
    tail -c 200000 "$capture" 2>/dev/null | od -An -v -td2 -w2 |
        awk '{ v = $1 < 0 ? -$1 : $1; if (v > max) max = v } END { print max + 0 }'
}
sounding() {
    for _ in $(seq 60); do
        [ "$(peak)" -gt 0 ] && return 0
        sleep 0.5
    done
    return 1
}
# quit: the quit key, then the launch script's exit status into
# $scratch/status ("none" when it does not end within 60 seconds).
quit_key=$(sed -n 's/^b_hk = //p' "$port/gliderbeat.gptk")
quit() {
    # SDL 1.2 numbers a letter key by its character.
    press_key "$(printf '%d' "'$quit_key")"
    local status=none
    for _ in $(seq 600); do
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
exited_with() { [ "$(cat "$scratch/status")" = "$1" ]; }

conf=$port/conf
check "the launch script starts the program" launch
check "the program starts in conf/ with config.ini, data/, samples/ and presets/" \
    test -f "$conf/config.ini" -a -d "$conf/data" -a -d "$conf/samples" -a -d "$conf/presets"
check "the shipped samples are in conf/samples/" cmp -s "$port/defaults/samples/1-kick.wav" "$conf/samples/1-kick.wav"
check "window.scale fits 320x240 into the 1280x720 screen" grep -qx 'window.scale = \[3\]' "$conf/config.ini"
gptokeyb_started() {
    [ "$(sed -n 1p "$scratch/gptokeyb.arguments")" = -1 ] &&
        [ "$(sed -n 2p "$scratch/gptokeyb.arguments")" = gliderbeat.aarch64 ] &&
        [ "$(sed -n 3p "$scratch/gptokeyb.arguments")" = -c ] &&
        [ -f "$(sed -n 4p "$scratch/gptokeyb.arguments")" ]
}
check "gptokeyb is started with the program's name and the .gptk" gptokeyb_started
check "nothing plays before Start" test "$(peak)" = 0
press_key 13
check "Start (Return) plays the shipped song into the capture" sounding
check "the .gptk's quit combination, Select + B, gives Q, the program's quit key" test "$quit_key" = q
quit
check "the quit key ends the program and the script with status 0" exited_with 0
check "the song is kept in conf/presets/" test -f "$conf/presets/autosave.preset"
check "pm_finish runs once the program has ended" test -f "$scratch/pm_finish"
check "the log is written beside the launch script's folder" grep -qx "bye bye!" "$log"

# What the user does between two starts, and a newer zip unpacked over it
# with one more sample.
printf '# mine\n' >> "$conf/config.ini"
sed -i 's/^window\.scale = \[.*\]$/window.scale = [1]/' "$conf/config.ini"
rm "$conf/samples/8-note-e.wav"
cp "$conf/samples/3-hat.wav" "$conf/samples/0-mine.wav"
cp -a "$conf" "$scratch/before"
unzip -q -o "$zip" -d "$ports"
cp "$port/defaults/samples/1-kick.wav" "$port/defaults/samples/9-new.wav"

check "the second start reaches its first frame" launch
check "the user's config.ini stays, their scale too" cmp -s "$conf/config.ini" "$scratch/before/config.ini"
check "the user's sample stays" cmp -s "$conf/samples/0-mine.wav" "$scratch/before/samples/0-mine.wav"
check "a deleted shipped sample stays deleted" test ! -e "$conf/samples/8-note-e.wav"
check "a sample new in the zip arrives" test -f "$conf/samples/9-new.wav"
quit
check "the second run ends with status 0" exited_with 0
check "the first run's song is still there" test -f "$conf/presets/autosave-5.preset" -o -f "$conf/presets/autosave.preset"

echo "$checks checks, $failures failed"
[ "$checks" -gt 0 ] && [ "$failures" -eq 0 ]
