/*
 * Turns raw cp1256 text into the pieces the reader speaks. It normalises and escapes characters,
 * finds sentence ends, splits a sentence into Latin and non-Latin pieces with numbers written out,
 * cuts tokens by character class, picks what a word or symbol is read as, and cuts a pronunciation
 * into syllable units checked against the syllable lexicon. The exported functions share no state;
 * the only mutable objects are one TPieceCutter per CutPieces call and the letter and name tables,
 * which are built once on first use. Syllabify runs PrepareForSyllables, then CutSyllables, and
 * retries with cluster vowels when no unit comes out.
 */
#include "TextPrep.h"

#include "Calendar.h"
#include "LetterRules.h"
#include "NumberWords.h"
#include "TextBits.h"

#include <algorithm>

namespace textprep {

namespace {

using textbits::ReplaceAll;

namespace cp {
constexpr char Tatweel = '\xDC';
constexpr char FarsiKaf = '\x98', ArabicKaf = '\xDF';
constexpr char AlefMaksura = '\xEC', Yeh = '\xED';
constexpr char HehDoachashmee = '\xAA', Heh = '\xE5';
constexpr char ArabicComma = '\xA1', ArabicSemicolon = '\xBA', ArabicQuestion = '\xBF';
constexpr char NoBreakSpace = '\xA0', RightToLeftMark = '\xFE', LeftQuote = '\x93';
constexpr char GuillemetOpen = '\xAB', GuillemetClose = '\xBB';
constexpr char LatinSmallEAcute = '\xE9';
constexpr char Peh = '\x81', Tcheh = '\x8D', TehMarbuta = '\xC9';
} // namespace cp

constexpr char Blank = ' ';
constexpr char Cr = '\r';
// Bytes 0 to this value are control characters; escape codes are the ones above EscapeBase up to
// here.
constexpr unsigned char LastControl = 31;
// Byte ranges (inclusive) of the character sets below.
struct TRange {
    unsigned char first, last;
};

// True when c lies in any of the inclusive ranges; an empty list gives false.
bool InRanges(unsigned char c, std::initializer_list<TRange> ranges) {
    return std::any_of(ranges.begin(), ranges.end(),
                       [c](const TRange& r) { return c >= r.first && c <= r.last; });
}

// The Arabic-script letters shared by the Farsi sets.
bool IsArabicLetterOrMark(unsigned char c) {
    return InRanges(c, {{0xC1, 0xD6},
                        {0xD8, 0xDB},
                        {0xDD, 0xDF},
                        {0xE1, 0xE1},
                        {0xE3, 0xE6},
                        {0xED, 0xED},
                        {0xF0, 0xF3},
                        {0xF5, 0xF6},
                        {0xF8, 0xF8},
                        {0xFA, 0xFA}});
}

bool IsFarsiChar(unsigned char c) {
    return IsArabicLetterOrMark(c) || c == 0x81 || c == 0x8D || c == 0x8E || c == 0x90 ||
           c == 0x9D || c == 0xFF;
}

// A broader set than IsFarsiChar. It also takes several bytes that IsPunctChar lists, so
// HasNoFarsi treats text holding only those bytes as Farsi.
bool IsTextFarsiChar(unsigned char c) {
    return IsArabicLetterOrMark(c) || InRanges(c, {{0x81, 0x81},
                                                   {0x8B, 0x8B},
                                                   {0x8D, 0x8E},
                                                   {0x90, 0x90},
                                                   {0x9B, 0x9B},
                                                   {0xA1, 0xA1},
                                                   {0xAB, 0xAB},
                                                   {0xBA, 0xBB},
                                                   {0xBF, 0xBF}});
}

bool IsPunctChar(unsigned char c) {
    // The first range starts at the blank, so ClassOf puts a blank in Punct, and that is what
    // closes a token in Tokenise.
    return InRanges(c, {{0x20, 0x2F},
                        {0x3A, 0x40},
                        {0x5B, 0x60},
                        {0x7B, 0x7E},
                        {0x8B, 0x8B},
                        {0x9B, 0x9B},
                        {0x9E, 0x9E},
                        {0xA1, 0xA1},
                        {0xAB, 0xAB},
                        {0xBA, 0xBB},
                        {0xBF, 0xBF},
                        {0xDC, 0xDC}});
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsSentenceBreak(char c) {
    return c == Cr || c == cp::GuillemetOpen || c == cp::GuillemetClose ||
           c == cp::ArabicQuestion ||
           std::string_view("!(),-./:?|").find(c) != std::string_view::npos;
}

// Gives '\0' past the end, so one-byte lookahead needs no bounds check of its own.
char At(std::string_view text, std::size_t i) {
    return i < text.size() ? text[i] : '\0';
}

void ReplaceChar(AnsiString& text, char from, std::string_view to) {
    ReplaceAll(text, AnsiString(1, from), AnsiString(to));
}

// ----- Tokens -----

enum class TCharClass { Other = 0, Latin = 1, Farsi = 2, Digit = 3, Punct = 4, Escape = 6 };

// Escape codes are the bytes from EscapeBase + 1 through 31; if EscapeBase is 31 or more, no byte
// qualifies.
bool IsEscapeCode(char c) {
    return static_cast<unsigned char>(c) > EscapeBase &&
           static_cast<unsigned char>(c) <= LastControl;
}

TCharClass ClassOf(std::string_view text, std::size_t i) {
    const char c = text[i];
    const auto u = static_cast<unsigned char>(c);
    // Tested before every other class, so both bytes of a Zwnj-plus-escape pair are Escape even
    // where they would otherwise be Other.
    if ((c == Zwnj && IsEscapeCode(At(text, i + 1))) ||
        (i > 0 && text[i - 1] == Zwnj && IsEscapeCode(c)))
        return TCharClass::Escape;
    if (textbits::IsLatinLetter(u))
        return TCharClass::Latin;
    if (IsFarsiChar(u))
        return TCharClass::Farsi;
    if (IsDigit(c))
        return TCharClass::Digit;
    if (IsPunctChar(u))
        return TCharClass::Punct;
    return TCharClass::Other;
}

bool JoinsNumber(std::string_view text, std::size_t i, const AnsiString& token) {
    // Keeps a separator inside a number: at the '.' of "12.5" the token is "12" and the next byte
    // is '5', so the dot joins the digit token.
    return std::string_view("./,:").find(text[i]) != std::string_view::npos && !token.empty() &&
           IsDigit(token.back()) && IsDigit(At(text, i + 1));
}

// ----- Pieces -----

bool IsLatinPieceLetter(char c) {
    return textbits::IsLatinLetter(static_cast<unsigned char>(c)) || c == cp::LatinSmallEAcute;
}

bool IsAsciiNonLetter(unsigned char c) {
    return InRanges(c, {{0x20, 0x40}, {0x5B, 0x60}, {0x7B, 0x7E}});
}

// The walk of CutPieces over one sentence.
class TPieceCutter {
public:
    TPieceCutter(std::string_view sentence, int limit, bool readNumbers)
        : FText(sentence), FLimit(limit), FReadNumbers(readNumbers) {}

    // The loop also visits i == size, so the last token's number is read at the end. After a
    // rewrite, i moves back to the token start and the walk rereads the inserted blank and words.
    std::vector<AnsiString> Run() {
        for (std::size_t i = 0; i <= FText.size(); ++i) {
            if (FReadNumbers && (i == FText.size() || FText[i] == Blank) && NumberTokenRead(i))
                i = FTokenStart;
            if (i == FText.size())
                break;
            Take(i);
        }
        // The last piece is never closed by ClosePiece; it is added here, and then the output is
        // split at PieceMark and blank-only pieces are dropped.
        FOutput += FPiece;
        std::vector<AnsiString> pieces;
        std::size_t start = 0;
        while (start <= FOutput.size()) {
            const std::size_t end = std::min(FOutput.find(PieceMark, start), FOutput.size());
            AnsiString piece = FOutput.substr(start, end - start);
            if (!Trim(piece).empty())
                pieces.push_back(std::move(piece));
            start = end + 1;
        }
        return pieces;
    }

private:
    void ClosePiece() {
        FOutput += FPiece + PieceMark;
        FPiece.clear();
    }

    void Take(std::size_t i) {
        // Latin letters open a piece marked once with LatinMark. ASCII non-letters (blanks,
        // digits, punctuation) join whatever piece is open. Any other byte ends a Latin piece and
        // counts toward the limit.
        const char c = FText[i];
        if (IsLatinPieceLetter(c)) {
            // Entering Latin closes the piece before it, unless the sentence starts here.
            if (!FInLatin && i != 0)
                ClosePiece();
            if (FPiece.find(LatinMark) == AnsiString::npos)
                FPiece.insert(FPiece.begin(), LatinMark);
            FInLatin = true;
            FCounter = 0;
            FPiece += c;
        } else if (IsAsciiNonLetter(static_cast<unsigned char>(c))) {
            FPiece += c;
            FCounter = 0;
        } else {
            if (FInLatin)
                ClosePiece();
            FInLatin = false;
            FPiece += c;
            // The counter is reset by every ASCII byte, so only a run of non-ASCII bytes with no
            // blank is cut. With a limit of 3, a mark follows the fourth byte of the run.
            if (++FCounter > FLimit) {
                FPiece += PieceMark;
                FCounter = 0;
            }
        }
    }

    // At the end of a token (a blank or the end, position i): a number
    // outside a Latin stretch is written out in the sentence, and its digits
    // taken back out of the piece. True when the walk must reread from the
    // token's start.
    bool NumberTokenRead(std::size_t i) {
        // Moves the token start past this blank first, so a token that is not a number just moves
        // the walk on.
        const std::size_t start = FTokenStart;
        FTokenStart = i + 1;
        // A token is read as a number only when it begins with a digit, and only while the walk is
        // not in Latin, because digits after Latin letters keep FInLatin set.
        if (start >= i || FInLatin || !IsDigit(FText[start]))
            return false;
        const AnsiString words = DigitsToWords(FText.substr(start, i - start), " \xE6 ");
        if (words.empty())
            return false;
        // The token's digits are the bytes after the last blank or piece mark in the piece. Trace
        // for the text "F 12" (F a non-ASCII byte): the piece is "F 12", the erase leaves "F ",
        // and FText becomes "F " + " words ".
        const std::size_t cut = FPiece.find_last_of(AnsiString{Blank, PieceMark});
        FPiece.erase(cut == AnsiString::npos ? 0 : cut + 1);
        FText.replace(start, i - start, Blank + words + Blank);
        FTokenStart = start;
        return true;
    }

    // A private copy, since NumberTokenRead rewrites it during the walk.
    AnsiString FText;
    const int FLimit;
    const bool FReadNumbers;
    AnsiString FPiece, FOutput;
    bool FInLatin = false;
    // The count of non-ASCII bytes since the last ASCII byte or forced cut.
    int FCounter = 0;
    std::size_t FTokenStart = 0;
};

// ----- Symbols -----

bool IsLoneSymbolChar(char c) {
    return c == '-' || c == '.' || c == ':' || c == '!';
}

AnsiString SymbolWord(char c) {
    switch (c) {
    case '-':
        return " dash ";
    case '.':
        return " dot ";
    case ':':
        return " kolon ";
    case '!':
        return " exclaime ";
    default:
        return AnsiString(1, c);
    }
}

// ----- Letters -----

bool HasVowel(std::string_view phonemes) {
    return std::any_of(phonemes.begin(), phonemes.end(), IsPhonemeVowel);
}

// The names of the letters in phoneme letters. A letter standing alone is read
// by its name where its reading has no vowel to say.
AnsiString LetterName(std::string_view word) {
    // Built once by converting the UTF-8 letters to the ANSI code page, then searched linearly. A
    // word that is not one listed letter gives an empty name.
    static const std::vector<std::pair<AnsiString, AnsiString>> names = [] {
        const std::pair<const char*, const char*> table[] = {
            {"ب", "be"},   {"پ", "pe"},    {"ت", "te"},    {"ث", "se"},    {"ج", "jim"},
            {"چ", "Ce"},   {"ح", "he"},    {"خ", "xe"},    {"د", "dAl"},   {"ذ", "zAl"},
            {"ر", "re"},   {"ز", "ze"},    {"ژ", "Ze"},    {"س", "sin"},   {"ش", "Sin"},
            {"ص", "sAd"},  {"ض", "zAd"},   {"ط", "tA"},    {"ظ", "zA"},    {"ع", "weyn"},
            {"غ", "qeyn"}, {"ف", "fe"},    {"ق", "qAf"},   {"ك", "kAf"},   {"گ", "gAf"},
            {"ل", "lAm"},  {"م", "mim"},   {"ن", "nun"},   {"و", "vAv"},   {"ه", "he"},
            {"ي", "ye"},   {"ء", "hamze"}, {"أ", "hamze"}, {"ؤ", "hamze"}, {"ئ", "hamze"},
            {"ة", "te"},
        };
        std::vector<std::pair<AnsiString, AnsiString>> converted;
        for (const auto& [letter, name] : table)
            converted.emplace_back(Utf8ToAnsi(letter), name);
        return converted;
    }();
    for (const auto& [letter, name] : names)
        if (word == letter)
            return name;
    return {};
}

bool IsNeighbourOfSymbol(const TWordInfo& word) {
    return word.Tags.Has(TType::A1) || word.Word.size() == 1;
}

// ----- Syllables -----

// The vowel a reader puts between consonants that no written vowel separates.
constexpr char kClusterVowel = 'e';

// The position is 1-based; 0 and positions past the end are never vowels.
bool IsVowel(std::string_view s, std::size_t position) {
    return position >= 1 && position <= s.size() && IsPhonemeVowel(s[position - 1]);
}

// S[a..b], 1-based, cut at the end of S.
AnsiString Part(std::string_view s, std::size_t a, std::size_t b) {
    // The start is clamped to 1 and the end to the text's length: Part("abcd", 3, 9) is "cd" and
    // Part(s, 0, 2) equals Part(s, 1, 2).
    a = std::max<std::size_t>(a, 1);
    if (a > s.size() || b < a)
        return {};
    return AnsiString(s.substr(a - 1, std::min(b, s.size()) - a + 1));
}

void AddClosedSyllable(std::string_view s, std::size_t v, bool previousVowel, bool lastC3,
                       const TLexicons& lexicons, const TSyllableOptions& options,
                       std::vector<AnsiString>& units) {
    // Normally consonant, vowel and two consonants (v-1..v+2). When the word ends within the
    // cluster and a vowel precedes, it is the vowel and the two consonants after it.
    const AnsiString candidate =
        lastC3 && previousVowel ? Part(s, v, v + 2) : Part(s, v - 1, v + 2);
    THejaREC record;
    // A syllable the lexicon lacks adds no unit, so this vowel can give nothing; Syllabify handles
    // the case where the whole word gives nothing.
    if (!lexicons.SyllableExists(candidate, record))
        return;
    // A recording counts only with a real blob offset and a positive size.
    const bool recorded = record.BlobOffset != -1 && record.BlobSize > 0;
    if (options.BackEnd >= 2 || recorded) {
        units.push_back(candidate);
        return;
    }
    // The recorded voices have no sound for this syllable: its open part, then
    // its coda with the cluster vowel.
    units.push_back(candidate.substr(0, 2));
    // For a candidate of consonant, vowel and two consonants, the units are the first two bytes,
    // then the third byte plus Erab_NotSylab plus the fourth.
    units.push_back(Part(candidate, 3, 3) + options.Erab_NotSylab + Part(candidate, 4, 4));
}

// The syllable units of a prepared pronunciation, one per vowel at most.
std::vector<AnsiString> CutSyllables(std::string_view s, const TLexicons& lexicons,
                                     const TSyllableOptions& options) {
    const std::size_t length = s.size();
    std::vector<AnsiString> units;
    // One pass per vowel position v (1-based). Writing C for a consonant and V for a vowel, "CVCV"
    // gives "CV" at v=2 (a vowel sits at v+2) and "CV" at v=4 (the end). "CVCCV" gives "CVC" (a
    // vowel sits at v+3) and then "CV".
    for (std::size_t v = 1; v <= length; ++v) {
        if (!IsVowel(s, v))
            continue;
        const bool previousVowel = IsVowel(s, v - 1);
        if (v == length) {
            // A final vowel takes the byte before it; at v == 1, Part clamps and the unit is the
            // vowel alone.
            units.push_back(Part(s, v - 1, v));
            continue;
        }
        // Near the end there is no v+2, so the open-syllable test looks at v+1 instead.
        const std::size_t n = v + 2 <= length ? v + 2 : v + 1;
        if (IsVowel(s, n)) {
            units.push_back(previousVowel ? Part(s, v, v) : Part(s, v - 1, v));
        } else if (IsVowel(s, v + 3)) {
            units.push_back(IsVowel(s, v + 1) ? Part(s, v - 1, v) : Part(s, v - 1, v + 1));
        } else {
            AddClosedSyllable(s, v, previousVowel, v + 3 > length, lexicons, options, units);
        }
    }
    return units;
}

// The vowel after every consonant that another consonant follows, and after
// a word of one consonant: every syllable is then open or closed by one
// consonant, which the inventory always holds.
AnsiString WithClusterVowels(std::string_view s, std::string_view vowel) {
    // Each consonant followed by a consonant gets the vowel after it: "CCC" with vowel V becomes
    // "CVCVC". A result still without a vowel, such as "C", gets one at the end.
    AnsiString result;
    for (std::size_t i = 0; i < s.size(); ++i) {
        result += s[i];
        const bool consonant = !IsPhonemeVowel(s[i]);
        if (consonant && i + 1 < s.size() && !IsPhonemeVowel(s[i + 1]))
            result += vowel;
    }
    if (std::none_of(result.begin(), result.end(), IsPhonemeVowel))
        result += vowel;
    return result;
}

} // namespace

bool IsLatinChar(unsigned char c) {
    // Tab, or printable ASCII other than the listed punctuation. The blank is excluded, since 0x20
    // fails the > 0x20 test.
    return c == '\t' || (c > 0x20 && c < 0x7F &&
                         std::string_view("!\"(),-:;?[]{}").find(static_cast<char>(c)) ==
                             std::string_view::npos);
}

AnsiString Trim(std::string_view text) {
    std::size_t first = 0, last = text.size();
    // Strips every byte up to the blank, control bytes and escape codes included, so a text
    // holding only an escape code trims to empty.
    while (first < last && static_cast<unsigned char>(text[first]) <= ' ')
        ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ')
        --last;
    return AnsiString(text.substr(first, last - first));
}

AnsiString NormaliseSpeechText(std::string_view input) {
    // A lone comma, ASCII or Arabic, is read as this word.
    if (input == "," || input == AnsiString(1, cp::ArabicComma))
        return "kAmA";
    AnsiString text(input);
    // Tatweels are removed only while the trimmed text is longer than 2 bytes. Two letters and a
    // tatweel lose it, but a text of just two tatweels keeps both.
    for (std::size_t at = text.find(cp::Tatweel); at != AnsiString::npos && Trim(text).size() > 2;
         at = text.find(cp::Tatweel))
        text.erase(at, 1);
    std::replace(text.begin(), text.end(), cp::FarsiKaf, cp::ArabicKaf);
    std::replace(text.begin(), text.end(), cp::AlefMaksura, cp::Yeh);
    std::replace(text.begin(), text.end(), cp::HehDoachashmee, cp::Heh);
    std::replace(text.begin(), text.end(), cp::ArabicComma, ',');
    // The search resumes at the erase point, so a run of any number of blanks shrinks to one.
    // No-break spaces become blanks only after this step, so one beside a blank leaves two.
    for (std::size_t at = text.find("  "); at != AnsiString::npos; at = text.find("  ", at))
        text.erase(at, 1);
    std::replace(text.begin(), text.end(), cp::NoBreakSpace, Blank);
    std::replace(text.begin(), text.end(), cp::RightToLeftMark, Zwnj);
    ReplaceChar(text, Zwnj, AnsiString{Zwnj, Blank});
    ReplaceChar(text, '\n', " \n");
    ReplaceChar(text, Cr, " \r");
    std::replace(text.begin(), text.end(), cp::LeftQuote, '"');
    std::replace(text.begin(), text.end(), cp::ArabicSemicolon, ';');
    return Trim(text);
}

// The Arabic question mark and comma become ASCII first, so a break list naming the ASCII forms
// also catches them.
AnsiString EscapeBreakChars(std::string_view input, std::string_view breakChars) {
    AnsiString text(input);
    std::replace(text.begin(), text.end(), cp::ArabicQuestion, '?');
    std::replace(text.begin(), text.end(), cp::ArabicComma, ',');
    for (std::size_t k = 0; k < breakChars.size(); ++k) {
        // The k-th break character becomes Zwnj plus code EscapeBase + k + 1. The list stops at
        // the first code past 31, so later characters are left in place.
        const char escape = static_cast<char>(EscapeBase + k + 1);
        if (!IsEscapeCode(escape))
            break;
        ReplaceChar(text, breakChars[k], AnsiString{Zwnj, escape});
    }
    return text;
}

bool HasNoFarsi(std::string_view text, const TLexicons& lexicons) {
    TWordsREC record;
    // A single word found in the lexicon counts as Farsi whatever its bytes; empty text counts as
    // having no Farsi.
    if (!text.empty() && text.find(Blank) == std::string_view::npos &&
        lexicons.FindWord(AnsiString(text), record))
        return false;
    return std::none_of(text.begin(), text.end(),
                        [](char c) { return IsTextFarsiChar(static_cast<unsigned char>(c)); });
}

AnsiString RemoveControlChars(std::string_view text) {
    AnsiString kept;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool control = static_cast<unsigned char>(c) <= LastControl;
        // Drops control bytes except a carriage return after the first position and any byte right
        // after a Zwnj, which keeps the code of an escape pair.
        if (!control || (c == Cr && i > 0) || (i > 0 && text[i - 1] == Zwnj))
            kept += c;
    }
    return kept;
}

// Puts a blank before a run of two or more bytes of digits and dots that starts with a digit, and
// after a digit that ends a run unless it is last: "a12b" gives "a 12 b", while "a5b" gives "a5
// b".
AnsiString SpaceDigits(std::string_view text) {
    AnsiString spaced;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char next = At(text, i + 1);
        const bool runContinues = IsDigit(next) || next == '.';
        const bool runStarts = i == 0 || (!IsDigit(text[i - 1]) && text[i - 1] != '.');
        if (IsDigit(c) && runContinues && runStarts)
            spaced += Blank;
        spaced += c;
        if (IsDigit(c) && !runContinues && i + 1 < text.size())
            spaced += Blank;
    }
    return spaced;
}

// Returns the length of the first sentence, up to and including its break byte, or 0 when there is
// none: "ab. cd" gives 3.
std::size_t SentenceEnd(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!IsSentenceBreak(c))
            continue;
        const bool insideNumber = std::string_view(",./:").find(c) != std::string_view::npos &&
                                  i > 0 && IsDigit(text[i - 1]) && IsDigit(At(text, i + 1));
        // Separators between digits and a dot followed by another dot do not end a sentence, so
        // "..." breaks at its last dot.
        if (insideNumber || (c == '.' && At(text, i + 1) == '.'))
            continue;
        return i + 1;
    }
    return 0;
}

std::vector<AnsiString> CutPieces(std::string_view sentence, int limit, bool readNumbers) {
    return TPieceCutter(sentence, limit, readNumbers).Run();
}

std::vector<AnsiString> Tokenise(std::string_view sentence) {
    // Dates are rewritten by ReplaceDatesInText before the walk.
    const AnsiString text = ReplaceDatesInText(sentence, true);
    std::vector<AnsiString> tokens;
    AnsiString token;
    TCharClass current = TCharClass::Other;
    const auto close = [&] {
        if (!Trim(token).empty())
            tokens.push_back(token);
        token.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const TCharClass kind = ClassOf(text, i);
        // Punctuation after a token ending in '.' joins it, so ".." and "..." each stay one token.
        const bool afterDot =
            !token.empty() && token.back() == '.' && kind == TCharClass::Punct && c != Blank;
        // Runs of one class grow into one token, but Punct and Other bytes stand alone, and every
        // Zwnj escape starts a new token even after another escape.
        const bool grows = kind == current && kind != TCharClass::Punct &&
                           kind != TCharClass::Other && !(kind == TCharClass::Escape && c == Zwnj);
        if (grows || afterDot || (current == TCharClass::Digit && JoinsNumber(text, i, token))) {
            token += c;
            continue;
        }
        close();
        current = kind;
        // A blank closes the token before it and never starts one of its own.
        if (c != Blank)
            token = AnsiString(1, c);
    }
    close();
    return tokens;
}

bool IsEscapePair(std::string_view word) {
    return word.size() == 2 && word[0] == Zwnj && IsEscapeCode(word[1]);
}

AnsiString SpokenPhonemes(const std::vector<TWordInfo>& words, std::size_t index, bool readSymbol,
                          bool shortUtterance) {
    const TWordInfo& word = words[index];
    // Escape pairs pass through unchanged so the back end still sees the break they stand for.
    if (IsEscapePair(word.Word))
        return word.Word;
    // A word with no vowel in its phonemes is read by its letter name when it is one listed
    // letter.
    if (!HasVowel(word.Phonemes))
        if (AnsiString name = LetterName(word.Word); !name.empty())
            return name;
    // Words tagged SY are silent unless symbols are read, the utterance is short, or the word
    // starts with ',', '.' or '/' next to a one-byte word or an A1-tagged one.
    if (readSymbol || !word.Tags.Has(TType::SY) || shortUtterance)
        return word.Phonemes;
    const bool numberMark =
        !word.Word.empty() && (word.Word[0] == ',' || word.Word[0] == '.' || word.Word[0] == '/');
    const bool besideShort = (index > 0 && IsNeighbourOfSymbol(words[index - 1])) ||
                             (index + 1 < words.size() && IsNeighbourOfSymbol(words[index + 1]));
    return numberMark && besideShort ? word.Phonemes : AnsiString();
}

AnsiString ReadSymbols(std::string_view text, bool readSymbol) {
    // With symbol reading on, or a single byte, each of - . : ! becomes its word and other bytes
    // stay.
    if (readSymbol || text.size() == 1) {
        AnsiString read;
        for (char c : text)
            read += IsLoneSymbolChar(c) ? SymbolWord(c) : AnsiString(1, c);
        return read;
    }
    // Otherwise only a text made wholly of those symbols and LatinMark is read, as its first
    // symbol alone: "..." gives " dot ". Text of only LatinMark bytes is returned as it is.
    const bool onlySymbols = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return IsLoneSymbolChar(c) || c == LatinMark;
    });
    if (!onlySymbols)
        return AnsiString(text);
    const std::size_t first = text.find_first_not_of(LatinMark);
    return first == std::string_view::npos ? AnsiString(text) : SymbolWord(text[first]);
}

AnsiString SpokenName(std::string_view character) {
    // The comma and three letters map to the names given here, and the Farsi words for zero to
    // nine map to the digit characters. Any other input comes back unchanged.
    static const std::vector<std::pair<AnsiString, AnsiString>> names = [] {
        std::vector<std::pair<AnsiString, AnsiString>> table = {
            {",", "kAmA"},
            {AnsiString(1, cp::Peh), "pe pe"},
            {AnsiString(1, cp::Tcheh), "che che"},
            {AnsiString(1, cp::TehMarbuta), "te te"},
        };
        const char* const digits[] = {"صفر", "يك", "دو",  "سه",  "چهار",
                                      "پنج", "شش", "هفت", "هشت", "نُه"};
        for (int d = 0; d < 10; ++d)
            table.emplace_back(Utf8ToAnsi(digits[d]), AnsiString(1, static_cast<char>('0' + d)));
        return table;
    }();
    for (const auto& [from, to] : names)
        if (character == from)
            return to;
    return AnsiString(character);
}

std::vector<AnsiString> Syllabify(std::string_view phonemes, const TLexicons& lexicons,
                                  const TSyllableOptions& options) {
    const AnsiString s = PrepareForSyllables(phonemes, options.Erab_NotSylab);
    // Works on the text that PrepareForSyllables derives from the phonemes and Erab_NotSylab, not
    // on the raw phonemes.
    std::vector<AnsiString> units = CutSyllables(s, lexicons, options);
    // A word is never dropped: when its phonemes give no syllable (no vowel
    // at all, or only a coda the inventory lacks), it is read as a reader
    // reads an unknown word, with the cluster vowel between its consonants.
    if (units.empty() && !s.empty()) {
        // The retry vowel is Erab_NotSylab, or kClusterVowel when that setting is empty; a retry
        // that still finds nothing returns no units.
        const AnsiString vowel =
            options.Erab_NotSylab.empty() ? AnsiString(1, kClusterVowel) : options.Erab_NotSylab;
        units = CutSyllables(WithClusterVowels(s, vowel), lexicons, options);
    }
    return units;
}

} // namespace textprep
