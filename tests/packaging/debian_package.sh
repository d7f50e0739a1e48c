#!/bin/bash
# Builds the .deb and checks it as apt and a user meet it: the relations it declares, that apt
# finds everything it needs to install it here, and that the program unpacked from it starts as
# its menu entry starts it. It installs nothing, so it runs as any user and leaves the machine
# as it was.
set -euo pipefail

here=$(dirname "$0")
. "$here/../../scripts/lib/on-error.sh"
. "$here/lib.sh"
build_dir=$(realpath "$1")
work=$(mktemp -d)
trap 'kill "${pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

(cd "$work" && cpack -G DEB --config "$build_dir/CPackConfig.cmake" >"$work/cpack.log" 2>&1) \
    || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/zarvolt_*.deb)
echo "built $(basename "$deb")"

# What the package must declare, one relation a line, alternatives as they stand and versions
# left out: the libraries it links, the fonts its layouts are measured in, a sound server to
# play through and an opener for the about text.
expected=$(cat <<TABLE
Depends: fonts-liberation2 | fonts-liberation
Depends: libpulse0
Depends: libqt6core6
Depends: libqt6gui6
Depends: libqt6widgets6
Depends: libsndfile1
Recommends: pulseaudio | pipewire-pulse
Recommends: xdg-utils
TABLE
)
declared() {
    dpkg-deb --field "$deb" "$1" | tr ',' '\n' | sed -E 's/ *\([^)]*\)//g; s/^ +//; s/ +$//' \
        | sed "s/^/$1: /"
}
actual=$(declared Depends; declared Recommends)
missing=$(grep -vxF -f <(echo "$actual") <<<"$expected" || true)
if [[ -n "$missing" ]]; then
    echo "the package does not declare:"
    echo "$missing"
    echo "it declares:"
    echo "$actual"
    exit 1
fi
echo "declares every relation of the table: $(tr '\n' ';' <<<"$actual")"

# apt resolves the package's dependencies against this machine's packages and its sources, as
# it would to install it, and changes nothing. A simulation takes no lock, so a real apt run
# elsewhere on the machine does not make it wait or fail.
if ! apt-get install --simulate --reinstall --no-install-recommends -o Debug::NoLocking=true \
    "$deb" >"$work/apt.log" 2>&1 || ! grep -q '^Inst zarvolt ' "$work/apt.log"; then
    echo "apt would not install the package:"
    cat "$work/apt.log"
    exit 1
fi
echo "apt would install it: $(grep -c '^Inst ' "$work/apt.log") package(s) in all"

dpkg-deb -x "$deb" "$work/root"
entry=$work/root/usr/share/applications/org.zarvolt.Zarvolt.desktop
exec_line=$(sed -n 's/^Exec=//p' "$entry")
# The Exec line holds no field codes, so it splits on spaces as it stands. It is looked up on
# the PATH of a user's session, which holds /usr/games where root's does not: here that PATH
# with every folder in the unpacked tree, so that only the package's files can answer.
read -ra command <<<"$exec_line"
user_path=$(sed -n 's/^ENV_PATH[[:space:]]*PATH=//p' /etc/login.defs)
unpacked_path=$(tr ':' '\n' <<<"$user_path" | sed "s|^|$work/root|" | paste -sd:)
(cd / && PATH=$unpacked_path && exec "${command[@]}") >"$work/out.log" 2>&1 &
pid=$!
if ! title_window_shown "$pid"; then
    echo "the program unpacked from the package, started as '$exec_line' on the user's PATH" \
        "($user_path), showed no title window:"
    cat "$work/out.log"
    exit 1
fi
echo "unpacked program started as the menu entry runs it ('$exec_line'): title window shown"
