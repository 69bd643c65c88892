# Sourced by tools/port.sh and tools/test-port.sh: which libraries the
# handheld port brings and which it leaves to the firmware. Expects
# $sysroot (the arm64 sysroot) and $extra (the replacements, unpacked).
multiarch=aarch64-linux-gnu

# The sonames every firmware brings: the C library, the SDL 2 built for the
# device's screen (which sdl12-compat loads), ALSA and zlib. Every other
# library the programs load, directly or through another, goes into the zip.
firmware=(ld-linux-aarch64.so.1 libc.so.6 libm.so.6 libdl.so.2 libpthread.so.0 librt.so.1 libresolv.so.2
          libSDL2-2.0.so.0 libasound.so.2 libz.so.1)
# The packages whose libraries stand in for the sysroot's: SDL 1.2 as the
# port collection runs it, on the firmware's SDL 2.
replacements=(libsdl1.2-compat)

# find_library SONAME: the file the handheld's loader would take for it.
find_library() {
    local folder
    for folder in "$extra/usr/lib/$multiarch/sdl12-compat" "$sysroot/lib/$multiarch" "$sysroot/usr/lib/$multiarch" \
                  "$sysroot/usr/lib/$multiarch/pulseaudio"; do
        [ -e "$folder/$1" ] && { echo "$folder/$1"; return 0; }
    done
    echo "no $1 for aarch64" >&2
    return 1
}

needed() { aarch64-linux-gnu-readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p'; }

from_firmware() {
    local name
    for name in "${firmware[@]}"; do
        [ "$name" = "$1" ] && return 0
    done
    return 1
}

# closure KEEP FILE...: the libraries the files load, directly or through
# another, as "SONAME PATH" lines; KEEP is a command that says whether to
# list a soname (and follow it).
closure() {
    local keep=$1
    shift
    local -A seen=()
    local queue=("$@") file soname path
    while [ ${#queue[@]} -gt 0 ]; do
        file=${queue[0]}
        queue=("${queue[@]:1}")
        for soname in $(needed "$file"); do
            [ -z "${seen[$soname]:-}" ] || continue
            seen[$soname]=1
            "$keep" "$soname" || continue
            path=$(find_library "$soname") || return 1
            echo "$soname $path"
            queue+=("$path")
        done
    done
}

not_from_firmware() { ! from_firmware "$1"; }
anything() { true; }

# highest_glibc FILE: the newest GLIBC_ symbol version the file needs, 0
# for none.
highest_glibc() {
    { echo 0; aarch64-linux-gnu-objdump -T "$1" | sed -n 's/.*(GLIBC_\([0-9.]*\)).*/\1/p'; } | sort -uV | tail -n 1
}
