#!/usr/bin/env bash
# Sets everything up, builds, and starts gliderbeat from its run directory.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-dependencies.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLIDERBEAT_TESTS=OFF -DGLIDERBEAT_BENCH=OFF
cmake --build build -j"$(nproc)" --target gliderbeat
cd build/run
exec ./gliderbeat
