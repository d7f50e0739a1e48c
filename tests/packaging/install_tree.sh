#!/bin/bash
# The install tree holds exactly the program, its sound module and its desktop files, they
# validate, and the installed program opens its title window.
set -euo pipefail
. "$(dirname "$0")/../../scripts/lib/on-error.sh"

. "$(dirname "$0")/lib.sh"
build_dir=$1
work=$(mktemp -d)
trap 'kill "${pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

DESTDIR=$work/root cmake --install "$build_dir" --prefix /usr >/dev/null
actual=$(cd "$work/root" && find . -type f -o -type l | sort)
expected=$(sort <<LIST
./usr/games/zarvolt
./usr/lib/games/zarvolt/zarvolt-sound.so
./usr/share/applications/org.zarvolt.Zarvolt.desktop
./usr/share/doc/zarvolt/changelog.gz
./usr/share/doc/zarvolt/copyright
./usr/share/man/man6/zarvolt.6.gz
./usr/share/icons/hicolor/16x16/apps/org.zarvolt.Zarvolt.png
./usr/share/icons/hicolor/32x32/apps/org.zarvolt.Zarvolt.png
./usr/share/icons/hicolor/256x256/apps/org.zarvolt.Zarvolt.png
./usr/share/metainfo/org.zarvolt.Zarvolt.metainfo.xml
LIST
)
if [[ "$actual" != "$expected" ]]; then
    echo "install tree differs from the expected one:"
    diff <(echo "$expected") <(echo "$actual") || true
    exit 1
fi
echo "install tree: as expected"
if ldd "$work/root/usr/lib/games/zarvolt/zarvolt-sound.so" | grep 'not found'; then
    echo "the sound module's libraries are not all there"
    exit 1
fi

for size in 16 32 256; do
    got=$(identify -format '%wx%h' "$work/root/usr/share/icons/hicolor/${size}x${size}/apps/org.zarvolt.Zarvolt.png")
    [[ "$got" == "${size}x${size}" ]] || { echo "icon ${size}: is $got"; exit 1; }
done
echo "icons: 16, 32 and 256 pixels square"

desktop-file-validate "$work/root/usr/share/applications/org.zarvolt.Zarvolt.desktop"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/org.zarvolt.Zarvolt.metainfo.xml"
grep -q '<release version="1.00"' "$work/root/usr/share/metainfo/org.zarvolt.Zarvolt.metainfo.xml"
for shot in "$(dirname "$0")"/../../docs/screenshots/*.png; do
    grep -q "<image>.*/$(basename "$shot")</image>" \
        "$work/root/usr/share/metainfo/org.zarvolt.Zarvolt.metainfo.xml" \
        || { echo "metainfo lacks the screenshot $(basename "$shot")"; exit 1; }
done
echo "desktop entry and metainfo: valid, with every screenshot"

"$work/root/usr/games/zarvolt" >"$work/out.log" 2>&1 &
pid=$!
if ! title_window_shown "$pid"; then
    echo "the installed program showed no title window"; cat "$work/out.log"; exit 1
fi
kill -0 "$pid"
echo "installed program: title window shown"
