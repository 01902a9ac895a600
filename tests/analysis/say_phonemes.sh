#!/usr/bin/env bash
# sevra-say --phonemes reads common words from the built lexicons and a word
# that only the user's User.DIC (in the instance folder) knows.
set -euo pipefail
say="$1"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
printf 'سورنا;سورنا;سورِنا;N\n' > "$home/User.DIC"
export SEVRA_HOME="$home" ASAN_OPTIONS=detect_leaks=0
check() {
    local got
    got="$("$say" "${@:2}")"
    [[ "$got" == "$1" ]] || { echo "expected '$1', got '$got' for: ${*:2}"; exit 1; }
}
check "ketAb dAneSgAh miravam xAhar" --phonemes "کتاب، دانشگاه می‌روم خواهر"
check "surenA[User.DIC] daftarhA[Words+Pas1]" --phonemes --verbose "سورنا دفترها"
check "$(printf 'ketAb\nmard')" --phonemes < <(printf 'کتاب\nمرد\n')
