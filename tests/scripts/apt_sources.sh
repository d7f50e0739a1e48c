#!/bin/bash
# The mirrors scripts/build-qt-windows fetches Qt's source from, as found by
# scripts/lib/debian-sources in real apt configurations of either format; and that a script
# stopped by a failure says what failed.
set -euo pipefail
. "$(dirname "$0")/../../scripts/lib/on-error.sh"

scripts=$(cd "$(dirname "$0")/../../scripts" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
key=/usr/share/keyrings/debian-archive-keyring.gpg
deb=http://deb.debian.org/debian
de=http://ftp.de.debian.org/debian
security=http://security.debian.org/debian-security

# Name | /etc/apt/sources.list | a deb822 file in sources.list.d | lists already downloaded,
# as "SITE_DIST ORIGIN" pairs | the deb-src entries expected, or "error: " and what is said.
cases=(
    "debootstrap|deb $deb bookworm main|||deb-src [signed-by=$key] $deb/ bookworm main"
    "installer, with options, deb-src already there and other suites|deb [arch=amd64 signed-by=$key] $de bookworm main contrib non-free-firmware\ndeb-src [signed-by=$key] $de bookworm main\ndeb $security bookworm-security main\ndeb [ arch=amd64 ] $de bookworm-updates main\ndeb $de trixie main\ndeb $de bookworm-backports main|||deb-src [signed-by=$key] $de/ bookworm main\ndeb-src [signed-by=$key] $security/ bookworm-security main\ndeb-src [signed-by=$key] $de/ bookworm-updates main"
    "container image|\
|Types: deb\nURIs: $deb\nSuites: bookworm bookworm-updates\nComponents: main\nSigned-By: $key\n\nTypes: deb\nURIs: $security\nSuites: bookworm-security\nComponents: main\nSigned-By: $key\
||deb-src [signed-by=$key] $deb/ bookworm main\ndeb-src [signed-by=$key] $deb/ bookworm-updates main\ndeb-src [signed-by=$key] $security/ bookworm-security main"
    "both formats, the same mirror twice, a CD|deb cdrom:[Debian GNU/Linux 12.5.0]/ bookworm main\ndeb $deb bookworm main\
|Types: deb deb-src\nURIs: $deb\nSuites: bookworm\nComponents: main contrib\
||deb-src [signed-by=$key] $deb/ bookworm main"
    "another vendor's bookworm main, lists downloaded|deb $de bookworm main\ndeb [signed-by=/usr/share/keyrings/php.gpg] https://packages.sury.org/php bookworm main\
||ftp.de.debian.org_debian_dists_bookworm Debian\npackages.sury.org_php_dists_bookworm deb.sury.org\
|deb-src [signed-by=$key] $de/ bookworm main"
    "oldstable by name, lists downloaded|deb $de oldstable main||ftp.de.debian.org_debian_dists_oldstable Debian|deb-src [signed-by=$key] $de/ oldstable main"
    "no Debian 12|deb $deb trixie main\ndeb $deb bookworm contrib|||error: apt takes no Debian 12 (bookworm) main packages"
    "no sources at all||||error: apt takes no Debian 12 (bookworm) main packages"
    "sources apt cannot read|deb [signed-by=$key] $deb bookworm main\ndeb-src [signed-by=/etc/apt/keyrings/other.gpg] $deb bookworm main|||error: Conflicting values set for option Signed-By"
)
failed=0
fail() {
    echo "FAIL $name: $1"
    failed=1
}
for case in "${cases[@]}"; do
    IFS='|' read -r name list parts lists expected <<<"$case"
    dir=$work/$name
    mkdir -p "$dir/parts" "$dir/lists/partial"
    printf '%b\n' "$list" >"$dir/sources.list"
    [ -z "$parts" ] || printf '%b\n' "$parts" >"$dir/parts/debian.sources"
    # A downloaded suite: its Release file, with the fields apt reads, and an empty index.
    while read -r site origin; do
        [ -n "$site" ] || continue
        printf 'Origin: %s\nCodename: bookworm\n' "$origin" >"$dir/lists/${site}_Release"
        : >"$dir/lists/${site}_main_binary-amd64_Packages"
    done < <(printf '%b\n' "$lists")
    apt=(-o Dir::Etc::sourcelist="$dir/sources.list" -o Dir::Etc::sourceparts="$dir/parts"
        -o Dir::State::Lists="$dir/lists" -o Dir::Cache="$dir/cache")
    status=0
    got=$("$scripts/lib/debian-sources" "${apt[@]}" 2>"$dir/stderr") || status=$?
    if [[ $expected == error:* ]]; then
        if [ "$status" = 0 ]; then
            fail "found mirrors where it should have failed: $got"
        elif ! grep -qF "${expected#error: }" "$dir/stderr"; then
            fail "did not say \"${expected#error: }\"; said: $(cat "$dir/stderr")"
        else
            echo "ok $name: failed, saying: $(tr '\n' ' ' <"$dir/stderr")"
        fi
        continue
    fi
    expected=$(printf '%b' "$expected")
    if [ "$status" != 0 ] || [ "$got" != "$expected" ]; then
        fail "status $status; stderr: $(cat "$dir/stderr")"
        printf '  got:\n%s\n  expected:\n%s\n' "$got" "$expected"
        continue
    fi
    # What was found is itself a list apt reads, and fetches each suite's sources from.
    mkdir -p "$dir/own/parts" "$dir/own/lists/partial"
    echo "$got" >"$dir/own/sources.list"
    uris=$(apt-get -o Dir::Etc::sourcelist="$dir/own/sources.list" -o Dir::Etc::sourceparts="$dir/own/parts" \
        -o Dir::State::Lists="$dir/own/lists" -o Dir::Cache="$dir/own/cache" update --print-uris 2>&1) ||
        { fail "apt cannot use the list found: $uris"; continue; }
    while read -r _ _ uri suite _; do
        grep -qF "'${uri%/}/dists/$suite/main/source/Sources.xz'" <<<"$uris" ||
            fail "apt would not fetch the sources of $uri $suite; it would fetch: $uris"
    done <<<"$got"
    echo "ok $name: $(wc -l <<<"$got") entries"
done

# A script stopped by a failure names itself, the command and its line: in a function, in a
# command substitution, in a pipeline, and in a real script of ours.
cat >"$work/stops" <<EOF
#!/bin/bash
set -euo pipefail
. "$scripts/lib/on-error.sh"
in_function() { false; }
case \$1 in
function) in_function ;;
pipeline) found=\$(sed -n 1p "$work/missing" | head -n 1) ;;
piped) sed -n 1p "$work/missing" | sort ;;
esac
echo "not reached"
EOF
chmod +x "$work/stops"
# What runs | what it must say on stderr
stops=(
    "$work/stops function|stops: line 4: \"false\" failed with exit status 1"
    "$work/stops pipeline|stops: line 7: \"found=\$(sed -n 1p \"$work/missing\" | head -n 1)\" failed with exit status 2"
    "$work/stops piped|stops: line 8: \"sort\" failed with exit status 2 (the pipeline's exit statuses: 2 0)"
    "env WINEPREFIX=/proc/zarvolt $scripts/demo-files|demo-files: line "
)
for case in "${stops[@]}"; do
    command=${case%%|*}
    expected=${case#*|}
    status=0
    out=$($command 2>&1) || status=$?
    if [ "$status" = 0 ] || [[ $out != *"$expected"* ]] || [[ $out == *"not reached"* ]]; then
        fail "'$command' (status $status) said: $out"
    else
        echo "ok: '$command' said: $(grep -F "$expected" <<<"$out")"
    fi
done
exit "$failed"
