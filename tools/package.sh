#!/usr/bin/env bash
# Builds the Debian package with CPack and prints its path on standard output
# (the build's own output goes to standard error):
#   tools/package.sh                build-package/gliderbeat_VERSION_ARCH.deb for this machine
#   tools/package.sh --arch arm64   the same for arm64, cross-built as tools/test-arm64.sh does
# Built with Debian's hardening flags, stripped, its library dependencies
# computed by dpkg-shlibdeps.
set -euo pipefail
cd "$(dirname "$0")/.."
exec 3>&1 1>&2

arch=$(dpkg --print-architecture)
case "$*" in
    "" | "--arch $arch") ;;
    "--arch arm64") arch=arm64 ;;
    *) echo "usage: $0 [--arch arm64]" >&2; exit 2 ;;
esac
tools/install-dependencies.sh

output=$PWD/build-package
# Only what is installed is built.
cmake_options=(-DCMAKE_BUILD_TYPE=None -DGLIDERBEAT_SANITIZE=OFF -DGLIDERBEAT_TESTS=OFF -DGLIDERBEAT_BENCH=OFF
               -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON)
build=$output
if [ "$arch" = arm64 ] && [ "$(dpkg --print-architecture)" != arm64 ]; then
    arm64_build=${GLIDERBEAT_ARM64_BUILD:-build-arm64}
    tools/arm64-sysroot.sh "$arm64_build"
    sysroot=$PWD/$arm64_build/sysroot
    build=$PWD/build-package-arm64
    cmake_options+=(-DCMAKE_TOOLCHAIN_FILE="$PWD/tools/arm64-toolchain.cmake"
                    -DGLIDERBEAT_ARM64_SYSROOT="$sysroot" -DCPACK_DEBIAN_PACKAGE_ARCHITECTURE=arm64)
    # dpkg-shlibdeps reads the sysroot's own dpkg database, as it would read
    # the host's for a native build.
    export DPKG_ADMINDIR=$sysroot/var/lib/dpkg DEB_HOST_ARCH=arm64
    cmake_options+=("-DCPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS=$sysroot/lib/aarch64-linux-gnu;$sysroot/usr/lib/aarch64-linux-gnu")
fi

# Debian's flags for a program, all hardening included. CMake reads them
# from the environment on a fresh configure only.
flags() { DEB_HOST_ARCH=$arch DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
rm -f "$build/CMakeCache.txt"
CXXFLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" LDFLAGS=$(flags LDFLAGS) cmake -S . -B "$build" "${cmake_options[@]}"
cmake --build "$build" -j"$(nproc)" --target gliderbeat gliderbeat-render
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
package=$output/gliderbeat_${version}_$arch.deb
rm -f "$package"
(cd "$build" && cpack -B "$output")
[ -f "$package" ] || { echo "CPack made no $package" >&2; exit 1; }
echo "$package" >&3
