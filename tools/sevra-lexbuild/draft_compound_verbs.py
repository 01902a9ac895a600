#!/usr/bin/env python3
"""Draft of data/lexicon/compound-verbs.tsv: the noun + light verb pairs that
myspell-fa lists as joined forms (noun, zero-width non-joiner, a form of the
light verb), the noun pronounced by eSpeak NG's Farsi voice. Not checked by
hand; not run by the build.

Usage: draft_compound_verbs.py /usr/share/hunspell/fa_IR.dic > compound-verbs.tsv
"""
import sys

from draft_words import espeak, pronounce

ZWNJ = "\u200c"
# Past and present stems of the light verbs, with the infinitive and its reading.
LIGHT = [("کرد", "کن", "کردن", "kardan"), ("شد", "شو", "شدن", "Sodan"),
         ("زد", "زن", "زدن", "zadan"), ("داد", "ده", "دادن", "dAdan"),
         ("گرفت", "گیر", "گرفتن", "gereftan"), ("داشت", "دار", "داشتن", "dAStan"),
         ("آمد", "آ", "آمدن", "wAmadan"), ("خورد", "خور", "خوردن", "xordan"),
         ("ساخت", "ساز", "ساختن", "sAxtan"), ("نمود", "نما", "نمودن", "nemudan"),
         ("کشید", "کش", "کشیدن", "keSidan"), ("گشت", "گرد", "گشتن", "gaStan"),
         ("یافت", "یاب", "یافتن", "yAftan"), ("آورد", "آور", "آوردن", "wAvardan"),
         ("افتاد", "افت", "افتادن", "woftAdan"), ("رفت", "رو", "رفتن", "raftan"),
         ("بست", "بند", "بستن", "bastan"), ("انداخت", "انداز", "انداختن", "wandAxtan"),
         ("گذاشت", "گذار", "گذاشتن", "gozAStan"), ("دید", "بین", "دیدن", "didan")]


def light_verb(part):
    for past, present, infinitive, reading in LIGHT:
        if part.startswith(past) or (len(present) > 1 and part.startswith(present)):
            return infinitive, reading
    return None


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        next(f)
        forms = {line.strip().split("/")[0] for line in f}
    pairs = set()
    for w in forms:
        parts = w.split(ZWNJ)
        if len(parts) < 2 or parts[0] in ("می", "نمی"):
            continue
        found = light_verb(parts[1])
        if found and len(parts[0]) > 1 and len(parts[0].encode("cp1256", "replace")) <= 20:
            pairs.add((parts[0],) + found)
    lib = espeak()
    print("# noun\tits phonemes in the compound\tinfinitive\treading of the infinitive")
    print("# Machine draft: pairs myspell-fa lists joined; nouns pronounced by eSpeak NG.")
    for noun, infinitive, reading in sorted(pairs):
        ph = pronounce(lib, noun)
        if ph and len(ph) <= 20:
            print(f"{noun}\t{ph}\t{infinitive}\t{reading}")


if __name__ == "__main__":
    main()
