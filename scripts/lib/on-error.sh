# Sourced by the scripts that stop at the first failure (set -e), so that none stops without
# saying what failed. errtrace carries the trap into functions and subshells, where set -e
# would otherwise end the script silently.
set -o errtrace
trap 'echo "${0##*/}: line $LINENO: \"$BASH_COMMAND\" failed with exit status $?" >&2' ERR
