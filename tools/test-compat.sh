#!/usr/bin/env bash
# The whole suite once more against sdl12-compat, SDL 1.2 rebuilt on SDL2 as
# current distributions ship it. Debian's package is fetched and unpacked
# into the build tree and put first on the library path of every test and of
# the program the tests start; the system's SDL 1.2 stays installed.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-compat
unpacked=$build/sdl12-compat

if [ ! -d "$unpacked/root" ]; then
  rm -rf "$unpacked"
  mkdir -p "$unpacked"
  # As root apt drops to its own user for downloads, which may not write here.
  sandbox=()
  [ "$(id -u)" -ne 0 ] || sandbox=(-o APT::Sandbox::User=root)
  # Package lists may be missing on a machine that had nothing to install.
  if ! (cd "$unpacked" && apt-get download "${sandbox[@]}" libsdl1.2-compat); then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    (cd "$unpacked" && apt-get download "${sandbox[@]}" libsdl1.2-compat)
  fi
  dpkg-deb -f "$unpacked"/libsdl1.2-compat_*.deb Version > "$unpacked/version"
  dpkg -x "$unpacked"/libsdl1.2-compat_*.deb "$unpacked/root.part"
  mv "$unpacked/root.part" "$unpacked/root"
fi
library=$(find "$PWD/$unpacked/root" -name 'libSDL-1.2.so.0' -printf '%h\n' | head -n 1)
[ -n "$library" ] || { echo "libSDL-1.2.so.0 not found in $unpacked" >&2; exit 1; }

export LD_LIBRARY_PATH="$library${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
# The suite fails unless SDL_Linked_Version reports this version, so a
# library path that did not take cannot pass as a compat run. "1.2.60-1"
# is the package's version; the library reports "1.2.60".
version=$(cat "$unpacked/version")
version=${version%%-*}
export GLIDERBEAT_EXPECT_SDL_VERSION=${version#*:}

tools/test-build.sh "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLIDERBEAT_SANITIZE=OFF -DGLIDERBEAT_BENCH=OFF
