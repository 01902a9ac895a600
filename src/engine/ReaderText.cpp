// Text preparation of the recorded-speech reader: kasra pieces, cleaning,
// tokens and the reader's own way of saying numbers.

#include "ReadString.h"
#include "TextBits.h"

#include <array>

namespace {

constexpr char kTab = '\t';
constexpr char kBlank = ' ';
constexpr std::size_t kGroupDigits = 3;
constexpr std::size_t kMaxNumberDigits = 12;
// A kasra is split off only after this many characters of the text.
constexpr std::size_t kKasreMinPosition = 2;

// The reader's Farsi words in cp1256, converted once.
struct ReaderWords {
    // Each array is indexed by value minus one: Teens by 11..19, Tens by tens digit 1..9, Hundreds
    // by hundreds digit 1..9.
    std::array<AnsiString, 9> Teens, Tens, Hundreds;
    AnsiString Thousand, Million, Billion, And, Kasra, Mi, NaMi;
};

const ReaderWords& Words() {
    // Built once on first call by a function-local static, so the conversion to cp1256 runs a
    // single time per process.
    static const ReaderWords words = [] {
        ReaderWords w;
        const std::array<const char*, 9> teens = {"يازده",  "دوازده", "سيزده", "چهارده", "پانزده",
                                                  "شانزده", "هفده",   "هجده",  "نوزده"};
        const std::array<const char*, 9> tens = {"ده",  "بيست",  "سي",    "چهل", "پنجاه",
                                                 "شصت", "هفتاد", "هشتاد", "نود"};
        const std::array<const char*, 9> hundreds = {"صد",    "دويست", "سيصد",  "چهارصد", "پانصد",
                                                     "شانصد", "هفتصد", "هشتصد", "نهصد"};
        for (std::size_t i = 0; i < 9; ++i) {
            w.Teens[i] = Utf8ToAnsi(teens[i]);
            w.Tens[i] = Utf8ToAnsi(tens[i]);
            w.Hundreds[i] = Utf8ToAnsi(hundreds[i]);
        }
        // The scale words start with a blank so that ReadDigits can append them straight to the
        // group before them.
        w.Thousand = Utf8ToAnsi(" هزار");
        w.Million = Utf8ToAnsi(" ميليون");
        w.Billion = Utf8ToAnsi(" ميليارد");
        w.And = Utf8ToAnsi("و ");
        w.Kasra = Utf8ToAnsi("ِ");
        w.Mi = Utf8ToAnsi(" مي ");
        w.NaMi = Utf8ToAnsi(" نمي ");
        return w;
    }();
    return words;
}

using textbits::ReplaceAll;
using textbits::TrimBlanks;

// Up to three digits (no leading zeros needed): hundreds word, tens or teen
// word and the unit digit, each joined to the next by "و ".
AnsiString ReadGroup(const AnsiString& digits) {
    const ReaderWords& w = Words();
    // Only digit strings of at most three characters reach here, so stoi cannot overflow; "0"
    // gives no parts and an empty result.
    const int value = std::stoi(digits);
    const int hundreds = value / 100;
    const int rest = value % 100;
    std::vector<AnsiString> parts;
    if (hundreds > 0)
        parts.push_back(w.Hundreds[static_cast<std::size_t>(hundreds - 1)]);
    // Example "215": hundreds 2 gives Hundreds[1], rest 15 gives Teens[4]. Exactly 10 falls to the
    // else branch and gives Tens[0] with no unit digit.
    if (rest > 10 && rest < 20) {
        parts.push_back(w.Teens[static_cast<std::size_t>(rest - 11)]);
    } else {
        if (rest >= 10)
            parts.push_back(w.Tens[static_cast<std::size_t>(rest / 10 - 1)]);
        if (rest % 10 > 0)
            parts.push_back(AnsiString(1, static_cast<char>('0' + rest % 10)));
    }
    AnsiString out;
    for (std::size_t i = 0; i < parts.size(); ++i)
        out += (i > 0 ? w.And : AnsiString()) + parts[i];
    return out;
}

AnsiString DropLeadingZeros(const AnsiString& digits) {
    const auto first = digits.find_first_not_of('0');
    return first == AnsiString::npos ? AnsiString() : digits.substr(first);
}

// A number of up to twelve digits without leading zeros.
AnsiString ReadDigits(const AnsiString& digits) {
    if (digits.size() <= kGroupDigits)
        return ReadGroup(digits);
    const ReaderWords& w = Words();
    // Example "1234567": seven digits give groups 2, leadLength 1, scale Million, and the
    // remaining "234567" recurses into a thousands reading.
    const std::size_t groups = (digits.size() - 1) / kGroupDigits; // groups after the leading one
    const std::size_t leadLength = digits.size() - groups * kGroupDigits;
    // Three or more groups all use Billion, which fits the twelve-digit limit (groups is at most
    // 3).
    const AnsiString& scale = groups == 1 ? w.Thousand : groups == 2 ? w.Million : w.Billion;
    const AnsiString lead = ReadGroup(digits.substr(0, leadLength)) + scale;
    const AnsiString rest = DropLeadingZeros(digits.substr(leadLength));
    // Example "1000": the rest "000" empties, so the result is "1" plus Thousand plus a trailing
    // blank.
    if (rest.empty())
        return lead + kBlank;
    return lead + w.And + ReadDigits(rest);
}

enum class CharKind { Blank, Tab, Digit, Latin, Farsi, Other };

CharKind KindOf(unsigned char c) {
    if (c == kBlank)
        return CharKind::Blank;
    if (c == kTab)
        return CharKind::Tab;
    if (c >= '0' && c <= '9')
        return CharKind::Digit;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
        return CharKind::Latin;
    // Every byte from 127 up counts as one kind, so a cp1256 word stays a single token.
    if (c >= 127)
        return CharKind::Farsi;
    return CharKind::Other;
}

void AddToken(const AnsiString& token, CharKind kind, std::vector<AnsiString>& out) {
    // A digit run is replaced by the separate words of its reading; "1000" yields "1" and the
    // thousand word.
    if (kind == CharKind::Digit)
        for (AnsiString& word : textbits::SplitAtBlanks(ReadNumber(token)))
            out.push_back(std::move(word));
    else
        out.push_back(token);
}

} // namespace

AnsiString ReadNumber(const AnsiString& Digits) {
    // Longer runs are spelled digit by digit, each digit followed by a blank.
    if (Digits.size() > kMaxNumberDigits) {
        AnsiString spelled;
        for (char digit : Digits)
            spelled += AnsiString(1, digit) + kBlank;
        return spelled;
    }
    const AnsiString digits = DropLeadingZeros(Digits);
    // An all-zero run reads as "0" rather than as an empty string.
    return digits.empty() ? AnsiString("0") : ReadDigits(digits);
}

AnsiString SplitKasre(const AnsiString& Text) {
    const AnsiString& kasra = Words().Kasra;
    AnsiString out;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        const bool endsWord = i + 1 == Text.size() || Text[i + 1] == kBlank;
        // Only the first byte of Kasra is compared. Requiring i >= 2 also means out already holds
        // at least two bytes, so out.back() is valid.
        if (Text[i] == kasra[0] && endsWord && i >= kKasreMinPosition) {
            const char letter = out.back();
            out.pop_back();
            // Example "ab" plus a final kasra: b is taken back and the output becomes "a", the
            // mark, a blank, then b and the kasra.
            out += AnsiString{kKasreMark, kBlank, letter, Text[i]};
        } else {
            out += Text[i];
        }
    }
    return out;
}

AnsiString CleanReaderText(const AnsiString& Text) {
    AnsiString text = Text;
    for (char& c : text)
        if (c == '\r' || c == '\n')
            c = kBlank;
    text = TrimBlanks(text);
    // ReplaceAll is repeated until no double blank is left, so a run of any length becomes a
    // single blank.
    while (text.find("  ") != AnsiString::npos)
        ReplaceAll(text, "  ", " ");
    ReplaceAll(text, "((", "(");
    ReplaceAll(text, "))", ")");
    // The leading blank lets the prefix words, which begin with a blank, match at the very start
    // of the text.
    text.insert(0, 1, kBlank);
    const ReaderWords& w = Words();
    // Dropping the trailing blank of the prefix joins it to the following word.
    ReplaceAll(text, w.Mi, w.Mi.substr(0, w.Mi.size() - 1));
    ReplaceAll(text, w.NaMi, w.NaMi.substr(0, w.NaMi.size() - 1));
    // This removes the blank inserted above.
    const auto first = text.find_first_not_of(kBlank);
    return first == AnsiString::npos ? AnsiString() : text.substr(first);
}

std::vector<AnsiString> TokenizeReaderText(const AnsiString& Text) {
    std::vector<AnsiString> tokens;
    AnsiString token;
    CharKind tokenKind = CharKind::Blank;
    auto flush = [&] {
        if (!token.empty())
            AddToken(token, tokenKind, tokens);
        token.clear();
    };
    for (char c : Text) {
        const CharKind kind = KindOf(static_cast<unsigned char>(c));
        // A change of kind ends the token, and a TAB always does, so every TAB becomes a token of
        // its own.
        if (kind != tokenKind || kind == CharKind::Tab)
            flush();
        tokenKind = kind;
        // Blanks are never stored; they only end the token before them.
        if (kind != CharKind::Blank)
            token += c;
    }
    flush();
    return tokens;
}
