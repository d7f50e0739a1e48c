#!/bin/bash
# Two releases of the commit checked out, made by scripts/release from two clones in different
# folders, one after the other, under a different umask and time zone, give the same bytes, and
# it refuses to release a tree with changes not committed.
# Where a file differs, names the file inside it and the first differing offset. scripts/release
# fails on anything lintian reports, so this passes only with a package lintian passes clean.
# Arguments go to scripts/release (default: deb and windows; deb alone with ZARVOLT_WINDOWS=0).
set -euo pipefail
. "$(dirname "$0")/../../scripts/lib/on-error.sh"

here=$(cd "$(dirname "$0")" && pwd)
source=$(git -C "$here" rev-parse --show-toplevel)
commit=$(git -C "$source" rev-parse HEAD)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [[ $# -eq 0 ]]; then
    set -- deb
    [[ ${ZARVOLT_WINDOWS:-1} = 0 ]] || set -- deb windows
fi
if [[ -n $(git -C "$source" status --porcelain) ]]; then
    echo "note: testing commit $commit; the changes not committed are not in it"
fi

# release FOLDER UMASK TIME-ZONE
release() {
    git clone --quiet "$source" "$1"
    git -C "$1" checkout --quiet --detach "$commit"
    if ! (cd "$1" && umask "$2" && TZ=$3 scripts/release "${@:4}") >"$1.log" 2>&1; then
        cat "$1.log"
        echo "FAIL: scripts/release in $1"
        exit 1
    fi
    echo "made in $1 (umask $2, TZ=$3):"
    sed 's/^/    /' "$1/dist/SHA256SUMS"
}
release "$work/first" 022 UTC "$@"
release "$work/second/a folder further down" 002 Pacific/Kiritimati "$@"
first=$work/first/dist

# A release is of a commit: a change not committed is refused before anything is built.
echo "a change" >>"$work/first/README.md"
if (cd "$work/first" && scripts/release "$@") >"$work/dirty.log" 2>&1 ||
    ! grep -q 'not committed' "$work/dirty.log"; then
    cat "$work/dirty.log"
    echo "FAIL: scripts/release made a release of a tree with a change not committed"
    exit 1
fi
echo "a tree with a change not committed: refused"
second="$work/second/a folder further down/dist"

status=0
if ! cmp -s "$first/SHA256SUMS" "$second/SHA256SUMS"; then
    status=1
    echo "FAIL: the two releases differ"
    diff "$first/SHA256SUMS" "$second/SHA256SUMS" || true
    for file in "$first"/*; do
        name=${file##*/}
        if [[ ! -e "$second/$name" ]]; then
            echo "only in the first: $name"
        elif [[ $name != SHA256SUMS ]]; then
            python3 "$here/first_difference.py" "$file" "$second/$name" || true
        fi
    done
fi

# A build folder written into a file shows above as a difference; this names the file.
for dist in "$first" "$second"; do
    for deb in "$dist"/*.deb; do
        [[ -e $deb ]] || continue # a release without the Debian package
        rm -rf "$work/unpacked" && dpkg-deb -x "$deb" "$work/unpacked"
        if found=$(grep -rlaF "$work" "$work/unpacked"); then
            echo "FAIL: a build folder is written into ${deb##*/}: ${found//$work\/unpacked/}"
            status=1
        fi
    done
done
[[ $status != 0 ]] || echo "the two releases are the same bytes, and name no build folder"
exit "$status"
