#!/usr/bin/env python3
"""Builds data/lexicon/verbs.tsv: the hand-written table of irregular verbs
(verbs-irregular.txt: infinitive, its phonemes, past stem, its phonemes,
present stem, its phonemes) followed by the regular "-یدن" verbs of myspell-fa
(an infinitive X+یدن whose past X+ید is listed too), pronounced by eSpeak NG's
Farsi voice (draft, not checked by hand). Not run by the build.

Usage: draft_verbs.py verbs-irregular.txt /usr/share/hunspell/fa_IR.dic > verbs.tsv
"""
import sys

from draft_words import espeak, pronounce


def main():
    print("# infinitive\tphonemes\tpast stem\tphonemes\tpresent stem\tphonemes\treading")
    print("# Rows before the marker line are checked by hand; the rest is an eSpeak NG draft.")
    known = set()
    with open(sys.argv[1], encoding="utf-8") as f:
        for line in f:
            parts = line.split()
            if len(parts) == 6:
                print("\t".join(parts + [parts[1]]))
                known.add(parts[0])
    print("# ---- regular verbs, machine draft ----")
    forms = set()
    with open(sys.argv[2], encoding="utf-8") as f:
        next(f)
        forms = {line.strip().split("/")[0] for line in f}
    lib = espeak()
    for w in sorted(forms):
        if not w.endswith("یدن") or w in known or "\u200c" in w or len(w) < 5:
            continue
        stem = w[:-3]
        if stem + "ید" not in forms or len(w.encode("cp1256", "replace")) > 18:
            continue
        ph = pronounce(lib, w)
        if not ph or not ph.endswith("idan"):
            continue
        print("\t".join([w, ph, stem + "ید", ph[:-2], stem, ph[:-4], ph]))


if __name__ == "__main__":
    main()
