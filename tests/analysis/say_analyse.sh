#!/usr/bin/env bash
# sevra-say --phonemes says sentences as the analysis reads them (the seeded
# settings switch the ezafe on), and --analyse prints one checked line a word.
set -euo pipefail
say="$1"
settings="$2"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
cp "$settings" "$home/Zozevar.ini"
export SEVRA_HOME="$home" ASAN_OPTIONS=detect_leaks=0
check() {
    local got
    got="$("$say" "${@:2}")"
    [[ "$got" == "$1" ]] || { echo "expected '$1', got '$got' for: ${*:2}"; exit 1; }
}
check "ketAbe xub" --phonemes "کتاب خوب"
check "$(printf 'ketAbe xub\nmiravam')" --phonemes < <(printf 'کتاب خوب\nمی‌روم\n')
check "$(printf 'كتاب | كِتابِ | N1, | ketAbe | ezafe 1 | كتاب(word) | break 1 | intonation 0\nخوب | خوب | N1,S1, | xub | ezafe 0 | خوب(word) | break 3 | intonation 0')" \
    --analyse "کتاب خوب"
check "wenSAwallAh" --phonemes "ان شاء الله"
