/*
 * Turns cp1256 Persian spelling into a Latin phoneme string, and reshapes phoneme strings with an
 * onset, glides and cluster-breaking vowels. LettersToPhonemes chains three steps on unmarked
 * words: MarkVowelLetters writes sukun and vowel marks around each waw and yeh, ClusterVowels puts
 * the caller's default vowel into runs of consonants, and MapLetters maps each letter or mark to a
 * phoneme. VocalizedToPhonemes instead reads text that already carries marks, after NormaliseText
 * has folded letter variants and spacing. PrepareForSyllables works on the resulting phoneme
 * string. Every step walks bytes, with a zero byte standing for before the start or past the end.
 */
#include "LetterRules.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

// cp1256 letters and marks the rules look at.
constexpr char AlefMadda = '\xC2', Alef = '\xC7', Ain = '\xDA', Waw = '\xE6';
constexpr char AlefMaksura = '\xEC', Yeh = '\xED';
constexpr char Fathatan = '\xF0', Dammatan = '\xF1', Fatha = '\xF3', Damma = '\xF5', Kasra = '\xF6',
               Sukun = '\xFA';
constexpr char Tatweel = '\xDC', ZeroWidthNonJoiner = '\x9D', RightToLeftMark = '\xFE';
constexpr char FarsiKaf = '\x98', ArabicKaf = '\xDF', HehDoachashmee = '\xAA', Heh = '\xE5';
constexpr char ArabicComma = '\xA1', ArabicSemicolon = '\xBA', LeftDoubleQuote = '\x93';
constexpr char None = '\0'; // before the start or past the end of the text

// The consonant letters and the phoneme of each; every other byte maps to nothing.
constexpr std::array<char, 256> ConsonantTable = [] {
    std::array<char, 256> table{};
    const auto set = [&](char letter, char phoneme) {
        table[static_cast<unsigned char>(letter)] = phoneme;
    };
    set('\xC8', 'b'); // ب
    set('\x81', 'p'); // پ
    set('\xCA', 't'); // ت
    set('\xD8', 't'); // ط
    set('\xCB', 's'); // ث
    set('\xD3', 's'); // س
    set('\xD5', 's'); // ص
    set('\xCC', 'j'); // ج
    set('\x8D', 'C'); // چ
    set('\xCD', 'h'); // ح
    set('\xE5', 'h'); // ه
    set('\xCE', 'x'); // خ
    set('\xCF', 'd'); // د
    set('\xD0', 'z'); // ذ
    set('\xD2', 'z'); // ز
    set('\xD6', 'z'); // ض
    set('\xD9', 'z'); // ظ
    set('\xD1', 'r'); // ر
    set('\x8E', 'Z'); // ژ
    set('\xD4', 'S'); // ش
    set('\xDB', 'q'); // غ
    set('\xDE', 'q'); // ق
    set('\xDD', 'f'); // ف
    set('\xDF', 'k'); // ك
    set('\x98', 'k'); // ک
    set('\x90', 'g'); // گ
    set('\xE1', 'l'); // ل
    set('\xE3', 'm'); // م
    set('\xE4', 'n'); // ن
    set('\xDA', 'w'); // ع
    set(' ', ' ');
    return table;
}();

char Consonant(char c) {
    return ConsonantTable[static_cast<unsigned char>(c)];
}

// The vowel of a short-vowel mark (fatha, damma, kasra), or 0.
char ShortVowel(char c) {
    return c == Fatha ? 'a' : c == Damma ? 'o' : c == Kasra ? 'e' : 0;
}

bool IsYeh(char c) {
    return c == Yeh || c == AlefMaksura;
}

bool IsShortVowelMark(char c) {
    return c == Fatha || c == Damma || c == Kasra;
}

// V: the letters after which "و" and "ي" are not read after a consonant.
bool InV(char c) {
    return c == None || c == AlefMadda || c == Alef || c == Waw || c == Yeh || c == Dammatan ||
           IsShortVowelMark(c);
}

// None past the end lets every look-ahead skip a bounds check.
char At(std::string_view text, std::size_t i) {
    return i < text.size() ? text[i] : None;
}

// The rows of the marking table for one "و" or "ي"/"ى" (x) at position i;
// returns how many letters were consumed.
std::size_t MarkOne(std::string_view text, std::size_t i, AnsiString& out) {
    const bool isWaw = text[i] == Waw;
    const char x = isWaw ? Waw : Yeh;     // the letter as written out
    const char other = isWaw ? Yeh : Waw; // the other letter of the pair
    const char prev = i >= 1 ? text[i - 1] : None;
    const bool hasPrev2 = i >= 2;
    const char next = At(text, i + 1);
    const char next2 = At(text, i + 2);
    const auto isOther = [&](char c) { return isWaw ? IsYeh(c) : c == Waw; };
    const auto isSame = [&](char c) { return isWaw ? c == Waw : IsYeh(c); };
    const auto append = [&](std::initializer_list<char> letters) { out.append(letters); };
    // A following "و" or "ي" after an alef is closed by a sukun.
    const auto closingLetter = [&] {
        if (next2 == Waw)
            append({Waw, Sukun});
        else if (IsYeh(next2))
            append({Yeh, Sukun});
        return next2 == Waw || IsYeh(next2) ? 3U : 2U;
    };

    // After alef madda or a short-vowel mark the letter closes the syllable with a sukun.
    if (prev == AlefMadda || IsShortVowelMark(prev)) {
        append({x, Sukun});
        return 1;
    }
    // The sukun is added only when that alef is not the first letter.
    if (prev == Alef) {
        hasPrev2 ? append({x, Sukun}) : append({x});
        return 1;
    }
    // After a sukun, waw, yeh or dammatan it is copied unmarked.
    if (prev == Sukun || (prev != None && InV(prev))) {
        out.push_back(text[i]);
        return 1;
    }
    if (prev == None) { // word start
        // Before an alef: sukun and the alef are written, and closingLetter also consumes a waw or
        // yeh after the alef, returning 3, else 2.
        if (next == AlefMadda || next == Alef) {
            append({x, Sukun, Alef});
            return closingLetter();
        }
        // Not followed by the other letter of the pair: opened with fatha, one letter consumed.
        if (!isOther(next)) {
            append({x, Fatha});
            return 1;
        }
        if (isWaw) {
            if (next2 == Alef)
                append({Waw, Sukun, Yeh, Yeh, Sukun, Alef});
            else if (next2 == Waw)
                append({Waw, Sukun, Yeh, Waw, Sukun});
            else
                append({Waw, Sukun, Yeh});
        } else {
            if (next2 == Alef)
                append({Yeh, Fatha, Waw, Sukun, Alef});
            else if (IsYeh(next2))
                append({Yeh, Sukun, Waw, Yeh, Sukun});
            else
                append({Yeh, Sukun, Waw});
        }
        // A third letter that is an alef or repeats the first is written above and consumed too.
        return next2 == Alef || isSame(next2) ? 3 : 2;
    }
    // After a consonant.
    if (next == AlefMadda) {
        append({x, AlefMadda});
        if (next2 == Waw || IsYeh(next2)) {
            append({next2 == Waw ? Waw : Yeh, Sukun});
            return 3;
        }
        return 2;
    }
    if (next == Alef) {
        isWaw ? append({Fatha, Waw, Sukun, Alef}) : append({Yeh, Yeh, Sukun, Alef});
        return closingLetter();
    }
    // Copied plain unless the other letter of the pair follows.
    if (!isOther(next)) {
        out.push_back(text[i]);
        return 1;
    }
    if (next2 == AlefMadda || next2 == Alef || isSame(next2)) {
        // The third letter is written as x when it repeats the first, so an alef maksura comes out
        // as yeh.
        append({x, other, Sukun, isSame(next2) ? x : next2});
        return 3;
    }
    isWaw ? append({Waw, Yeh, Sukun}) : append({Yeh, Yeh, Sukun, Waw});
    return 2;
}

// C1, C2, C3 of the cluster rule.
bool InC1(char c) {
    return c == None || c == AlefMadda || c == Alef || c == Waw || c == Yeh || c == Dammatan ||
           IsShortVowelMark(c);
}
bool InC2(char c) {
    return InC1(c) || c == Sukun;
}
bool InC3(char c) {
    return InC2(c) || c == ZeroWidthNonJoiner;
}

// "و"/"ي" read as consonants before these.
bool OpensConsonant(char next) {
    return next == AlefMadda || next == Alef || IsShortVowelMark(next) || next == Sukun;
}

// What may follow "ا" "و" or "ا" "ي" for the alef to be read as the vowel A.
bool LetsAlefBeVowel(char c, bool wawAllowed) {
    return c == None || c == AlefMadda || c == Alef || IsYeh(c) || IsShortVowelMark(c) ||
           c == Sukun || (wawAllowed && c == Waw);
}

// The search resumes past the inserted text, so a replacement is never rescanned.
void ReplaceEvery(AnsiString& text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != AnsiString::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

void Trim(AnsiString& text) {
    // Compared as unsigned, so only control bytes and space are blank and no letter above 0x7F is.
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    std::size_t begin = 0;
    while (begin < text.size() && blank(text[begin]))
        ++begin;
    std::size_t end = text.size();
    while (end > begin && blank(text[end - 1]))
        --end;
    text = text.substr(begin, end - begin);
}

} // namespace

bool IsPhonemeVowel(char c) {
    switch (c) {
    case 'A':
    case 'E':
    case 'a':
    case 'e':
    case 'i':
    case 'o':
    case 'u':
        return true;
    default:
        return false;
    }
}

AnsiString MarkVowelLetters(std::string_view word) {
    AnsiString out;
    out.reserve(word.size() * 2);
    // MarkOne reports how many letters it wrote out, so the loop skips past all of them.
    for (std::size_t i = 0; i < word.size();) {
        if (word[i] == Waw || IsYeh(word[i]))
            i += MarkOne(word, i, out);
        else
            out.push_back(word[i++]);
    }
    return out;
}

AnsiString ClusterVowels(std::string_view text, std::string_view erabNotFound) {
    if (erabNotFound.empty())
        return AnsiString(text);
    AnsiString in(text);
    const char second = At(in, 1);
    // An initial alef before a consonant gets the vowel right after it.
    if (At(in, 0) == Alef && !IsYeh(second) && !IsShortVowelMark(second))
        in.insert(1, erabNotFound);
    AnsiString out;
    for (std::size_t i = 0; i < in.size();) {
        const char c0 = in[i], c1 = At(in, i + 1), c2 = At(in, i + 2);
        // At the start two consonants take the vowel between them; elsewhere a letter is copied
        // alone when it, the next or the one after is vowel-like by C1, C2, C3, otherwise three
        // consonants are copied with the vowel after the second.
        if (i == 0 && !InC1(c0) && !InC1(c1)) {
            out.push_back(c0);
            out.append(erabNotFound);
            out.push_back(c1);
            i += 2;
        } else if (InC1(c0) || InC2(c1) || InC3(c2)) {
            out.push_back(c0);
            i += 1;
        } else {
            out.push_back(c0);
            out.push_back(c1);
            out.append(erabNotFound);
            out.push_back(c2);
            i += 3;
        }
    }
    return out;
}

AnsiString MapLetters(std::string_view written) {
    AnsiString text;
    text.reserve(written.size() + 4);
    for (std::size_t i = 0; i < written.size(); ++i) {
        const char c = written[i];
        const char next = At(written, i + 1);
        // Alef madda becomes ain plus alef, and alef before a mark ain plus the mark, so the
        // table's w for ain gives the onset: alef madda then b reads wAb.
        if (c == AlefMadda) {
            text.append({Ain, Alef});
        } else if (c == Alef && IsShortVowelMark(next)) {
            text.append({Ain, next});
            ++i;
        } else {
            text.push_back(c);
        }
    }
    AnsiString phonemes;
    phonemes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i], n = At(text, i + 1), n2 = At(text, i + 2);
        switch (c) {
        case Alef:
            // Alef before waw or yeh is the vowel A only when nothing or a vowel-like letter or
            // mark follows the pair (waw also allowed after yeh); otherwise it reads w.
            if (n == Waw)
                phonemes.push_back(LetsAlefBeVowel(n2, false) ? 'A' : 'w');
            else if (IsYeh(n))
                phonemes.push_back(LetsAlefBeVowel(n2, true) ? 'A' : 'w');
            else
                phonemes.push_back(IsShortVowelMark(n) ? 'w' : 'A');
            break;
        case Waw:
            // Waw and yeh are the consonants v and y at the text's start or before an alef, mark
            // or sukun, else the vowels u and i.
            phonemes.push_back(i == 0 || OpensConsonant(n) ? 'v' : 'u');
            break;
        case Yeh:
        case AlefMaksura:
            phonemes.push_back(i == 0 || OpensConsonant(n) ? 'y' : 'i');
            break;
        case Fathatan:
            phonemes.push_back('A');
            break;
        case Dammatan:
            if (n != Waw)
                phonemes.push_back('o');
            break;
        default:
            // Marks map to their vowel, other bytes through the table; a zero result is dropped.
            if (const char p = ShortVowel(c) ? ShortVowel(c) : Consonant(c))
                phonemes.push_back(p);
        }
    }
    return phonemes;
}

AnsiString LettersToPhonemes(std::string_view word, std::string_view erabNotFound) {
    return MapLetters(ClusterVowels(MarkVowelLetters(word), erabNotFound));
}

TWordInfo InitWordInfoByLetters(std::string_view word, std::string_view erabNotFound) {
    constexpr std::size_t PhonemesCapacity = 254;
    TWordInfo info;
    // Phonemes are cut to PhonemesCapacity bytes; every other field keeps its default.
    info.Phonemes = LettersToPhonemes(word, erabNotFound).substr(0, PhonemesCapacity);
    return info;
}

AnsiString NormaliseText(std::string_view input) {
    AnsiString text(input);
    ReplaceEvery(text, "\xD3\xED\xFA\xCF", "\xD3\xED\xCF"); // سيْد -> سيد
    // Tatweels are removed one at a time, but the loop stops once the trimmed text is two bytes or
    // fewer, so such a short text keeps them.
    for (std::size_t at; (at = text.find(Tatweel)) != AnsiString::npos;) {
        AnsiString trimmed = text;
        Trim(trimmed);
        if (trimmed.size() <= 2)
            break;
        text.erase(at, 1);
    }
    // Letter variants fold to one form each, and the arabic comma to an ASCII comma.
    for (char& c : text) {
        if (c == FarsiKaf)
            c = ArabicKaf;
        else if (c == AlefMaksura)
            c = Yeh;
        else if (c == HehDoachashmee)
            c = Heh;
        else if (c == ArabicComma)
            c = ',';
    }
    ReplaceEvery(text, "  ", " ");
    // A right-to-left mark becomes a zero-width non-joiner, which the next loop follows with a
    // space.
    for (char& c : text)
        if (c == RightToLeftMark)
            c = ZeroWidthNonJoiner;
    AnsiString spaced;
    spaced.reserve(text.size() + 8);
    for (char c : text) {
        // A line break is kept with a space before it; Trim then removes any left at the ends.
        if (c == '\n' || c == '\r')
            spaced.push_back(' ');
        spaced.push_back(c == LeftDoubleQuote ? '"' : c == ArabicSemicolon ? ';' : c);
        if (c == ZeroWidthNonJoiner)
            spaced.push_back(' ');
    }
    Trim(spaced);
    return spaced;
}

AnsiString VocalizedToPhonemes(std::string_view text) {
    const AnsiString normal = NormaliseText(text);
    AnsiString phonemes;
    phonemes.reserve(normal.size());
    // Marks decide readings: alef madda gives wA, alef before a mark w, else A; waw and yeh are v
    // and y before a mark or sukun, else u and i; spaces and unmapped bytes are dropped, so word
    // boundaries are not kept.
    for (std::size_t i = 0; i < normal.size(); ++i) {
        const char c = normal[i], next = At(normal, i + 1);
        const bool marked = IsShortVowelMark(next);
        switch (c) {
        case AlefMadda:
            phonemes.append("wA");
            break;
        case Alef:
            phonemes.push_back(marked ? 'w' : 'A');
            break;
        case Waw:
            phonemes.push_back(marked || next == Sukun ? 'v' : 'u');
            break;
        case Yeh:
            phonemes.push_back(marked || next == Sukun ? 'y' : 'i');
            break;
        default:
            if (const char p = ShortVowel(c) ? ShortVowel(c) : Consonant(c); p != 0 && p != ' ')
                phonemes.push_back(p);
        }
    }
    return phonemes;
}

namespace {

// The glide between two vowels in hiatus (first f, second s).
char Glide(char f, char s) {
    // After u always v; after i, v before u else y; after any other vowel, y before i, v before u,
    // else w.
    switch (f) {
    case 'A':
        return s == 'i' ? 'y' : s == 'u' ? 'v' : 'w';
    case 'i':
        return s == 'u' ? 'v' : 'y';
    case 'u':
        return 'v';
    default:
        return s == 'i' ? 'y' : s == 'u' ? 'v' : 'w';
    }
}

std::vector<std::size_t> VowelPositions(std::string_view text) {
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (IsPhonemeVowel(text[i]))
            positions.push_back(i);
    return positions;
}

// Glides between vowels that follow each other directly.
AnsiString WithGlides(const AnsiString& word) {
    const std::vector<std::size_t> v = VowelPositions(word);
    if (v.empty())
        return word;
    // The letters up to the first vowel (the first two letters when the word
    // starts as the earlier steps leave it).
    AnsiString result = word.substr(0, std::max<std::size_t>(v[0] + 1, 2));
    std::size_t done = result.size();
    for (std::size_t k = 0; k < v.size(); ++k) {
        const bool last = k + 1 == v.size();
        // Adjacent vowels get the glide between them: tAi becomes tAyi.
        if (!last && v[k + 1] == v[k] + 1) {
            const char f = word[v[k]], s = word[v[k + 1]];
            result.push_back(Glide(f, s));
            result.push_back(s == 'A' ? f : s);
            done = v[k + 1] + 1;
        } else {
            // Otherwise the letters up to and including the next vowel, or to the end after the
            // last, are copied from where the previous step stopped.
            const std::size_t until = last ? word.size() : v[k + 1] + 1;
            if (until > done)
                result.append(word, done, until - done);
            done = std::max(done, until);
        }
    }
    return result;
}

// Breaks clusters of four consonants or more, and long final clusters, with e.
void BreakClusters(AnsiString& word, std::string_view e) {
    std::vector<std::size_t> v = VowelPositions(word);
    constexpr std::size_t LongGap = 5, FinalCluster = 3, InsertAfter = 3;
    for (std::size_t k = 0; k < v.size(); ++k) {
        const std::size_t following = word.size() - v[k] - 1;
        if (following <= 2)
            break;
        const bool last = k + 1 == v.size();
        // A gap of five or more to the next vowel, or three or more letters after the last of
        // several vowels, gets e three letters past the vowel: with e as "e", kAstrkA becomes
        // kAsterkA. Later positions shift by e's size and the insert point counts as a vowel.
        if ((!last && v[k + 1] - v[k] >= LongGap) || (last && k > 0 && following >= FinalCluster)) {
            const std::size_t at = v[k] + InsertAfter;
            word.insert(at, e);
            for (std::size_t j = k + 1; j < v.size(); ++j)
                v[j] += e.size();
            v.insert(v.begin() + static_cast<std::ptrdiff_t>(k) + 1, at);
        }
    }
}

} // namespace

AnsiString PrepareForSyllables(std::string_view phonemes, std::string_view erabNotSylab) {
    AnsiString word(phonemes);
    if (word.empty())
        return word;
    // A leading vowel gets w before it, and erabNotSylab goes after the first letter unless the
    // second is a vowel: ab becomes wab, and drAm with "e" becomes derAm, both unchanged by the
    // later steps.
    if (IsPhonemeVowel(word[0]))
        word.insert(0, 1, 'w');
    if (word.size() == 1 || !IsPhonemeVowel(word[1]))
        word.insert(1, erabNotSylab);
    if (AnsiString glided = WithGlides(word); !glided.empty())
        word = std::move(glided);
    if (!erabNotSylab.empty())
        BreakClusters(word, erabNotSylab);
    return word;
}
