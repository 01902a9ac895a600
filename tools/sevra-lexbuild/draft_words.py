#!/usr/bin/env python3
"""First draft of the word lexicon source (data/lexicon/words.tsv).

Reads the word forms of the Debian package myspell-fa, keeps the stems (a
form that is another listed form plus a plural, comparative, possessive or
indefinite ending is left to the affix lexicons; verb forms are left to the
verb table), derives the word class from the forms the list itself holds
(+ها/ان/ات: noun N1; +تر/ترین: adjective S1), and asks eSpeak NG's Farsi voice
for a pronunciation (espeak_TextToPhonemes), mapped onto the engine's phoneme
letters. The result is a draft: rows are then corrected by hand in the TSV,
which is the reviewed source; this script is not run by the build.

Usage: draft_words.py /usr/share/hunspell/fa_IR.dic > words-draft.tsv
"""
import ctypes
import re
import sys

ZWNJ = "\u200c"
PLURAL = ["ها", ZWNJ + "ها", "ان", "ات"]
COMPARATIVE = ["تر", ZWNJ + "تر", "ترین", ZWNJ + "ترین"]
ENDINGS = sorted(set(
    PLURAL + COMPARATIVE +
    [z + e for z in ("", ZWNJ) for e in ("های", "هایی", "هایم", "هایت", "هایش", "هایمان",
                                         "هایتان", "هایشان", "هامان", "هاتان", "هاشان",
                                         "یی", "ای")]), key=len, reverse=True)
# Last parts that make a form with a zero-width non-joiner a verb phrase.
AUXILIARIES = {"است", "بود", "بودم", "بودی", "بودیم", "بودید", "بودند", "باشد", "باشم", "باشی",
               "باشیم", "باشید", "باشند", "شد", "شده", "شدند", "ام", "ای", "ایم", "اید", "اند",
               "بوده", "باشد", "شود", "شوند"}
VERB_PREFIXES = ("می" + ZWNJ, "نمی" + ZWNJ, "می ", "نمی ")

# eSpeak NG's Farsi phoneme mnemonics -> our letters (longest first).
ESPEAK_TO_OURS = [("tS", "C"), ("dZ", "j"), ("q1", "q"), ("a:", "a"), ("e:", "e"),
                  ("i:", "i"), ("u:", "u"), ("o:", "o"), ("A:", "A"), ("?", "w"),
                  ("R", "r"), ("j", "y"), ("G", "q"), ("N", "n"), ("aI", "ay"),
                  ("eI", "ey"), ("oU", "ow"), ("@", "e")]
TOKEN = re.compile("|".join(re.escape(t) for t, _ in ESPEAK_TO_OURS))
OUR_LETTERS = set("AaeiouwbptsjChxdzrZSqfkglmnvy")


def espeak():
    lib = ctypes.CDLL("libespeak-ng.so.1")
    if lib.espeak_Initialize(2, 0, None, 0) <= 0 or lib.espeak_SetVoiceByName(b"fa") != 0:
        sys.exit("eSpeak NG with its Farsi voice is needed")
    lib.espeak_TextToPhonemes.restype = ctypes.c_char_p
    return lib


def pronounce(lib, word):
    text = ctypes.c_char_p(word.replace(ZWNJ, "").encode())
    raw = lib.espeak_TextToPhonemes(ctypes.pointer(text), 1, 0).decode()
    raw = re.sub(r"[',_%=\s-]", "", raw)
    mapping = dict(ESPEAK_TO_OURS)
    raw = TOKEN.sub(lambda m: mapping.get(m.group(0), m.group(0)), raw)
    if not raw or not set(raw) <= OUR_LETTERS:
        return None
    # eSpeak leaves two vowels side by side where Farsi says a glide: سیاه siyAh,
    # سؤال sowAl, دعا dowA.
    raw = re.sub(r"i(?=[Aaeiou])", "iy", raw)
    raw = re.sub(r"o(?=[Aaeiu])", "ow", raw)
    raw = re.sub(r"u(?=[Aaeio])", "uv", raw)
    return ("w" + raw) if raw[0] in "Aaeiou" else raw


# ----- vocalised form: the written form with the short vowels the draft reads -----
CONSONANTS = {"ب": "b", "پ": "p", "ت": "t", "ط": "t", "ث": "s", "س": "s", "ص": "s", "ج": "j",
              "چ": "C", "ح": "h", "ه": "h", "خ": "x", "د": "d", "ذ": "z", "ز": "z", "ض": "z",
              "ظ": "z", "ر": "r", "ژ": "Z", "ش": "S", "غ": "q", "ق": "q", "ف": "f", "ک": "k",
              "گ": "g", "ل": "l", "م": "m", "ن": "n", "ع": "w", "ء": "w", "ئ": "w", "أ": "w",
              "ؤ": "w"}
MARKS = {"a": "\u064e", "e": "\u0650", "o": "\u064f"}


def vocalize(word, ph):
    """The word with fatha/kasra/damma where the phonemes have a short vowel that
    no letter writes; None when letters and phonemes do not line up."""
    out, j = [], 0
    letters = [c for c in word if c != ZWNJ]
    for i, c in enumerate(letters):
        last = i == len(letters) - 1
        if c in ("ه",) and last and ph[j:] == "e":
            out.append(c); j += 1; continue
        if c in CONSONANTS:
            if ph[j:j + 1] != CONSONANTS[c]:
                return None
            out.append(c); j += 1
            if ph[j:j + 1] == CONSONANTS[c] and (last or letters[i + 1] != c):
                out.append("\u0651"); j += 1
        elif c == "ا":
            if i == 0 and ph[j:j + 1] == "w" and ph[j + 1:j + 2] in MARKS:
                out.append(c + MARKS[ph[j + 1]]); j += 2; continue
            if i == 0 and ph[j:j + 2] == "wA":
                j += 1
            if ph[j:j + 1] != "A":
                return None
            out.append(c); j += 1
        elif c == "آ":
            if ph[j:j + 2] == "wA":
                j += 2
            elif ph[j:j + 1] == "A":
                j += 1
            else:
                return None
            out.append(c)
        elif c in "وی":
            cons, vowel = ("v", "uo") if c == "و" else ("y", "i")
            if ph[j:j + 1] in vowel:
                out.append(c); j += 1; continue
            if ph[j:j + 1] != cons:
                return None
            out.append(c); j += 1
        else:
            return None
        if ph[j:j + 1] in MARKS and not (i + 1 < len(letters) and letters[i + 1] == "ه"
                                         and i + 2 == len(letters) and ph[j:] == "e"):
            out.append(MARKS[ph[j]]); j += 1
    return "".join(out) if j == len(ph) else None


# Personal and possessive endings, and the derivational endings after which a
# further ending makes an inflected form, not a stem: "سپیدترین" + "ش",
# "سوختن" + "م", "گرویدنی" + "ترین".
PERSONAL = ("م", "ت", "ش", "ی", "یم", "ید", "ند", "ام", "ات", "اش", "ای", "ترین", "تر")
DERIVED = ("تر", "ترین", "ن", "نی", "ها", "ان", "ی")
# The future auxiliary: "خواهیم‌سخن‌گفت" is a verb phrase.
FUTURE = {"خواهم", "خواهی", "خواهد", "خواهیم", "خواهید", "خواهند"}
# Endings left off any listed form; "ت", "ش" and "ی" are not among them, as
# too many real words end so (قدرت، آرامش، آبی).
POSSESSIVE = ("م", "ام", "ات", "اش", "ای", "مان", "تان", "شان")


def is_inflected(w, forms):
    """A verb form with می/نمی written without the non-joiner (its negative is
    listed too), or an ending on a form that is itself derived."""
    if ZWNJ in w and w.split(ZWNJ)[0] in FUTURE:
        return True
    if w.startswith("می") and "ن" + w in forms:
        return True
    if w.startswith("نمی") and w[1:] in forms:
        return True
    # A possessive or personal form takes no further ending; a word that does
    # (قدمها، سازمانها، بلندتر) is a stem even when it looks like one.
    takes_endings = any(w + e in forms for e in ("ها", ZWNJ + "ها", "تر", ZWNJ + "تر", "ی"))
    for ending in POSSESSIVE:
        base = w[:-len(ending)].rstrip(ZWNJ)
        if w.endswith(ending) and len(base) > 1 and base in forms and not takes_endings:
            return True
    for ending in PERSONAL:
        base = w[:-len(ending)].rstrip(ZWNJ)
        if w.endswith(ending) and len(base) > 2 and base in forms and base.endswith(DERIVED):
            return True
    return False


def main():
    forms = set()
    with open(sys.argv[1], encoding="utf-8") as f:
        next(f)
        for line in f:
            w = line.strip().split("/")[0]
            if w:
                forms.add(w)
    stems = []
    for w in sorted(forms):
        if is_inflected(w, forms):
            continue
        if ZWNJ in w and w.rsplit(ZWNJ, 1)[1] in AUXILIARIES:
            continue
        if w.startswith(VERB_PREFIXES) or len(w.encode("cp1256", "replace")) > 22:
            continue
        if any(w.endswith(e) and len(w) > len(e) + 1 and w[:-len(e)] in forms for e in ENDINGS) \
                and not any(w + e in forms for e in ("ها", ZWNJ + "ها", "تر", ZWNJ + "تر")):
            continue  # a plural or comparative, unless it takes a plural or comparative itself
        stems.append(w)
    lib = espeak()
    print("# word\tvocalised\ttags\tphonemes\tpreferred\tsecondary")
    for w in stems:
        ph = pronounce(lib, w)
        if ph is None or len(ph) > 22:
            continue
        if w.endswith("هش") and ph.endswith("eaS") and w[:-1] in forms:
            continue  # "خوشهش": a possessive written without its alef
        tags = []
        if any(w + e in forms for e in PLURAL):
            tags.append("N1")
        if any(w + e in forms for e in COMPARATIVE):
            tags.append("S1")
        voc = (ZWNJ not in w and vocalize(w, ph)) or w
        if len(voc.encode("cp1256", "replace")) > 35:
            voc = w
        print(f"{w}\t{voc}\t{','.join(tags) or 'N1'}\t{ph}\t0\t0")


if __name__ == "__main__":
    main()
