#!/bin/bash
# The Debian package made from this build passes lintian with no error and no warning, and
# its changelog and AppStream metadata tell of the same release.
set -euo pipefail
. "$(dirname "$0")/../../scripts/lib/on-error.sh"

build_dir=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$work" && cpack -G DEB --config "$build_dir/CPackConfig.cmake" >/dev/null)
deb=$(ls "$work"/zarvolt_*.deb)
if ! lintian --fail-on error,warning --display-info "$deb" >"$work/lintian.log" 2>&1; then
    echo "FAIL: lintian on ${deb##*/}:"
    grep -v 'running with root privileges' "$work/lintian.log"
    exit 1
fi
echo "lintian: no error and no warning on ${deb##*/}"
grep '^I:' "$work/lintian.log" || true

dpkg-deb -x "$deb" "$work/root"
version=$(dpkg-deb --field "$deb" Version)

# The release's version and day, as the changelog's last entry has them.
entry=$(zcat "$work/root/usr/share/doc/zarvolt/changelog.gz" | head -1)
[[ $entry == "zarvolt ($version) "* ]] || { echo "FAIL: changelog's last entry: $entry"; exit 1; }
day=$(date -u -d "$(zcat "$work/root/usr/share/doc/zarvolt/changelog.gz" |
    sed -n 's/^ -- .*>  //p' | head -1)" +%F)
release=$(grep -o "<release version=\"$version\" date=\"[0-9-]*\"" \
    "$work/root/usr/share/metainfo/org.zarvolt.Zarvolt.metainfo.xml") \
    || { echo "FAIL: the metainfo lists no release $version"; exit 1; }
[[ $release == *"date=\"$day\"" ]] \
    || { echo "FAIL: changelog dates $version $day, metainfo has $release"; exit 1; }
echo "changelog and metainfo: release $version of $day"
