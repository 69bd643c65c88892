#!/usr/bin/env bash
# Makes what a cross build for 64-bit ARM needs, for tools/test-arm64.sh and
# tools/package.sh --arch arm64:
#   tools/arm64-sysroot.sh BUILD_DIR
# installs Debian's cross compilers and the emulator on the host, and unpacks
# the arm64 libraries into BUILD_DIR/sysroot.
#
# The arm64 libraries are not installed: their Debian packages are unpacked
# into the sysroot, so the host keeps its own packages (libsdl1.2-dev cannot
# be installed for two architectures at once).
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -eq 1 ] || { echo "usage: $0 BUILD_DIR" >&2; exit 2; }
build=$1
sysroot=$PWD/$build/sysroot
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive

# The cross compilers and the emulator, and arm64 in apt's package lists.
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  $sudo dpkg --add-architecture arm64
fi
if ! apt-cache show libc6:arm64 >/dev/null 2>&1; then
  $sudo apt-get update -qq
fi
host_packages=(crossbuild-essential-arm64 qemu-user-static)
for package in "${host_packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    $sudo apt-get install -y -qq --no-install-recommends "${host_packages[@]}"
    break
  fi
done

# The sysroot: the libraries the program and the tests load at run time,
# with everything they need in turn, and the headers, link libraries and
# pkg-config files of those the build uses. The list of packages is what apt
# would install on an empty arm64 system.
runtime=(libsdl1.2debian libsdl-mixer1.2 libsdl-ttf2.0-0 libstdc++6 libasound2 libjack-jackd2-0 libsndfile1
  libsamplerate0)
development=(libsdl1.2-dev libsdl-mixer1.2-dev libsdl-ttf2.0-dev libgtest-dev libgmock-dev
  libasound2-dev libjack-jackd2-dev libsndfile1-dev libsamplerate0-dev
  libflac-dev libogg-dev libvorbis-dev libopus-dev libmpg123-dev)  # what sndfile.pc requires
# The mark of a finished sysroot names its packages: a sysroot made for
# another list is made again.
wanted="${runtime[*]} ${development[*]}"
if [ ! -e "$sysroot/.complete" ] || [ "$(cat "$sysroot/.complete")" != "$wanted" ]; then
  rm -rf "$sysroot" "$build/debs"
  mkdir -p "$sysroot" "$build/debs"
  empty=$PWD/$build/debs/empty-status
  : > "$empty"
  mapfile -t closure < <(apt-get -o Dir::State::status="$empty" -s install --no-install-recommends \
    "${runtime[@]/%/:arm64}" | awk '/^Inst/ && $2 ~ /:arm64$/ { print $2 }')
  [ ${#closure[@]} -gt 0 ] || { echo "no arm64 packages found" >&2; exit 1; }
  # As root apt drops to its own user for downloads, which may not write here.
  sandbox=()
  [ "$(id -u)" -ne 0 ] || sandbox=(-o APT::Sandbox::User=root)
  (cd "$build/debs" && apt-get download -qq "${sandbox[@]}" "${closure[@]}" "${development[@]/%/:arm64}")
  for deb in "$build"/debs/*.deb; do
    dpkg-deb -x "$deb" "$sysroot"
  done
  # Absolute links (the dynamic loader's, the .so links of -dev packages)
  # must stay inside the sysroot, for the linker and for the emulator.
  find "$sysroot" -type l -lname '/*' | while read -r link; do
    ln -sfn "$sysroot$(readlink "$link")" "$link"
  done
  echo "$wanted" > "$sysroot/.complete"
fi

# A dpkg database of the sysroot's packages, as dpkg would have written it
# had it installed them, except that the file lists name each file where it
# lies on the host. From it dpkg-shlibdeps learns which package holds each
# library a program loads and which version its symbols need
# (tools/package.sh --arch arm64).
database=$sysroot/var/lib/dpkg
if [ ! -e "$database/status" ]; then
  rm -rf "$database"
  mkdir -p "$database/info" "$database/updates"
  echo 1 > "$database/info/format"
  : > "$database/status.part"
  for deb in "$build"/debs/*.deb; do
    name=$(dpkg-deb -f "$deb" Package)
    [ "$(dpkg-deb -f "$deb" Multi-Arch)" != same ] || name=$name:arm64
    control=$(mktemp -d)
    dpkg-deb -e "$deb" "$control"
    for file in symbols shlibs; do
      [ ! -f "$control/$file" ] || cp "$control/$file" "$database/info/$name.$file"
    done
    rm -rf "$control"
    dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -e "s|^\./|$sysroot/|" -e 's|/$||' > "$database/info/$name.list"
    { dpkg-deb -f "$deb"; echo "Status: install ok installed"; echo; } >> "$database/status.part"
  done
  mv "$database/status.part" "$database/status"
fi
