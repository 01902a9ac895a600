#!/usr/bin/env python3
"""Builds data/lexicon/verbs.tsv: the hand-written table of irregular verbs
(verbs-irregular.txt: infinitive, its phonemes, past stem, its phonemes,
present stem, its phonemes), then the regular "-یدن" and "-اندن" verbs of
myspell-fa (an infinitive whose past is listed too), pronounced by eSpeak NG's
Farsi voice (draft, not checked by hand), then every verb of these with a
preverb (بر، در، باز، فرا، وا، فرو، ور) whose infinitive myspell-fa lists: the
preverb's pronunciation is written here, the stems' come from the rows above.
Not run by the build.

Usage: draft_verbs.py verbs-irregular.txt /usr/share/hunspell/fa_IR.dic > verbs.tsv
"""
import sys

from draft_words import espeak, pronounce


PREVERBS = [("بر", "bar"), ("در", "dar"), ("باز", "bAz"), ("فرا", "farA"), ("وا", "vA"),
            ("فرو", "foru"), ("ور", "var")]
ZWNJ = "\u200c"


def main():
    print("# infinitive\tphonemes\tpast stem\tphonemes\tpresent stem\tphonemes\treading"
          "\tpreverb\tphonemes")
    print("# Rows before the first marker line are checked by hand; the rest is a draft.")
    rows, known = [], set()
    with open(sys.argv[1], encoding="utf-8") as f:
        for line in f:
            parts = line.split()
            if len(parts) == 6:
                rows.append(parts + [parts[1], "", ""])
                known.add(parts[0])
    for row in rows:
        print("\t".join(row))
    with open(sys.argv[2], encoding="utf-8") as f:
        next(f)
        forms = {line.strip().split("/")[0] for line in f}
    lib = espeak()
    print("# ---- regular verbs, machine draft ----")
    regular = []
    for w in sorted(forms):
        if w in known or ZWNJ in w or len(w) < 5 or len(w.encode("cp1256", "replace")) > 18:
            continue
        for ending, past_sound, present_cut in (("یدن", "idan", 4), ("اندن", "Andan", 3)):
            stem = w[:-len(ending)]
            past = w[:-1]
            if not w.endswith(ending) or past not in forms:
                continue
            ph = pronounce(lib, w)
            if not ph or not ph.endswith(past_sound):
                continue
            present = stem + ("" if ending == "یدن" else "ان")
            regular.append([w, ph, past, ph[:-2], present, ph[:-present_cut], ph, "", ""])
            known.add(w)
    for row in regular:
        print("\t".join(row))
    print("# ---- verbs with a preverb, machine draft ----")
    for row in rows + regular:
        for preverb, sound in PREVERBS:
            for joiner in ("", ZWNJ):
                full = preverb + joiner + row[0]
                if full in forms and len((full).encode("cp1256", "replace")) <= 18:
                    # The glottal onset of آ is not said after a preverb: برآمدن barAmadan.
                    reading = sound + (row[1][1:] if row[1].startswith("wA") else row[1])
                    print("\t".join(row[:6] + [reading, preverb + joiner, sound]))
                    break


if __name__ == "__main__":
    main()
