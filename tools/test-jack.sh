#!/usr/bin/env bash
# The MIDI leg: a JACK server of its own with the dummy backend (no sound
# device), and the tests labelled jack run against it in the shipped build
# (tools/test-build.sh made it): the program's notes and clock recorded by
# jack_midi_dump, and a clock of the tests' own that it follows.
#   tools/test-jack.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
[ -d "$build" ] || { echo "no build in $build (tools/test-build.sh makes it)" >&2; exit 2; }
cmake --build "$build" -j"$(nproc)" --target jack_test

# A name of its own, so that parallel runs and a user's server do not meet.
# Synchronous (-S): without realtime scheduling a client woken late would
# otherwise have its cycle's MIDI dropped by the server, the recorder's too;
# in step the server waits for it and only its frames fall behind.
export JACK_DEFAULT_SERVER=gliderbeat-test-$$
log=$(mktemp)
jackd --no-realtime -S -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >"$log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -f "$log"' EXIT
for _ in $(seq 100); do
  jack_lsp >/dev/null 2>&1 && break
  kill -0 "$server" 2>/dev/null || { cat "$log" >&2; exit 1; }
  sleep 0.1
done
jack_lsp >/dev/null 2>&1 || { echo "the JACK server did not answer" >&2; cat "$log" >&2; exit 1; }

# Here a missing server fails the tests rather than skipping them, and a
# leg that runs no test fails too. A server without realtime priority can
# fall behind for a moment on a busy machine, so a failed test runs once
# more; one that fails twice fails the leg.
export GLIDERBEAT_JACK_LEG=1
(cd "$build" && ctest --output-on-failure --no-tests=error --repeat until-pass:2 -L jack)
