#!/usr/bin/env bash
# Builds the fuzz targets as libFuzzer binaries with clang, replays each seed
# corpus, then fuzzes each target for a short bounded time. New inputs go to a
# scratch directory, never into the source tree. FUZZ_SECONDS sets the time
# per target (default 20).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-dependencies.sh

seconds=${FUZZ_SECONDS:-20}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLIDERBEAT_FUZZ=ON \
  -DGLIDERBEAT_TESTS=OFF -DGLIDERBEAT_BENCH=OFF
cmake --build build-fuzz -j"$(nproc)"
(cd build-fuzz && ctest --output-on-failure --no-tests=error -R _corpus)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
# A damaged picture may make SDL ask for gigabytes, which outside the
# sanitizer simply fails and makes the load return nothing; so a huge
# allocation is let fail rather than reported. Memory really used is still
# capped by libFuzzer's -rss_limit_mb (2 GB).
export ASAN_OPTIONS=allocator_may_return_null=1
# What the libraries themselves leak on damaged files (fuzz/leaks.supp).
export LSAN_OPTIONS=suppressions=$PWD/fuzz/leaks.supp
for corpus in fuzz/corpus/*/; do
  target=$(basename "$corpus")
  mkdir -p "$scratch/$target" "$scratch/$target-crashes"
  cp "$corpus"* "$scratch/$target/"
  echo "== $target: ${seconds} s"
  status=0
  build-fuzz/fuzz/"$target" -max_total_time="$seconds" -timeout=10 -malloc_limit_mb=1048576 -print_final_stats=1 \
    -artifact_prefix="$scratch/$target-crashes/" "$scratch/$target" > "$scratch/$target.log" 2>&1 || status=$?
  grep -E "DONE|^stat::number_of_executed_units|ERROR|SUMMARY" "$scratch/$target.log" || true
  # A crash, leak or timeout ends the run with a failing status and leaves
  # its input behind.
  if [ "$status" -ne 0 ]; then
    tail -n 40 "$scratch/$target.log" >&2
    echo "$target failed on:" "$scratch/$target-crashes"/* >&2
    exit 1
  fi
done
