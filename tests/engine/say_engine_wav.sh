#!/usr/bin/env bash
# sevra-say --engine --wav: a lone letter said by name through the Latin voice
# is written whole (speech, then the quiet after it), and the file is written
# at the voice's own rate.
set -euo pipefail
source "$(dirname "$0")/../support/say_script.sh" "$1"

# The loudest sample of the whole file, and of its last 20 ms.
levels() {
    python3 - "$1" <<'PY'
import array, sys
with open(sys.argv[1], "rb") as f:
    rate = int.from_bytes(f.read(28)[24:28], "little")
    f.seek(44)
    samples = array.array("h", f.read())
tail = samples[-rate // 50:]
print(max(map(abs, samples), default=0), max(map(abs, tail), default=0))
PY
}

printf '[Speech]\nSpeakCharWithVoice=1\n' >"$home/Zozevar.ini"
for letter in x Q; do
    "$say" --engine --wav "$home/$letter.wav" "$letter"
    read -r loudest last <<<"$(levels "$home/$letter.wav")"
    ((loudest > 1000)) || fail "$letter: no speech (loudest sample $loudest)"
    ((last < 100)) || fail "$letter: cut while sounding (last 20 ms reach $last)"
done
[[ "$(field "$home/x.wav" 24)" == 16000 ]] || fail "rate $(field "$home/x.wav" 24)"

rm "$home/Zozevar.ini"
"$say" --engine --voice 3 --wav "$home/phonetic.wav" "سلام"
[[ "$(field "$home/phonetic.wav" 24)" == 22050 ]] || fail "phonetic rate $(field "$home/phonetic.wav" 24)"
read -r loudest last <<<"$(levels "$home/phonetic.wav")"
((loudest > 1000)) || fail "the phonetic voice wrote no speech"
