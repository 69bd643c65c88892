#!/usr/bin/env bash
# Runs a Link test program in a network namespace of its own, with only
# loopback, brought up: two Link peers find each other there without
# touching the machine's network. That needs root and unshare (CI runs as
# root); elsewhere the test skips (status 77), but in the Link leg
# (tools/test-link.sh, GLIDERBEAT_LINK_LEG set) it must run, and fails.
#   tests/link-namespace.sh PROGRAM [LAUNCHER]
set -euo pipefail
program=$1
launcher=${2:-}
cannot() {
    if [ -n "${GLIDERBEAT_LINK_LEG:-}" ]; then
        echo "FAILED: the Link leg must run its test, but $1" >&2
        exit 1
    fi
    echo "skipped: $1"
    exit 77
}
[ -z "$launcher" ] || cannot "the program runs through $launcher"
[ "$(id -u)" -eq 0 ] || cannot "a network namespace needs root"
command -v ip >/dev/null || cannot "there is no ip command (iproute2)"
unshare -n true 2>/dev/null || cannot "there is no network namespace here"
exec unshare -n sh -c 'ip link set lo up && exec env GLIDERBEAT_LINK_NAMESPACE=1 "$0"' "$program"
