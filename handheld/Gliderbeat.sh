#!/bin/bash
# Starts gliderbeat from a handheld's port collection. The pad is turned into
# the desktop keys by the collection's gptokeyb with gliderbeat.gptk; the
# program runs in conf/, its own run directory, which the first start fills
# from the shipped defaults/. A newer zip replaces defaults/ and the programs
# but never conf/: a start only adds what is missing there.

XDG_DATA_HOME=${XDG_DATA_HOME:-$HOME/.local/share}

if [ -d "/opt/system/Tools/PortMaster/" ]; then
  controlfolder="/opt/system/Tools/PortMaster"
elif [ -d "/opt/tools/PortMaster/" ]; then
  controlfolder="/opt/tools/PortMaster"
elif [ -d "$XDG_DATA_HOME/PortMaster/" ]; then
  controlfolder="$XDG_DATA_HOME/PortMaster"
else
  controlfolder="/roms/ports/PortMaster"
fi

source "$controlfolder/control.txt"
[ -f "${controlfolder}/mod_${CFW_NAME}.txt" ] && source "${controlfolder}/mod_${CFW_NAME}.txt"
get_controls

GAMEDIR=/$directory/ports/gliderbeat
CONFDIR=$GAMEDIR/conf

cd "$GAMEDIR" || exit 1
> "$GAMEDIR/log.txt" && exec > >(tee "$GAMEDIR/log.txt") 2>&1

# Copies the shipped file NAME (relative to the run directory) into conf/
# unless something of that name is there: whole or not at all, since a copy
# cut short by a flat battery must not pass for the file.
place() {
  local target=$CONFDIR/$1
  [ -e "$target" ] && return 0
  mkdir -p "${target%/*}" && cp "defaults/$1" "$target.tmp" || return 1
  sync "$target.tmp" 2>/dev/null
  mv "$target.tmp" "$target"
}

# The config and the pictures come back whenever missing, since the program
# cannot start without them. A sample or a preset arrives once: the record
# of those placed lets the user delete one for good, while one that is new
# in a later zip still arrives.
make_run_directory() {
  local file name record=$CONFDIR/.shipped
  mkdir -p "$CONFDIR/data" "$CONFDIR/samples" "$CONFDIR/presets" || return 1
  place config.ini || return 1
  for file in defaults/data/*; do
    place "${file#defaults/}" || return 1
  done
  touch "$record"
  for file in defaults/samples/* defaults/presets/* defaults/presets/*/*; do
    [ -f "$file" ] || continue
    name=${file#defaults/}
    grep -qxF -- "$name" "$record" && continue
    place "$name" && echo "$name" >> "$record" || return 1
  done
}

# The largest whole scale at which the 320 by 240 picture fits the screen,
# as a desktop window picks it. It goes into config.ini while the user has
# left window.scale as shipped (0) or as this script last set it, so that
# the card moved to another handheld fits its screen, and a scale the user
# chose stays.
set_window_scale() {
  local width=${DISPLAY_WIDTH:-640} height=${DISPLAY_HEIGHT:-480} scale current last
  scale=$((width / 320 < height / 240 ? width / 320 : height / 240))
  [ "$scale" -ge 1 ] || scale=1
  current=$(sed -n 's/^window\.scale = \[\(.*\)\]$/\1/p' "$CONFDIR/config.ini" | head -n 1)
  last=$(cat "$CONFDIR/.window-scale" 2>/dev/null)
  [ "$current" = 0 ] || [ "$current" = "$last" ] || return 0
  [ "$current" = "$scale" ] && return 0
  sed "s/^window\.scale = \[.*\]$/window.scale = [$scale]/" "$CONFDIR/config.ini" > "$CONFDIR/config.ini.tmp" || return 0
  sync "$CONFDIR/config.ini.tmp" 2>/dev/null
  mv "$CONFDIR/config.ini.tmp" "$CONFDIR/config.ini" && echo "$scale" > "$CONFDIR/.window-scale"
}

if ! make_run_directory; then
  echo "error: couldn't make the run directory '$CONFDIR'"
  pm_finish
  exit 1
fi
set_window_scale

export LD_LIBRARY_PATH="$GAMEDIR/libs.${DEVICE_ARCH}:$LD_LIBRARY_PATH"
# sdl12-compat shows the window on the whole screen: sharp pixels, no blur.
export SDL12COMPAT_SCALE_METHOD=nearest

$GPTOKEYB "gliderbeat.${DEVICE_ARCH}" -c "$GAMEDIR/gliderbeat.gptk" &
pm_platform_helper "$GAMEDIR/gliderbeat.${DEVICE_ARCH}"
# The pad reaches the program only as gptokeyb's keys: the program would
# read the pad's own buttons as its 19 numbered buttons, in the firmware's
# order, so SDL is told to offer it no pad at all.
cd "$CONFDIR" && SDL12COMPAT_USE_GAME_CONTROLLERS=1 SDL_GAMECONTROLLER_IGNORE_DEVICES_EXCEPT=0x0000/0x0000 \
  "../gliderbeat.${DEVICE_ARCH}"
status=$?

pm_finish
exit $status
