#!/bin/bash
# Builds the .deb, installs it with apt, starts the program the way the menu entry does, and
# purges it again. It changes the machine's installed packages, so it runs only as root.
set -euo pipefail

. "$(dirname "$0")/lib.sh"
build_dir=$(realpath "$1")
if [[ $(id -u) != 0 ]]; then
    echo "SKIP: installing a package needs root"
    exit 77
fi
work=$(mktemp -d)
trap 'kill "${pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

(cd "$work" && cpack -G DEB --config "$build_dir/CPackConfig.cmake" >/dev/null)
deb=$(ls "$work"/zarvolt_*.deb)
echo "built $(basename "$deb")"
dpkg-deb --field "$deb" Depends | tr ',' '\n' | sed 's/^ *//' | grep -q '^libqt6widgets6'
dpkg-deb --field "$deb" Depends | tr ',' '\n' | sed 's/^ *//' | grep -q '^libpulse0'
dpkg-deb --field "$deb" Depends | tr ',' '\n' | sed 's/^ *//' | grep -q '^libsndfile1'
dpkg-deb --field "$deb" Depends | tr ',' '\n' | sed 's/^ *//' | grep -q '^fonts-liberation2'
echo "depends: $(dpkg-deb --field "$deb" Depends)"

DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 install -y --no-install-recommends "$deb" >"$work/apt.log" 2>&1 \
    || { cat "$work/apt.log"; exit 1; }
files=$(dpkg -L zarvolt | while read -r f; do [[ -f "$f" ]] && echo "$f"; done)
exec_line=$(sed -n 's/^Exec=//p' /usr/share/applications/org.zarvolt.Zarvolt.desktop)
echo "installed; menu entry runs: $exec_line"

# The Exec line holds no field codes, so it splits on spaces as it stands. It is looked up on
# the PATH of a user's session, which holds /usr/games where root's does not.
read -ra command <<<"$exec_line"
user_path=$(sed -n 's/^ENV_PATH[[:space:]]*PATH=//p' /etc/login.defs)
(cd / && PATH=$user_path && exec "${command[@]}") >"$work/out.log" 2>&1 &
pid=$!
if ! title_window_shown "$pid"; then
    echo "the packaged program showed no title window"; cat "$work/out.log"; exit 1
fi
kill "$pid"; wait "$pid" 2>/dev/null || true
pid=
echo "packaged program: title window shown"

DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 purge -y zarvolt >"$work/apt.log" 2>&1 \
    || { cat "$work/apt.log"; exit 1; }
if dpkg -s zarvolt >/dev/null 2>&1; then echo "still known to dpkg after purge"; exit 1; fi
left=$(for f in $files; do [[ -e "$f" ]] && echo "$f"; done || true)
if [[ -n "$left" ]]; then echo "left behind after purge: $left"; exit 1; fi
echo "purged: nothing left behind"
