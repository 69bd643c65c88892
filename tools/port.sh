#!/usr/bin/env bash
# Makes the handheld port, build-port/gliderbeat.zip, in the layout of the
# port collections of today's Linux handhelds, and prints its path on
# standard output (the build's own output goes to standard error):
#   Gliderbeat.sh                  the launch script (handheld/)
#   gliderbeat/port.json, README.md, gameinfo.xml, gliderbeat.gptk
#   gliderbeat/screenshot.png, cover.png   taken from the program itself
#   gliderbeat/gliderbeat.aarch64, gliderbeat-render.aarch64
#   gliderbeat/libs.aarch64/       the libraries the handhelds lack
#   gliderbeat/licenses/           the licence of everything bundled
#   gliderbeat/defaults/           config.ini, data/, samples/, presets/
# The programs come from the arm64 cross build of tools/test-arm64.sh
# (build-arm64, configured here as that leg does when it is missing), with
# libstdc++ and libgcc linked in.
set -euo pipefail
cd "$(dirname "$0")/.."
exec 3>&1 1>&2
tools/install-dependencies.sh

arm64=${GLIDERBEAT_ARM64_BUILD:-build-arm64}
tools/arm64-sysroot.sh "$arm64"
sysroot=$PWD/$arm64/sysroot
output=$PWD/build-port

extra=$output/extra
source tools/port-libraries.sh

if [ ! -f "$arm64/CMakeCache.txt" ]; then
    cmake -S . -B "$arm64" -DGLIDERBEAT_TESTS=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLIDERBEAT_SANITIZE=OFF \
        -DGLIDERBEAT_BENCH=OFF -DCMAKE_TOOLCHAIN_FILE="$PWD/tools/arm64-toolchain.cmake" \
        -DGLIDERBEAT_ARM64_SYSROOT="$sysroot" -DGLIDERBEAT_STATIC_CXX_RUNTIME=ON
fi
cmake -S . -B "$arm64" -DGLIDERBEAT_STATIC_CXX_RUNTIME=ON > /dev/null
cmake --build "$arm64" -j"$(nproc)" --target gliderbeat gliderbeat-render

# The replacements' packages, unpacked beside the sysroot, whose own
# libraries they would otherwise clash with.
if [ ! -e "$extra/.complete" ] || [ "$(cat "$extra/.complete")" != "${replacements[*]}" ]; then
    rm -rf "$extra" "$output/debs"
    mkdir -p "$extra" "$output/debs"
    sandbox=()
    [ "$(id -u)" -ne 0 ] || sandbox=(-o APT::Sandbox::User=root)
    (cd "$output/debs" && apt-get download -qq "${sandbox[@]}" "${replacements[@]/%/:arm64}")
    for deb in "$output"/debs/*.deb; do
        dpkg-deb -x "$deb" "$extra"
    done
    echo "${replacements[*]}" > "$extra/.complete"
fi

# licence_of PATH: the copyright file of the package that holds the library.
licence_of() {
    local real list package
    real=$(readlink -f "$1")
    case $real in
        "$extra"/*)
            package=${replacements[0]}
            echo "$extra/usr/share/doc/$package/copyright"
            return ;;
    esac
    list=$(grep -lxF -e "$1" -e "$real" "$sysroot"/var/lib/dpkg/info/*.list | head -n 1)
    package=$(basename "$list" .list)
    echo "$sysroot/usr/share/doc/${package%:arm64}/copyright"
}

stage=$output/stage
port=$stage/gliderbeat
rm -rf "$stage"
mkdir -p "$port/libs.aarch64" "$port/licenses" "$port/defaults"
for program in gliderbeat gliderbeat-render; do
    aarch64-linux-gnu-strip -o "$port/$program.aarch64" "$arm64/run/$program"
done
cp -r assets/config.ini assets/data assets/samples assets/presets "$port/defaults/"
cp handheld/Gliderbeat.sh "$stage/"
cp handheld/port.json handheld/gameinfo.xml handheld/gliderbeat.gptk handheld/README.md "$port/"
cp LICENSE "$port/licenses/gliderbeat.LICENSE"

libraries=$(closure not_from_firmware "$port/gliderbeat.aarch64" "$port/gliderbeat-render.aarch64")
while read -r soname path; do
    cp -L "$path" "$port/libs.aarch64/$soname"
    licence=$(licence_of "$path")
    name=$(basename "$(dirname "$licence")")
    cp -L "$licence" "$port/licenses/$name.copyright"
done <<< "$libraries"
# libstdc++ and libgcc, linked into the programs.
cp -L "$sysroot/usr/share/doc/libstdc++6/copyright" "$port/licenses/libstdc++6.copyright"

tools/port-pictures.sh "$arm64" "$port"

package=$output/gliderbeat.zip
rm -f "$package"
(cd "$stage" && zip -q -r -X "$package" Gliderbeat.sh gliderbeat)
echo "$package" >&3
