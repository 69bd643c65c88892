#!/usr/bin/env bash
# Installs, from Debian's packages, everything needed to build, run and test.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libsdl1.2-dev libsdl-mixer1.2-dev libsdl-ttf2.0-dev
  libasound2-dev libjack-jackd2-dev  # the MIDI ports
  libsndfile1-dev libsamplerate0-dev  # the samples' formats and rates
  ableton-link-dev libasio-dev  # Ableton Link (header-only)
  jackd2  # a JACK server for the MIDI tests (tools/test-jack.sh)
  iproute2  # loopback in the Link tests' network namespace (tools/test-link.sh)
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xdotool x11-apps netpbm
  clang libclang-rt-14-dev
  libsdl2-2.0-0  # what sdl12-compat runs on (tools/test-compat.sh)
  lintian desktop-file-utils  # the package's checks (tools/test-package.sh)
  zip unzip jq  # the handheld port (tools/port.sh, tools/test-port.sh)
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
