#!/usr/bin/env bash
# Cross-builds the program and the whole test suite for 64-bit ARM, the
# handheld's processor, and runs the suite under qemu-user. On ARM `char` is
# unsigned and alignment and timing differ, so this catches what x86 hides.
#
# The arm64 libraries are not installed: their Debian packages are unpacked
# into a sysroot inside the build tree, so the host keeps its own packages
# (libsdl1.2-dev cannot be installed for two architectures at once). Every
# arm64 program, the tests and the programs they start, runs through
# qemu-aarch64-static explicitly; nothing relies on binfmt_misc.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-dependencies.sh

build=${GLIDERBEAT_ARM64_BUILD:-build-arm64}
sysroot=$PWD/$build/sysroot
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive

# The cross compilers and the emulator, and arm64 in apt's package lists.
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  $sudo dpkg --add-architecture arm64
fi
if ! apt-cache show libc6:arm64 >/dev/null 2>&1; then
  $sudo apt-get update -qq
fi
host_packages=(crossbuild-essential-arm64 qemu-user-static)
for package in "${host_packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    $sudo apt-get install -y -qq --no-install-recommends "${host_packages[@]}"
    break
  fi
done

# The sysroot: the libraries the program and the tests load at run time,
# with everything they need in turn, and the headers, link libraries and
# pkg-config files of those the build uses. The list of packages is what apt
# would install on an empty arm64 system.
runtime=(libsdl1.2debian libsdl-mixer1.2 libsdl-ttf2.0-0 libstdc++6)
development=(libsdl1.2-dev libsdl-mixer1.2-dev libsdl-ttf2.0-dev libgtest-dev libgmock-dev)
if [ ! -e "$sysroot/.complete" ]; then
  rm -rf "$sysroot" "$build/debs"
  mkdir -p "$sysroot" "$build/debs"
  empty=$PWD/$build/debs/empty-status
  : > "$empty"
  mapfile -t closure < <(apt-get -o Dir::State::status="$empty" -s install --no-install-recommends \
    "${runtime[@]/%/:arm64}" | awk '/^Inst/ && $2 ~ /:arm64$/ { print $2 }')
  [ ${#closure[@]} -gt 0 ] || { echo "no arm64 packages found" >&2; exit 1; }
  # As root apt drops to its own user for downloads, which may not write here.
  sandbox=()
  [ "$(id -u)" -ne 0 ] || sandbox=(-o APT::Sandbox::User=root)
  (cd "$build/debs" && apt-get download -qq "${sandbox[@]}" "${closure[@]}" "${development[@]/%/:arm64}")
  for deb in "$build"/debs/*.deb; do
    dpkg-deb -x "$deb" "$sysroot"
  done
  # Absolute links (the dynamic loader's, the .so links of -dev packages)
  # must stay inside the sysroot, for the linker and for the emulator.
  find "$sysroot" -type l -lname '/*' | while read -r link; do
    ln -sfn "$sysroot$(readlink "$link")" "$link"
  done
  touch "$sysroot/.complete"
fi

# The suite checks that it runs against the arm64 SDL of the sysroot.
GLIDERBEAT_EXPECT_SDL_VERSION=$(PKG_CONFIG_SYSROOT_DIR="$sysroot" \
  PKG_CONFIG_LIBDIR="$sysroot/usr/lib/aarch64-linux-gnu/pkgconfig" pkg-config --modversion sdl)
export GLIDERBEAT_EXPECT_SDL_VERSION
tools/test-build.sh "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLIDERBEAT_SANITIZE=OFF \
  -DGLIDERBEAT_BENCH=OFF -DCMAKE_TOOLCHAIN_FILE="$PWD/tools/arm64-toolchain.cmake" \
  -DGLIDERBEAT_ARM64_SYSROOT="$sysroot"
