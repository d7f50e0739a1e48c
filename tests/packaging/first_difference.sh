#!/bin/bash
# The reproducibility check's report names the right file and offset: two small packages built
# by dpkg-deb from trees that differ in one way each.
set -euo pipefail
. "$(dirname "$0")/../../scripts/lib/on-error.sh"

here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SOURCE_DATE_EPOCH=1700000000

# A package tree, the same each time until $2 changes it; dpkg-deb clamps every newer time to
# SOURCE_DATE_EPOCH.
tree() {
    mkdir -p "$1/DEBIAN" "$1/usr/games" "$1/usr/share/doc/toy"
    printf 'Package: toy\nVersion: 1\nArchitecture: all\nMaintainer: A <a@example.org>\nDescription: toy\n' \
        >"$1/DEBIAN/control"
    printf 'abcdefghij' >"$1/usr/games/toy"
    printf 'notes\n' >"$1/usr/share/doc/toy/README"
    printf 'history\n' | gzip -9 --no-name >"$1/usr/share/doc/toy/changelog.gz"
    (cd "$1" && eval "$2")
}

# The change to the second tree | what the report must say (nothing: no difference)
cases=(
    ":|"
    "printf 'abcdeXghij' >usr/games/toy|toy.deb: data.tar.xz (uncompressed): ./usr/games/toy: first differing byte at offset 5"
    "printf 'abcdefghijk' >usr/games/toy|toy.deb: data.tar.xz (uncompressed): ./usr/games/toy: first differing byte at offset 10 (sizes 10 and 11)"
    "touch -d @1500000000 usr/share/doc/toy/README|data.tar.xz (uncompressed): ./usr/share/doc/toy/README: the same bytes, but mode, owner, time or type differ"
    "chmod 755 usr/share/doc/toy/README|data.tar.xz (uncompressed): ./usr/share/doc/toy/README: the same bytes, but mode, owner, time or type differ"
    "mkdir usr/share/doc/toy/extra|toy.deb: data.tar.xz (uncompressed): member 9 is (end) in one and ./usr/share/doc/toy/extra in the other"
    "printf 'history\\n' >c; touch -d @1400000000 c; gzip -9 --name -c c >usr/share/doc/toy/changelog.gz; rm c|data.tar.xz (uncompressed): ./usr/share/doc/toy/changelog.gz: the same once uncompressed; first differing byte at offset 3"
    "sed -i 's/^Version: 1/Version: 2/' DEBIAN/control|toy.deb: control.tar.xz (uncompressed): ./control: first differing byte at offset 22"
)
failed=0
for case in "${cases[@]}"; do
    change=${case%%|*}
    expected=${case#*|}
    rm -rf "$work"/{a,b}
    tree "$work/a" :
    tree "$work/b" "$change"
    for side in a b; do
        dpkg-deb --root-owner-group -Zxz --build "$work/$side" "$work/$side.deb" >/dev/null
    done
    status=0
    got=$(python3 "$here/first_difference.py" "$work/a.deb" "$work/b.deb") || status=$?
    got=${got//a.deb/toy.deb}
    if [[ -z $expected ]]; then
        if [[ $status == 0 && -z $got ]]; then
            echo "ok: the same trees give the same bytes, and nothing is said"
        else
            echo "FAIL same trees: status $status, said: $got"
            failed=1
        fi
    elif [[ $status != 1 || $got != *"$expected"* ]]; then
        echo "FAIL after '$change': status $status"
        echo "  said:     $got"
        echo "  expected: $expected"
        failed=1
    else
        echo "ok: $got"
    fi
done
exit "$failed"
