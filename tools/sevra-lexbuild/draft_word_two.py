#!/usr/bin/env python3
"""Draft rows of data/lexicon/word-two.tsv: the compounds myspell-fa lists
with a zero-width non-joiner between two words of the word list (کتاب‌خانه),
both parts nouns or adjectives, read as the two words one after the other (eSpeak NG's Farsi voice for each
part). Printed after the hand-checked rows; not run by the build.

Usage: draft_word_two.py /usr/share/hunspell/fa_IR.dic ../../data/lexicon/words.tsv
"""
import sys

from draft_words import AUXILIARIES, FUTURE, ZWNJ, espeak, pronounce


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        next(f)
        forms = {line.strip().split("/")[0] for line in f}
    with open(sys.argv[2], encoding="utf-8") as f:
        words = {line.split("\t")[0] for line in f if not line.startswith("#")}
    lib = espeak()
    print("# ---- machine draft: compounds myspell-fa writes with a non-joiner ----")
    for w in sorted(forms):
        parts = w.split(ZWNJ)
        if len(parts) != 2 or parts[1] in AUXILIARIES or parts[0] in FUTURE:
            continue
        first, second = parts
        if second in ("تر", "ترین"):
            continue
        if len(first) < 2 or len(second) < 2 or first not in words or second not in words:
            continue
        if first in ("می", "نمی") or len(w.encode("cp1256", "replace")) > 40:
            continue
        # Both parts nouns or adjectives (a listed plural or comparative): a
        # conjugated light verb (گزارش‌داد) is a compound verb, not an expression.
        if not all(any(p + e in forms for e in ("ها", ZWNJ + "ها", "تر", ZWNJ + "تر"))
                   for p in parts):
            continue
        ph1, ph2 = pronounce(lib, first), pronounce(lib, second)
        if not ph1 or not ph2:
            continue
        # A second part that starts with a glottal stop joins on without it (کار‌آموز kArAmuz).
        joined = ph1 + (ph2[1:] if ph2.startswith("w") and ph2[1:2] in "Aaeiou" else ph2)
        print(f"{first}\t{second}\t{first}{second}\t{joined}\tN1")


if __name__ == "__main__":
    main()
