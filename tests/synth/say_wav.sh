#!/usr/bin/env bash
# sevra-say --wav: the same text gives the same bytes, the standard input is
# read when no text is given, the header tells the file's true sizes and the
# recorded voice's own rate (mono, so its sounds need no conversion), what
# makes no sound adds nothing, a damaged voice is named, and extreme timer
# settings still finish.
set -euo pipefail
source "$(dirname "$0")/../support/say_script.sh" "$1"
same() { cmp -s "$1" "$2" || fail "$3: $1 and $2 differ"; }

text="دفتر تلفن Email 12 سلام"
"$say" --wav "$home/a.wav" "$text"
"$say" --wav "$home/b.wav" "$text"
same "$home/a.wav" "$home/b.wav" "the same text twice"
printf '%s' "$text" | "$say" --wav "$home/c.wav"
same "$home/a.wav" "$home/c.wav" "the text from the standard input"

size=$(stat -c %s "$home/a.wav")
((size > 44 + 44100)) || fail "no speech in $size bytes"
[[ "$(field "$home/a.wav" 4)" == $((size - 8)) ]] || fail "RIFF size"
[[ "$(field "$home/a.wav" 40)" == $((size - 44)) ]] || fail "data size"
[[ "$(field "$home/a.wav" 24)" == 16000 ]] || fail "rate $(field "$home/a.wav" 24)"
[[ "$(od -An -tu2 -j22 -N2 "$home/a.wav" | tr -d ' ')" == 1 ]] || fail "not mono"

# 40,000 punctuation marks: a long text, which reports its progress, and
# one that sounds no different from its only word.
word="سلام"
"$say" --wav "$home/word.wav" "$word"
# About half a second of speech at the file's rate: a mixer at another rate
# than the header's would stretch it.
(($(field "$home/word.wav" 40) < 32000)) || fail "one word lasts over a second"
python3 -c "import sys; sys.stdout.write('، ' * 40000 + '$word')" |
    "$say" --wav "$home/marks.wav" 2>"$home/progress"
same "$home/word.wav" "$home/marks.wav" "punctuation around a word"
grep -q "100% of the text spoken" "$home/progress" || fail "no progress: $(cat "$home/progress")"
"$say" --wav "$home/controls.wav" "$(printf '%s\001\002\033\177%s' "$word" "$word")"
"$say" --wav "$home/blank.wav" "$word $word"
same "$home/blank.wav" "$home/controls.wav" "control characters between words"

# A voice file cut short is named on the error output.
head -c 1000 "$SEVRA_DATA_DIR/Data.stm" >"$home/cut.stm"
printf '[Speech]\nData=%s\n' "$home/cut.stm" >"$home/Zozevar.ini"
"$say" --wav "$home/cut.wav" "$word" 2>"$home/errors"
grep -q "$home/cut.stm" "$home/errors" || fail "the cut voice is not named: $(cat "$home/errors")"

printf '[Speech]\nTimerJoinSound=0\nJoinSound=-2147483648\nJoinKasreSound=2147483647\n' \
    >"$home/Zozevar.ini"
timeout 120 "$say" --wav "$home/d.wav" "$text" || fail "extreme join settings did not finish"
(($(stat -c %s "$home/d.wav") > 44 + 44100)) || fail "no speech with extreme join settings"
