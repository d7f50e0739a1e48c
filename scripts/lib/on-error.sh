# shellcheck shell=bash
# Sourced by the scripts that stop at the first failure (set -e), so that none stops without
# saying what failed. errtrace carries the trap into functions and subshells, where set -e
# would otherwise end the script silently.
set -o errtrace
on_error() {
    local status=$1 line=$2 command=$3 in_pipeline=
    shift 3
    # Bash names a pipeline by its last command, which may not be the one that failed.
    [ $# -le 1 ] || in_pipeline=" (the pipeline's exit statuses: $*)"
    echo "${0##*/}: line $line: \"$command\" failed with exit status $status$in_pipeline" >&2
}
trap 'on_error "$?" "$LINENO" "$BASH_COMMAND" "${PIPESTATUS[@]}"' ERR
