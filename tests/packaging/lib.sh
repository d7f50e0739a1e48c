# Shared by the packaging checks.

# Whether the program with pid $1 shows its title window within ten seconds. A window that goes
# away in the middle of a search makes xdotool fail, so it searches again.
title_window_shown() {
    for _ in $(seq 100); do
        xdotool search --onlyvisible --pid "$1" --name '^Zarvolt$' >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}
