# Shared start of the sevra-say script tests, sourced with the program's path
# as $1: a home folder of the test's own (removed at exit) and small helpers.
say="$1"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export SEVRA_HOME="$home" ASAN_OPTIONS=detect_leaks=0
fail() { echo "$*"; exit 1; }
# The unsigned 32-bit field of file $1 at byte offset $2.
field() { od -An -tu4 -j"$2" -N4 "$1" | tr -d ' '; }
