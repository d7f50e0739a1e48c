#!/bin/bash
# What each part of scripts/setup would install on a table of machines, as apt itself would
# install it (apt-get install --simulate) with this machine's package lists: a fresh minbase
# Debian 12, GNOME with PipeWire, Xfce with PulseAudio, PipeWire alone, and this machine, which
# scripts/test has set up with everything. Each fixture machine is a dpkg database of its own,
# made from what apt would install on an empty one; no package is installed or removed here.
# Then, with stand-ins for apt and sudo, who asks apt, as root and as a user.
# Run inside scripts/with-desktop, whose running PulseAudio is the case of a sound server that
# runs without being installed as a package.
set -euo pipefail
. "$(dirname "$0")/../../scripts/lib/on-error.sh"

setup=$(cd "$(dirname "$0")/../../scripts" && pwd)/setup
if ! pactl info >/dev/null 2>&1; then
    echo "setup_parts: no sound server answers (run inside scripts/with-desktop)" >&2
    exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
: >"$work/empty-status"

# debootstrap's minbase: the required packages and apt (with usr-is-merged, which it takes
# where apt alone would pick usrmerge).
minbase=('?priority(required)' apt usr-is-merged)

# A machine's dpkg database, holding what apt installs on an empty one for these packages.
machine() {
    local name=$1 dir=$work/$1
    shift
    mkdir -p "$dir/updates" "$dir/info"
    : >"$dir/available"
    apt-get -o Dir::State::status="$work/empty-status" install --simulate --no-install-recommends \
        "$@" >"$dir/plan" 2>&1 || { cat "$dir/plan" >&2; return 1; }
    sed -n 's/^Inst \([^ ]*\) (\([^ ]*\) .*\[\([a-z0-9]*\)\]).*/\1:\3=\2/p' "$dir/plan" >"$dir/wanted"
    [ -s "$dir/wanted" ] || { echo "no packages for the machine $name" >&2; return 1; }
    # apt's records, each marked installed as dpkg marks it, without what only an archive has.
    xargs apt-cache show --no-all-versions <"$dir/wanted" |
        awk '/^(Filename|Size|MD5sum|SHA1|SHA256|SHA512|Description-md5):/ { next }
             /^Package: / { print; print "Status: install ok installed"; next } { print }' \
            >"$dir/status"
    local listed
    listed=$(dpkg-query --admindir="$dir" -W -f='${db:Status-Status}\n' | grep -c '^installed$')
    [ "$listed" = "$(wc -l <"$dir/wanted")" ] ||
        { echo "dpkg reads $listed installed packages of $(wc -l <"$dir/wanted") for $name" >&2; return 1; }
    echo "$dir"
}

echo "making the fixture machines"
fresh=$(machine minbase "${minbase[@]}")
gnome=$(machine gnome "${minbase[@]}" gnome-core pipewire-audio)
xfce=$(machine xfce "${minbase[@]}" xfce4 pulseaudio)
pipewire=$(machine pipewire "${minbase[@]}" pipewire wireplumber)
here=/var/lib/dpkg

# Nothing a desktop session shows or starts, and nothing of the test bench, comes with running.
bench="openbox xfwm4 weston mutter kwin-x11 kwin-wayland breeze orca speech-dispatcher"
bench+=" tesseract-ocr xvfb lintian appstream imagemagick xdotool wmctrl mousepad sox xfconf"
# What the tests add, a user's desktop's Qt platform theme among it.
tests="$bench pulseaudio pulseaudio-utils qt6-gtk-platformtheme qt6-translations-l10n python3-pyatspi"

# Machine | part | a sound server running, found by (no: none) | packages the groups must name | packages apt
# must not install | most packages apt may install ("-": no bound; 0: apt is not asked)
cases=(
    "$fresh|run|no|cmake qt6-base-dev qt6-qpa-plugins fonts-liberation2 pulseaudio xdg-utils espeak-ng|$bench pipewire-pulse|340"
    "$fresh|run|PULSE_SERVER|cmake qt6-base-dev xdg-utils espeak-ng|$bench pulseaudio pipewire-pulse|300"
    "$fresh|run|XDG_RUNTIME_DIR|cmake|$bench pulseaudio pipewire-pulse|300"
    "$fresh|run|tcp|cmake|pulseaudio pipewire-pulse|300"
    "$gnome|run|no|cmake qt6-base-dev|$bench pulseaudio pipewire-pulse|300"
    "$xfce|run|no|cmake qt6-base-dev|$bench pulseaudio pipewire-pulse|300"
    "$pipewire|run|no|cmake pipewire-pulse|$bench pulseaudio|300"
    "$fresh|test|no|$tests|pipewire-pulse|-"
    "$gnome|test|no|xvfb openbox xfwm4 kwin-x11 weston tesseract-ocr lintian sox pulseaudio|-|-"
    "$here|run|no||-|0"
    "$here|test|no||-|0"
)
failed=0
fail() {
    echo "FAIL $what: $1"
    failed=1
}
for case in "${cases[@]}"; do
    IFS='|' read -r dir part running named never most <<<"$case"
    what="$(basename "$dir") $part, a sound server found by: $running"
    [ "$dir" != "$here" ] || what="this machine $part"
    # The desktop's PulseAudio, reached where PULSE_SERVER says or at the usual socket.
    case $running in
    no) env=(env -u PULSE_SERVER -u SUDO_UID XDG_RUNTIME_DIR="$work/no-runtime") ;;
    PULSE_SERVER) env=(env -u SUDO_UID XDG_RUNTIME_DIR="$work/no-runtime") ;;
    # One on another machine, which the user has pointed the clients at.
    tcp) env=(env -u SUDO_UID PULSE_SERVER=tcp:192.0.2.1 XDG_RUNTIME_DIR="$work/no-runtime") ;;
    XDG_RUNTIME_DIR)
        mkdir -p "$work/runtime/pulse"
        ln -sf "${PULSE_SERVER#unix:}" "$work/runtime/pulse/native"
        env=(env -u PULSE_SERVER -u SUDO_UID XDG_RUNTIME_DIR="$work/runtime")
        ;;
    esac
    status=0
    before=$failed
    failed=0
    out=$("${env[@]}" "$setup" "$part" --simulate --admindir "$dir" 2>&1) || status=$?
    if [ "$status" != 0 ]; then
        fail "setup failed ($status): $out"
        continue
    fi
    # What the groups named, one line a group, and what apt would install.
    said=$(sed -n 's/^setup: for .*: //p' <<<"$out" | tr ' ' '\n')
    lines=$(grep -c '^setup: for ' <<<"$out" || true)
    inst=$(sed -n 's/^Inst \([^ ]*\) .*/\1/p' <<<"$out")
    count=$(grep -c . <<<"$inst" || true)
    for package in $named; do
        grep -qx "$package" <<<"$said" || fail "did not name $package"
    done
    for package in $never; do
        [ "$package" = - ] && continue
        ! grep -qx "$package" <<<"$inst" || fail "apt would install $package"
    done
    # Every package named is one apt would install, and no group was said twice.
    for package in $said; do
        grep -qx "$package" <<<"$inst" || fail "named $package, which apt would not install"
    done
    [ "$(sort <<<"$said" | uniq -d)" = "" ] || fail "named twice: $(sort <<<"$said" | uniq -d)"
    if [ "$most" = 0 ]; then
        [ -z "$out" ] || fail "said something where nothing is missing (has scripts/setup test run here?): $out"
    elif [ "$most" != - ] && [ "$count" -gt "$most" ]; then
        fail "apt would install $count packages, more than $most"
    fi
    [ "$most" = 0 ] || [ "$count" -gt 0 ] || fail "apt would install nothing"
    [ "$failed" = 1 ] || echo "ok $what: $lines groups, $count packages"
    [ "$before" = 0 ] || failed=1
done

# The test part has what a user's desktop has beside Zarvolt, where apt installs Recommends:
# one of each Recommends of the Qt libraries the program links, of xdg-utils, and of the
# package itself, as apt reads them today.
out=$(env -u PULSE_SERVER -u SUDO_UID XDG_RUNTIME_DIR="$work/no-runtime" "$setup" test --simulate --admindir "$fresh")
inst=$(sed -n 's/^Inst \([^ ]*\) .*/\1/p' <<<"$out")
what="minbase test, Recommends"
recommends=$(apt-cache show --no-all-versions libqt6core6 libqt6gui6 libqt6widgets6 libqt6dbus6 \
    xdg-utils | sed -n 's/^Recommends: //p' | tr ',' '\n')
package_recommends=$(sed -n 's/^set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "\(.*\)")$/\1/p' \
    "$(dirname "$0")/../../packaging/CMakeLists.txt" | tr ',' '\n')
[ -n "$package_recommends" ] || fail "found no Recommends in packaging/CMakeLists.txt"
while read -r alternatives; do
    [ -n "$alternatives" ] || continue
    found=
    for package in ${alternatives//|/ }; do
        [[ $package == \(* ]] && continue # a version bound
        grep -qx "$package" <<<"$inst" && found=$package
    done
    [ -n "$found" ] || fail "none of \"$alternatives\" would be installed"
done <<<"$recommends
$package_recommends"
[ "$failed" = 1 ] || echo "ok $what: $(grep -c . <<<"$recommends$package_recommends") relations"

# Who asks apt, as root and as a user, with sudo and without: scripts/setup run for real, with
# nothing installed, stand-ins for dpkg-query, apt-get and sudo first on PATH recording what
# reaches them. Nothing else of the system is on PATH, so a real sudo stays out of sight.
tools=$work/tools
mkdir -p "$tools/with-sudo" "$tools/without-sudo"
chmod 755 "$work" "$tools" "$tools"/*
for tool in dirname id env; do
    for dir in "$tools"/*; do ln -s "$(command -v "$tool")" "$dir/$tool"; done
done
for dir in "$tools"/*; do
    printf '#!/bin/bash\nexit 1\n' >"$dir/dpkg-query"
    printf '#!/bin/bash\necho "apt-get as $(id -u): $*" >>%q\n' "$work/calls" >"$dir/apt-get"
    chmod 755 "$dir/dpkg-query" "$dir/apt-get"
done
printf '#!/bin/bash\necho "sudo as $(id -u): $*" >>%q\nexec "$@"\n' "$work/calls" \
    >"$tools/with-sudo/sudo"
chmod 755 "$tools/with-sudo/sudo"
# The user is nobody where this runs as root, else whoever runs it; root is real root, or the
# root of a user namespace of one's own.
if [ "$(id -u)" = 0 ]; then
    as_root=() as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups --) user=65534
else
    as_root=(unshare --map-root-user --) as_user=() user=$(id -u)
fi
install="DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 install -y --no-install-recommends"
update="DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 update"
# As | PATH holds | exit status | what reaches sudo and apt, in order, one call a line (the
# install's packages left out) | what setup says on stderr
runs=(
    "root|with-sudo|0|apt-get as 0: -o DPkg::Lock::Timeout=300 update;apt-get as 0: -o DPkg::Lock::Timeout=300 install -y --no-install-recommends|"
    "root|without-sudo|0|apt-get as 0: -o DPkg::Lock::Timeout=300 update;apt-get as 0: -o DPkg::Lock::Timeout=300 install -y --no-install-recommends|"
    "user|with-sudo|0|sudo as $user: env $update;apt-get as $user: -o DPkg::Lock::Timeout=300 update;sudo as $user: env $install;apt-get as $user: -o DPkg::Lock::Timeout=300 install -y --no-install-recommends|"
    "user|without-sudo|1||setup: not root and no sudo; install as root:"
)
for run in "${runs[@]}"; do
    IFS='|' read -r as dir want_status want_calls want_said <<<"$run"
    what="setup run as $as, $dir"
    before=$failed
    failed=0
    : >"$work/calls"
    chmod 666 "$work/calls"
    [ "$as" = root ] && runner=("${as_root[@]}") || runner=("${as_user[@]}")
    status=0
    "${runner[@]}" env -i PATH="$tools/$dir" XDG_RUNTIME_DIR="$work/no-runtime" \
        "$setup" run >"$work/out" 2>"$work/err" || status=$?
    # The packages of the install, which the table above is about, are left out.
    calls=$(sed 's/ --no-install-recommends .*/ --no-install-recommends/' "$work/calls" | paste -sd ';')
    [ "$status" = "$want_status" ] ||
        fail "exited with $status, not $want_status: $(cat "$work/err")"
    if [ "$calls" != "$want_calls" ]; then
        case $as in
        root) fail "root's apt must be run as it is, without sudo; it was called as: ${calls:-nothing}" ;;
        *) fail "a user's apt must go through sudo, or not be run without it; it was called as: ${calls:-nothing}" ;;
        esac
    fi
    [ -z "$want_said" ] || grep -qF "$want_said" "$work/err" ||
        fail "did not say \"$want_said\": $(cat "$work/err")"
    [ -n "$want_said" ] || [ ! -s "$work/err" ] || fail "said on stderr: $(cat "$work/err")"
    grep -q "^setup: for building: cmake " "$work/out" || fail "named no packages: $(cat "$work/out")"
    [ "$failed" = 1 ] || echo "ok $what: ${calls:-apt not asked}"
    [ "$before" = 0 ] || failed=1
done
exit "$failed"
