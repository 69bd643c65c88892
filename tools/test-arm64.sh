#!/usr/bin/env bash
# Cross-builds the program and the whole test suite for 64-bit ARM, the
# handheld's processor, and runs the suite under qemu-user. On ARM `char` is
# unsigned and alignment and timing differ, so this catches what x86 hides.
#
# The arm64 libraries are unpacked into a sysroot (tools/arm64-sysroot.sh),
# not installed. Every arm64 program, the tests and the programs they start,
# runs through qemu-aarch64-static explicitly; nothing relies on binfmt_misc.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-dependencies.sh

build=${GLIDERBEAT_ARM64_BUILD:-build-arm64}
sysroot=$PWD/$build/sysroot
# The cross compilers, the emulator and the arm64 libraries.
tools/arm64-sysroot.sh "$build"

# The suite checks that it runs against the arm64 SDL of the sysroot.
GLIDERBEAT_EXPECT_SDL_VERSION=$(PKG_CONFIG_SYSROOT_DIR="$sysroot" \
  PKG_CONFIG_LIBDIR="$sysroot/usr/lib/aarch64-linux-gnu/pkgconfig" pkg-config --modversion sdl)
export GLIDERBEAT_EXPECT_SDL_VERSION
tools/test-build.sh "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLIDERBEAT_SANITIZE=OFF \
  -DGLIDERBEAT_BENCH=OFF -DCMAKE_TOOLCHAIN_FILE="$PWD/tools/arm64-toolchain.cmake" \
  -DGLIDERBEAT_ARM64_SYSROOT="$sysroot" -DGLIDERBEAT_STATIC_CXX_RUNTIME=ON
