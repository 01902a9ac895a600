/*
 * Turns numbers and digit strings into cp1256 Persian word texts, built from one shared table set
 * that PersianWords creates on first use and every reader takes by reference. NumberToWords is the
 * core: it parses the text with ParseNumber, speaks any leading zeros, and hands the magnitude to
 * AmountToWords. AmountToWords reads the whole part through GroupsToWords and HundredsToWords, and
 * reads a four-place fraction as a second whole number. DigitsToWords sends digit runs, decimals
 * and clock times found in running text to their own readers. PhoneNumberWords splits text with
 * DigitGroups and reads each group as a telephone number in fixed part lengths. These readers call
 * NumberToWords for each piece, so its zero and sign rules apply to every part.
 */
#include "NumberWords.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <span>

namespace {

// Scale sizes for GroupsToWords, each a thousand times the one before; kQuadrillion is 10^15, the
// largest scale with a word.
constexpr std::uint64_t kThousand = 1000;
constexpr std::uint64_t kMillion = 1000 * kThousand;
constexpr std::uint64_t kBillion = 1000 * kMillion;
constexpr std::uint64_t kTrillion = 1000 * kBillion;
constexpr std::uint64_t kQuadrillion = 1000 * kTrillion;
// Integer parts from here on are read digit by digit.
constexpr double kLargestGrouped = 1e18;

// Decimals are spoken to four places.
constexpr double kFractionScale = 10000;
// Integer twin of kFractionScale: a rounded fraction that reaches this value has carried into the
// whole part.
constexpr long long kFractionUnit = 10000;

// Telephone numbers of these lengths (after the leading zeros and codes) are
// read in the customary parts.
constexpr size_t kLandlineLength = 10;
constexpr size_t kMobileLength = 11;
// The part lengths add up to the number lengths (3+3+2+2 = 10 and 1+3+3+2+2 = 11), so
// ReadPhoneParts consumes every digit.
constexpr size_t kLandlineParts[] = {3, 3, 2, 2};
constexpr size_t kMobileParts[] = {1, 3, 3, 2, 2};

// Digit strings shorter than this are read as one number in running text.
constexpr size_t kShortDigitRun = 7;
// A mobile number written as one run: "0" and ten digits.
constexpr size_t kMobileRunLength = 11;
// A decimal piece longer than this is read as a head and a tail.
constexpr size_t kLongPiece = 4;

// Builds the tables for PersianWords; each UTF-8 literal goes through Utf8ToAnsi, and the blanks
// inside the scale, point, minute and joiner words stay part of the words.
PersianWordTables MakeTables() {
    auto a = [](std::string_view utf8) { return Utf8ToAnsi(utf8); };
    PersianWordTables t;
    t.Months = {a("فروردين"), a("ارديبهشت"), a("خرداد"), a("تير"), a("مرداد"), a("شهريور"),
                a("مهر"),     a("آبان"),     a("آذر"),   a("دي"),  a("بهمن"),  a("اسفند")};
    t.Units = {a("يك"), a("دو"),  a("سه"),  a("چهار"), a("پنج"),
               a("شش"), a("هفت"), a("هشت"), a("نُه")};
    t.Teens = {a("ده"),     a("يازده"),  a("دوازده"), a("سيزده"), a("چهارده"),
               a("پانزده"), a("شانزده"), a("هفده"),   a("هجده"),  a("نوزده")};
    t.Tens = {a("بيست"), a("سي"), a("چهل"), a("پنجاه"), a("شصت"), a("هفتاد"), a("هشتاد"), a("نود")};
    t.Hundreds = {a("صد"),   a("دويست"), a("سيصد"),  a("چهارصد"), a("پانصد"),
                  a("ششصد"), a("هفتصد"), a("هشتصد"), a("نهصد")};
    t.Quadrillion = a(" كاتريلون ");
    t.Trillion = a(" تريلون ");
    t.Billion = a(" ميليارد ");
    t.Million = a(" ميليون ");
    t.Thousand = a(" هزار");
    t.Zero = a("صفر");
    t.Minus = a("منفي ");
    t.DecimalPoint = a(" مميز ");
    t.Minutes = a(" دقيقه ");
    t.Seconds = a(" ثانيه ");
    t.NextTel = "Next Tel ";
    t.And = a(" و ");
    return t;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Digits read as a decimal number the way a user types one: optional blanks
// around it, a sign, digits with at most one point, an optional exponent.
// Anything else (including "inf", "nan", an empty text, an overflow) is 0.
double ParseNumber(std::string_view text) {
    const AnsiString trimmed = TrimText(text);
    std::string_view s = trimmed;
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    // Requiring a digit or point here keeps "inf", "nan" and a second sign out, since from_chars
    // would otherwise accept some of them.
    if (s.empty() || !(IsDigit(s[0]) || s[0] == '.'))
        return 0;
    double value = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    // Text left after the number, an out-of-range value (1e999 sets result_out_of_range) or a
    // non-finite result all give 0.
    if (error != std::errc() || end != s.data() + s.size() || !std::isfinite(value))
        return 0;
    return negative ? -value : value;
}

// Each digit of a long integer part by its own word.
AnsiString DigitByDigit(std::string_view digits) {
    const PersianWordTables& w = PersianWords();
    AnsiString result;
    for (char c : digits) {
        if (!IsDigit(c))
            continue;
        if (!result.empty())
            result += ' ';
        // Units holds 1..9 at indexes 0..8, so '7' maps to index 6; zero has its own word.
        result += c == '0' ? w.Zero : w.Units[static_cast<size_t>(c - '1')];
    }
    return result;
}

// The integer part of a large magnitude as decimal digits: the digits the
// user gave when they are a plain digit run, else the value printed.
AnsiString LargeIntegerDigits(std::string_view digits, double magnitude) {
    std::string_view run = digits;
    while (!run.empty() && run[0] == '-')
        run.remove_prefix(1);
    size_t length = 0;
    while (length < run.size() && IsDigit(run[length]))
        ++length;
    // The given digits are used only when the run after any minus signs ends the text or meets the
    // point: "1234567890123456789.5" keeps its 19 digits, while "1e20" falls back to the printed
    // value.
    if (length > 0 && (length == run.size() || run[length] == '.'))
        return AnsiString(run.substr(0, length));
    // %.0f prints a finite double with at most 309 integer digits, which fits the buffer.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.0f", std::floor(magnitude));
    return buffer;
}

// The fraction's digits after the point (up to four, trailing zeros dropped)
// read as one whole number: 0.05 -> 5, 0.125 -> 125.
std::uint64_t FractionAsWhole(long long scaled) {
    // Only AmountToWords calls this, and only with a nonzero value; 500 (0.05 scaled) drops two
    // zeros and reads as 5.
    while (scaled % 10 == 0)
        scaled /= 10;
    return static_cast<std::uint64_t>(scaled);
}

AnsiString AmountToWords(std::string_view digits, std::string_view joiner, double magnitude) {
    const PersianWordTables& w = PersianWords();
    // At 10^18 and above the whole part is read digit by digit, so from here GroupsToWords never
    // gets a count of quadrillions of a thousand or more.
    if (magnitude >= kLargestGrouped)
        return DigitByDigit(LargeIntegerDigits(digits, magnitude));
    std::uint64_t whole = static_cast<std::uint64_t>(magnitude);
    // Rounds the fraction to four places: 1.25 gives fraction 2500, which FractionAsWhole reads
    // after the point as 25.
    long long fraction = std::llround((magnitude - static_cast<double>(whole)) * kFractionScale);
    if (fraction >= kFractionUnit) { // 2.99999 rounds up to three
        ++whole;
        fraction = 0;
    }
    if (fraction == 0)
        return GroupsToWords(whole, joiner);
    // A whole part of 0 makes GroupsToWords return empty, so 0.5 reads as the point word followed
    // by five.
    return GroupsToWords(whole, joiner) + w.DecimalPoint +
           GroupsToWords(FractionAsWhole(fraction), joiner);
}

// A number read with its leading zeros: each zero gives ZeroWord, the rest (if
// any) is read as one number.
AnsiString WithLeadingZeros(std::string_view digits, std::string_view joiner,
                            const AnsiString& zeroWord) {
    AnsiString result;
    while (!digits.empty() && digits[0] == '0') {
        result += zeroWord;
        digits.remove_prefix(1);
    }
    if (!digits.empty())
        result += NumberToWords(digits, joiner);
    return result;
}

// "صفر " and one blank for each leading zero, then the number: how a short
// digit run of running text and the parts of a clock time are read.
AnsiString ShortRunToWords(std::string_view digits, std::string_view joiner) {
    // Built once on the first call; the zero word carries two trailing blanks here, while
    // DecimalPieceToWords uses one.
    static const AnsiString zeroWord = PersianWords().Zero + "  ";
    return WithLeadingZeros(digits, joiner, zeroWord);
}

AnsiString DigitRunToWords(std::string_view digits, std::string_view joiner) {
    if (digits.size() < kShortDigitRun)
        return ShortRunToWords(digits, joiner);
    // An eleven-digit run starting with 0 reads as the zero word, then the ten remaining digits in
    // parts of 3, 3, 2 and 2, each part preceded by a blank.
    if (digits.size() == kMobileRunLength && digits[0] == '0') {
        AnsiString result = PersianWords().Zero + " ";
        size_t from = 1;
        for (size_t length : kLandlineParts) {
            result += ' ';
            result += NumberToWords(digits.substr(from, length), joiner);
            from += length;
        }
        return result;
    }
    AnsiString result;
    size_t from = 0;
    // Other long runs go in threes, with the leftover digits first: 1234567 reads as 1, 234, 567.
    // Each group speaks its own leading zeros, so 045 reads the zero word and then 45.
    size_t length = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
    while (from < digits.size()) {
        if (from > 0)
            result += ' ';
        result += ShortRunToWords(digits.substr(from, length), joiner);
        from += length;
        length = 3;
    }
    return result;
}

// One piece of a decimal number in running text; empty when not all digits.
AnsiString DecimalPieceToWords(std::string_view piece, std::string_view joiner) {
    if (!IsAllDigits(piece))
        return {};
    AnsiString result;
    static const AnsiString zeroWord = PersianWords().Zero + " ";
    while (!piece.empty() && piece[0] == '0') {
        result += zeroWord;
        piece.remove_prefix(1);
    }
    // A long piece splits at its length modulo three: 12345 reads 12 and then 345, while 123456
    // has no head and is read whole.
    if (piece.size() > kLongPiece) {
        const size_t head = piece.size() % 3;
        if (head > 0)
            result += NumberToWords(piece.substr(0, head), joiner) + " ";
        result += NumberToWords(piece.substr(head), joiner) + " ";
    } else if (!piece.empty()) {
        result += NumberToWords(piece, joiner);
    }
    return result;
}

size_t FindDecimalMark(std::string_view text) {
    // Each mark is searched over the whole text in this order, so a '.' anywhere wins over an
    // earlier '/' or ','.
    for (char mark : {'.', '/', ','}) {
        const size_t at = text.find(mark);
        if (at != std::string_view::npos)
            return at;
    }
    return std::string_view::npos;
}

AnsiString DecimalToWords(std::string_view text, std::string_view joiner) {
    AnsiString result;
    AnsiString rest = TrimText(text);
    // Each pass reads the piece before the next mark, and every piece after the first is preceded
    // by the point word: "3.14" reads three, point, fourteen. A piece that is not all digits adds
    // nothing but still gets its point word.
    for (bool first = true;; first = false) {
        const size_t mark = FindDecimalMark(rest);
        const AnsiString piece = TrimText(std::string_view(rest).substr(0, mark));
        if (!first)
            result += PersianWords().DecimalPoint;
        result += DecimalPieceToWords(piece, joiner);
        if (mark == std::string_view::npos)
            break;
        rest = TrimText(std::string_view(rest).substr(mark + 1));
    }
    return result;
}

// Hours, minutes and maybe seconds; empty when a part is not a digit run.
AnsiString ClockTimeToWords(std::string_view text, std::string_view joiner) {
    const PersianWordTables& w = PersianWords();
    // Empty parts are kept so that "12:" fails the digit test. The caller sends only text
    // containing ':', so a list that passes has at least two parts, which parts[1] needs.
    const std::vector<AnsiString> parts = SplitText(text, ":", false, true);
    for (const AnsiString& part : parts)
        if (!IsAllDigits(part))
            return {};
    if (parts.size() > 3)
        return {};
    // Each part goes through ShortRunToWords, so a minute of "08" reads the zero word and then
    // eight.
    AnsiString result = ShortRunToWords(parts[0], joiner);
    result += w.And + ShortRunToWords(parts[1], joiner) + w.Minutes;
    if (parts.size() == 3)
        result += w.And + ShortRunToWords(parts[2], joiner) + w.Seconds;
    return result;
}

// Reads consecutive slices of Digits with the given lengths, putting Separator between slices; the
// caller makes the lengths add up to the size of Digits.
void ReadPhoneParts(std::string_view digits, std::span<const size_t> lengths,
                    std::string_view separator, std::string_view joiner, AnsiString& out) {
    size_t from = 0;
    for (size_t i = 0; i < lengths.size(); ++i) {
        if (i > 0)
            out += separator;
        out += NumberToWords(digits.substr(from, lengths[i]), joiner);
        from += lengths[i];
    }
}

void ReadOnePhoneNumber(std::string_view g, std::string_view separator, std::string_view joiner,
                        AnsiString& out) {
    const PersianWordTables& w = PersianWords();
    // Each leading zero is spoken and counted; the count decides whether a country code or the 21
    // code is read next.
    int zeros = 0;
    while (!g.empty() && g[0] == '0') {
        out += w.Zero;
        out += separator;
        g.remove_prefix(1);
        ++zeros;
    }
    // readCode reads two digits as one number and drops them from g. After "00" both checks can
    // fire: "0098211234567" reads 98, then 21, then the seven digits left.
    auto readCode = [&](std::string_view code) {
        out += NumberToWords(code, joiner);
        out += separator;
        g.remove_prefix(2);
    };
    if (zeros == 2 && g.size() > 1)
        readCode(g.substr(0, 2)); // the country code after "00"
    if (zeros >= 1 && g.size() > 1 && g.substr(0, 2) == "21")
        readCode(g.substr(0, 2)); // Tehran's area code
    // The length left after the prefixes picks the reading. 10 and 11 digits take the fixed parts
    // and one digit is read alone. Other lengths go in pairs, an odd length above two taking three
    // digits first (1234567 reads 123, 45, 67), and an empty rest writes nothing.
    if (g.size() == kLandlineLength) {
        ReadPhoneParts(g, kLandlineParts, separator, joiner, out);
    } else if (g.size() == kMobileLength) {
        ReadPhoneParts(g, kMobileParts, separator, joiner, out);
    } else if (g.size() == 1) {
        out += NumberToWords(g, joiner);
    } else {
        size_t from = 0;
        if (g.size() > 2 && g.size() % 2 == 1)
            from = 3;
        if (from > 0) {
            out += NumberToWords(g.substr(0, from), joiner);
            out += separator;
        }
        for (; from < g.size(); from += 2) {
            out += NumberToWords(g.substr(from, 2), joiner);
            out += separator;
        }
    }
}

} // namespace

// A function-local static: the tables are built once on the first call, with initialization the
// language makes thread-safe, and are shared by reference.
const PersianWordTables& PersianWords() {
    static const PersianWordTables tables = MakeTables();
    return tables;
}

// Peels off hundreds, then tens, adding the joiner only when something is left, and ends on a teen
// or unit. 125 gives Hundreds[0], then 25 gives Tens[0], then 5 gives Units[4]; 110 gives the
// hundred word, the joiner and Teens[0].
AnsiString HundredsToWords(int n, std::string_view joiner) {
    const PersianWordTables& w = PersianWords();
    AnsiString result;
    if (n < 0 || n > 999)
        return result;
    while (n > 19) {
        if (n >= 100) {
            result += w.Hundreds[static_cast<size_t>(n / 100 - 1)];
            n %= 100;
        } else {
            result += w.Tens[static_cast<size_t>(n / 10 - 2)];
            n %= 10;
        }
        if (n > 0)
            result += joiner;
    }
    if (n >= 10)
        result += w.Teens[static_cast<size_t>(n - 10)];
    else if (n >= 1)
        result += w.Units[static_cast<size_t>(n - 1)];
    return result;
}

// Takes the largest scale that fits, writes its count and scale word, and repeats on the remainder
// with the joiner between. 12345 gives HundredsToWords(12), the thousand word, the joiner and
// HundredsToWords(345); 0 gives empty. The Word references point into the static tables.
AnsiString GroupsToWords(std::uint64_t v, std::string_view joiner) {
    const PersianWordTables& w = PersianWords();
    struct Scale {
        std::uint64_t Size;
        const AnsiString& Word;
    };
    const Scale scales[] = {{kQuadrillion, w.Quadrillion},
                            {kTrillion, w.Trillion},
                            {kBillion, w.Billion},
                            {kMillion, w.Million},
                            {kThousand, w.Thousand}};
    AnsiString result;
    while (v > 0) {
        bool scaled = false;
        for (const Scale& scale : scales) {
            if (v >= scale.Size) {
                const std::uint64_t count = v / scale.Size;
                // Only a count of quadrillions of 1000 or more recurses; every smaller count is
                // read by HundredsToWords.
                result += count < kThousand ? HundredsToWords(static_cast<int>(count), joiner)
                                            : GroupsToWords(count, joiner);
                result += scale.Word;
                v %= scale.Size;
                scaled = true;
                break;
            }
        }
        if (!scaled) {
            result += HundredsToWords(static_cast<int>(v), joiner);
            v = 0;
        }
        if (v > 0)
            result += joiner;
    }
    return result;
}

AnsiString NumberToWords(std::string_view digits, std::string_view joiner, double value) {
    const PersianWordTables& w = PersianWords();
    AnsiString result;
    // When Digits is given, its parsed value replaces Value and its leading zeros are spoken
    // before the amount: "007" gives two zero words, then seven.
    if (!digits.empty()) {
        value = ParseNumber(digits);
        for (std::string_view rest = digits; !rest.empty() && rest[0] == '0'; rest.remove_prefix(1))
            result += w.Zero + " ";
    }
    // Zero and non-finite values add no amount; for a negative value the minus word goes in front
    // of everything, leading zeros included.
    if (value != 0 && std::isfinite(value)) {
        result += AmountToWords(digits, joiner, std::fabs(value));
        if (value < 0)
            result = w.Minus + result;
    }
    // The lone zero word appears only when nothing was spoken, so "0" gives just the zero word and
    // blank from the loop.
    if (value == 0 && result.empty())
        result = w.Zero;
    return result;
}

AnsiString PhoneNumberWords(std::string_view text, std::string_view separator,
                            std::string_view joiner) {
    // Each maximal digit run is read as its own number, so "021-1234" reads two numbers joined by
    // NextTel.
    const std::vector<AnsiString> groups = DigitGroups(text);
    if (groups.empty())
        return AnsiString(text);
    // Built once; used only when the caller passes an empty joiner.
    static const AnsiString defaultJoiner = Utf8ToAnsi("و ");
    if (joiner.empty())
        joiner = defaultJoiner;
    AnsiString out;
    for (const AnsiString& group : groups) {
        if (!out.empty())
            out += PersianWords().NextTel;
        ReadOnePhoneNumber(group, separator, joiner, out);
    }
    return out;
}

// All-digit text goes to DigitRunToWords, text without ':' to DecimalToWords, and the rest to
// ClockTimeToWords; the right trim removes the blanks that scale and zero words leave at the end.
AnsiString DigitsToWords(std::string_view text, std::string_view joiner) {
    AnsiString result;
    if (IsAllDigits(text))
        result = DigitRunToWords(text, joiner);
    else if (text.find(':') == std::string_view::npos)
        result = DecimalToWords(text, joiner);
    else
        result = ClockTimeToWords(text, joiner);
    return TrimRightText(result);
}

// Skips non-digits and collects each maximal run: "a12b345" gives "12" and "345", and text with no
// digit gives an empty list.
std::vector<AnsiString> DigitGroups(std::string_view text) {
    std::vector<AnsiString> groups;
    size_t i = 0;
    while (i < text.size()) {
        if (!IsDigit(text[i])) {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < text.size() && IsDigit(text[i]))
            ++i;
        groups.emplace_back(text.substr(start, i - start));
    }
    return groups;
}
