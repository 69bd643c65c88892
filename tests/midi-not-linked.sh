#!/usr/bin/env bash
# The programs load libjack and libasound only when config.ini asks for the
# MIDI ports, so that they start where neither is installed: neither library
# is among those the programs name.
#   tests/midi-not-linked.sh PROGRAM...
set -euo pipefail
status=0
for program in "$@"; do
    linked=$(readelf -d "$program" | grep NEEDED | grep -E "libjack|libasound" || true)
    if [ -n "$linked" ]; then
        echo "FAILED: $program names $linked" >&2
        status=1
    fi
done
exit $status
