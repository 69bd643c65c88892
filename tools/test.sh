#!/usr/bin/env bash
# The README's test command, and CI's: installs what the project needs, then
# runs the legs below one after the other. The first leg that fails ends the
# run with its status. A new leg is one more line here.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-dependencies.sh

# As shipped, with the benchmarks built so that they keep compiling.
tools/test-build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLIDERBEAT_SANITIZE=OFF -DGLIDERBEAT_BENCH=ON

# Under AddressSanitizer and UndefinedBehaviorSanitizer.
tools/test-build.sh build-sanitize -DCMAKE_BUILD_TYPE=Debug -DGLIDERBEAT_SANITIZE=ON -DGLIDERBEAT_BENCH=OFF

# Against sdl12-compat, the SDL 1.2 of current distributions.
tools/test-compat.sh

# A short fuzzing run of every fuzz target, built with clang.
tools/test-fuzz.sh

# The Debian package: lintian, the menu entry, and the unpacked launcher
# making and keeping a user's run directory.
tools/test-package.sh

# Cross-built for arm64 and run under qemu-user.
tools/test-arm64.sh

# The handheld port's zip, from the arm64 build above, and its launch script
# run under qemu-user with a stub of the port collection's helpers.
tools/test-port.sh

# Ableton Link against a second peer in a network namespace of its own;
# the build legs above ran it too where they could, this one must.
tools/test-link.sh build

# MIDI on a JACK server of its own, in the shipped build of the first leg;
# last, since its timing needs a machine that is not busy with other work.
tools/test-jack.sh build
