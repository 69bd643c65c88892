#!/bin/sh
# Starts the gliderbeat program of the same name as this script in the
# user's own run directory, $XDG_DATA_HOME/gliderbeat (~/.local/share/gliderbeat
# when unset), which it makes on the first start:
#   config.ini and presets/   copies of the shipped files, the user's to edit;
#   data/ and samples/        real folders holding links to the shipped files,
#                             so that the program can write its font sheet
#                             and the user can add samples.
# Every start adds what is missing and never changes, removes or overwrites
# anything in the folder. The programs and the shipped files are found
# relative to this script, so an unpacked package runs wherever it lies.
set -eu

self=$(readlink -f -- "$0")
prefix=$(dirname -- "$(dirname -- "$self")")
program=$prefix/lib/gliderbeat/${self##*/}
shipped=$prefix/share/gliderbeat

# They print and end without touching any folder.
for argument do
    case $argument in
        --help | --version) exec "$program" "$@" ;;
    esac
done

# The program runs in the run directory, so a file named on the command
# line is made absolute against the directory the command was started from;
# an option's number (gliderbeat-render's --generations N) is no file.
count=$#
value=no
for argument do
    if [ "$value" = yes ]; then
        value=no
    else
        case $argument in
            --generations | --bars | --rate) value=yes ;;
            /* | -*) ;;
            *) argument=$PWD/$argument ;;
        esac
    fi
    set -- "$@" "$argument"
done
shift "$count"

# A relative XDG_DATA_HOME is ignored, as desktops do.
case ${XDG_DATA_HOME:-} in
    /*) run=$XDG_DATA_HOME/gliderbeat ;;
    *) run=${HOME:+$HOME/.local/share/gliderbeat} ;;
esac
if [ -z "$run" ]; then
    echo "error: couldn't make the run directory: neither HOME nor XDG_DATA_HOME is set" >&2
    exit 1
fi

fail() {
    printf "error: couldn't make the run directory '%s': %s\n" "$run" "$1" >&2
    exit 1
}

# Runs a command quietly; when it fails, ends with its reason as the one line.
try() {
    if ! reason=$("$@" 2>&1); then
        reason=${reason##*: }
        fail "${reason:-$1 failed}"
    fi
}

# Puts the shipped file NAME (relative to the run directory) there, as a link
# or as a copy, unless something of that name is there already; a dangling
# link counts, since the user may have made it.
place() {
    target=$run/$2
    if [ -e "$target" ] || [ -L "$target" ]; then
        return 0
    fi
    if [ "$1" = link ]; then
        try ln -s -- "$shipped/$2" "$target"
    else
        # Whole or not at all: a copy cut short must not pass for the file.
        try cp -- "$shipped/$2" "$target.$$.tmp"
        try sync -- "$target.$$.tmp"
        try mv -n -- "$target.$$.tmp" "$target"
        rm -f -- "$target.$$.tmp"
    fi
}

try mkdir -p -- "$run/data" "$run/samples" "$run/presets"

# Without these the program cannot start, so they come back whenever missing.
place copy config.ini
for file in "$shipped"/data/*; do
    [ -e "$file" ] || [ -L "$file" ] || continue
    place link "data/${file##*/}"
done

# A shipped sample or preset is placed once; the record of those placed lets
# a user delete one for good, while one that is new after an upgrade still
# arrives.
record=$run/.shipped
placed=""
for file in "$shipped"/samples/* "$shipped"/presets/* "$shipped"/presets/*/*; do
    [ -f "$file" ] || continue
    name=${file#"$shipped"/}
    if ! grep -qxF -- "$name" "$record" 2>/dev/null; then
        case $name in
            samples/*) place link "$name" ;;
            presets/*/*) try mkdir -p -- "$run/${name%/*}"; place copy "$name" ;;
            *) place copy "$name" ;;
        esac
        placed="$placed$name
"
    fi
done
if [ -n "$placed" ]; then
    if ! { cat -- "$record" 2>/dev/null || true; printf '%s' "$placed"; } 2>/dev/null > "$record.$$.tmp"; then
        rm -f -- "$record.$$.tmp"
        fail "cannot write $record"
    fi
    try mv -f -- "$record.$$.tmp" "$record"
fi

cd -- "$run" 2>/dev/null || fail "cannot enter it"
exec "$program" "$@"
