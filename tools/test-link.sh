#!/usr/bin/env bash
# The Link leg: the program's Link session against a second peer, in a
# network namespace with only loopback (tests/link-namespace.sh), in the
# shipped build of the first leg (tools/test-build.sh made it). Here a test
# that cannot run fails rather than skips, and a leg that runs no test
# fails too.
#   tools/test-link.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
[ -d "$build" ] || { echo "no build in $build (tools/test-build.sh makes it)" >&2; exit 2; }
cmake --build "$build" -j"$(nproc)" --target link_test
export GLIDERBEAT_LINK_LEG=1
(cd "$build" && ctest --output-on-failure --no-tests=error -L link)
