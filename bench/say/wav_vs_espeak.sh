#!/usr/bin/env bash
# sevra-say --wav against espeak-ng -v fa -w on the same long text, in the same
# run: wall time, processor time and peak memory of each, and the ratio of the
# wall times (below 1: sevra-say is the faster). The text is a Farsi paragraph
# with an English sentence, numbers and an address, repeated to each size.
#
#   bench/say/wav_vs_espeak.sh [SEVRA_SAY] [SIZE_KB...]
#
# SEVRA_SAY defaults to the release build's; sizes default to 50 and 1024 KB.
# The WAV files are written to a temporary folder and removed (1 MB of text
# is about 20 hours of speech: some GB of disk while it runs).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
say="${1:-$root/build/release/tools/sevra-say/sevra-say}"
shift || true
sizes=("$@")
((${#sizes[@]})) || sizes=(50 1024)
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export SEVRA_HOME="$work/home" SEVRA_DATA_DIR="${SEVRA_DATA_DIR:-$root/build/release/share/sevra}"
mkdir -p "$SEVRA_HOME"

paragraph='امروز صبح به کتابخانه رفتم و چند کتاب خوب درباره تاریخ ایران پیدا کردم. شماره تلفن دفتر 021 88776655 است و ساعت 9 تا 17 باز است. My email is test@example.com and the meeting is on Monday. دانشگاه تهران در سال 1313 تأسیس شد، و هزاران دانشجو دارد!'

# Runs a command, prints "wall user+sys peakMB" of it.
measure() {
    /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$@" >/dev/null 2>"$work/stderr" ||
        { cat "$work/stderr"; exit 1; }
    awk '{ printf "%.2f %.2f %.1f", $1, $2 + $3, $4 / 1024 }' "$work/time"
}

echo "load: $(uptime)"
printf '%-8s %-10s %9s %9s %9s %10s\n' size program wall_s cpu_s peak_MB wav_MB
for kb in "${sizes[@]}"; do
    text="$work/text.txt"
    : >"$text"
    while (($(stat -c %s "$text") < kb * 1024)); do
        printf '%s\n' "$paragraph" >>"$text"
    done
    read -r ew ec em <<<"$(measure espeak-ng -v fa -w "$work/peer.wav" -f "$text")"
    emb=$(($(stat -c %s "$work/peer.wav") / 1048576))
    rm -f "$work/peer.wav"
    read -r sw sc sm <<<"$(measure "$say" --wav "$work/ours.wav" <"$text")"
    smb=$(($(stat -c %s "$work/ours.wav") / 1048576))
    rm -f "$work/ours.wav"
    printf '%-8s %-10s %9s %9s %9s %10s\n' "${kb}KB" espeak-ng "$ew" "$ec" "$em" "$emb" \
        "${kb}KB" sevra-say "$sw" "$sc" "$sm" "$smb"
    echo "${kb}KB ratio sevra-say/espeak-ng: wall $(awk "BEGIN{printf \"%.2f\", $sw/$ew}"), cpu $(awk "BEGIN{printf \"%.2f\", $sc/$ec}")"
done
echo "load: $(uptime)"
