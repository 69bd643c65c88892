#!/usr/bin/env bash
# Sets everything up, builds, and starts gliderbeat from its run directory.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-dependencies.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLIDERBEAT_SANITIZE=OFF -DGLIDERBEAT_TESTS=OFF -DGLIDERBEAT_BENCH=OFF
cmake --build build -j"$(nproc)" --target gliderbeat
# SDL gives up at start when there is no sound device at all; on such a
# machine the program runs silently instead.
if [ -z "${SDL_AUDIODRIVER:-}" ] && [ ! -d /dev/snd ] && [ ! -S "${XDG_RUNTIME_DIR:-/nonexistent}/pulse/native" ]; then
  echo "No sound device found: running silently." >&2
  export SDL_AUDIODRIVER=dummy
fi
cd build/run
exec ./gliderbeat
