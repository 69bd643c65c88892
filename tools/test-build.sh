#!/usr/bin/env bash
# One leg of the test run: configures BUILD_DIR with the tests on and the
# given CMake options, builds it, and runs its whole suite.
#   tools/test-build.sh BUILD_DIR -DCMAKE_BUILD_TYPE=... -DGLIDERBEAT_SANITIZE=... -DGLIDERBEAT_BENCH=...
# Every option is passed on each run, so nothing cached by an earlier
# configure (tools/run.sh turns the tests off) decides what is tested.
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -ge 1 ] || { echo "usage: $0 BUILD_DIR [CMAKE_OPTION ...]" >&2; exit 2; }
build=$1
shift

# The suite checks that it runs against this SDL; a leg that swaps the
# library sets its own version before calling this script.
GLIDERBEAT_EXPECT_SDL_VERSION=${GLIDERBEAT_EXPECT_SDL_VERSION:-$(pkg-config --modversion sdl)}
export GLIDERBEAT_EXPECT_SDL_VERSION

jobs=$(nproc)
cmake -S . -B "$build" -DGLIDERBEAT_TESTS=ON "$@"
cmake --build "$build" -j"$jobs"
# A build without tests must fail here rather than pass with nothing run.
(cd "$build" && ctest --output-on-failure --no-tests=error -j"$jobs")
