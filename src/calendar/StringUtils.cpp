/*
 * Byte-string helpers over std::string_view that return new AnsiString values: trimming, deleting
 * and inserting characters, search and replace, padding, splitting, counting, 1-based range copies
 * and two byte decodings. Text is handled byte by byte. Only ASCII letters fold in
 * case-insensitive search, and every byte at or below the blank counts as blank when trimming.
 * InsertCharAt, PadText and CopyRange take 1-based positions and convert them to the 0-based
 * positions of std::string_view.
 */
#include "StringUtils.h"

#include <algorithm>
#include <cctype>

namespace {

bool IsBlankOrControl(char c) {
    // The unsigned cast keeps cp1256 bytes of 128 and above, which are negative as char, from
    // counting as blanks.
    return static_cast<unsigned char>(c) <= ' ';
}

char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Position of Needle in Haystack from From on, ASCII letters folded when asked.
size_t FindFrom(std::string_view haystack, std::string_view needle, size_t from, bool ignoreCase) {
    if (!ignoreCase)
        return haystack.find(needle, from);
    // Folds through AsciiLower, so only A-Z match their lower case and other bytes must be equal;
    // From must not exceed the haystack's size.
    auto hit = std::search(haystack.begin() + static_cast<std::ptrdiff_t>(from), haystack.end(),
                           needle.begin(), needle.end(),
                           [](char a, char b) { return AsciiLower(a) == AsciiLower(b); });
    return hit == haystack.end() ? std::string_view::npos
                                 : static_cast<size_t>(hit - haystack.begin());
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Width of the leading "digits per byte" field of a hex-coded text.
constexpr size_t kHexWidthField = 2;
constexpr int kByteMask = 0xFF;

} // namespace

CharSet MakeCharSet(std::string_view chars) {
    CharSet set;
    for (char c : chars)
        set.set(static_cast<unsigned char>(c));
    return set;
}

AnsiString DeleteChar(std::string_view text, char ch) {
    AnsiString result;
    result.reserve(text.size());
    for (char c : text)
        if (c != ch)
            result += c;
    return result;
}

AnsiString DeleteChars(std::string_view text, const CharSet& set) {
    AnsiString result;
    result.reserve(text.size());
    for (char c : text)
        if (!set.test(static_cast<unsigned char>(c)))
            result += c;
    return result;
}

// Positions are 1-based and applied in order to the growing result, so each later position counts
// the characters already inserted. A position from 1 to the current length inserts before that
// character; any other is skipped.
AnsiString InsertCharAt(std::string_view text, char ch, const std::vector<int>& positions) {
    AnsiString result(text);
    for (int position : positions)
        if (position >= 1 && static_cast<size_t>(position) <= result.size())
            result.insert(static_cast<size_t>(position - 1), 1, ch);
    return result;
}

AnsiString ReplaceList(std::string_view text, const std::vector<AnsiString>& olds,
                       const std::vector<AnsiString>& news) {
    AnsiString result(text);
    // Mismatched lists leave the text unchanged; the pairs run in order on the previous result, so
    // a later pair can rewrite what an earlier one inserted.
    if (olds.size() != news.size())
        return result;
    for (size_t i = 0; i < olds.size(); ++i)
        result = ReplaceText(result, olds[i], news[i], kReplaceAll);
    return result;
}

AnsiString ReplaceText(std::string_view text, std::string_view oldText, std::string_view newText,
                       int flags) {
    if (oldText.empty())
        return AnsiString(text);
    const bool all = (flags & kReplaceAll) != 0;
    const bool ignoreCase = (flags & kIgnoreCase) != 0;
    AnsiString result;
    size_t from = 0;
    // Hits are taken left to right without overlap, and the search resumes after each one:
    // replacing "aa" by "b" in "aaa" gives "ba". Without kReplaceAll only the first hit changes.
    while (from <= text.size()) {
        const size_t hit = FindFrom(text, oldText, from, ignoreCase);
        if (hit == std::string_view::npos)
            break;
        result.append(text.substr(from, hit - from));
        result.append(newText);
        from = hit + oldText.size();
        if (!all)
            break;
    }
    result.append(text.substr(std::min(from, text.size())));
    return result;
}

AnsiString PadText(std::string_view text, int length, char ch, int where, int at) {
    AnsiString result(text);
    if (length <= static_cast<int>(result.size()))
        return result;
    const size_t count = static_cast<size_t>(length) - result.size();
    switch (where) {
    case kPadLeft:
        result.insert(0, count, ch);
        break;
    case kPadInside: {
        // Inserts before the 1-based position At, clamped to 1..length+1: "abc" padded to 5 with
        // '*' at 2 gives "a**bc".
        const int position = std::clamp(at, 1, static_cast<int>(result.size()) + 1);
        result.insert(static_cast<size_t>(position - 1), count, ch);
        break;
    }
    // Any other Where value pads on the right.
    default:
        result.append(count, ch);
        break;
    }
    return result;
}

bool IsAllDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<AnsiString> SplitText(std::string_view text, std::string_view delimiter, bool trimParts,
                                  bool keepEmpty) {
    std::vector<AnsiString> parts;
    // Trimming, when asked, happens before the emptiness test, so a blank-only part is dropped
    // unless KeepEmpty: "1::2" with KeepEmpty gives "1", "" and "2".
    auto add = [&](std::string_view part) {
        AnsiString piece = trimParts ? TrimText(part) : AnsiString(part);
        if (keepEmpty || !piece.empty())
            parts.push_back(std::move(piece));
    };
    // An empty delimiter yields the whole text as the only part, or no part when it comes out
    // empty and empties are dropped.
    if (delimiter.empty()) {
        add(text);
        return parts;
    }
    size_t from = 0;
    for (size_t hit = text.find(delimiter); hit != std::string_view::npos;
         hit = text.find(delimiter, from)) {
        add(text.substr(from, hit - from));
        from = hit + delimiter.size();
    }
    add(text.substr(from));
    return parts;
}

int CountOccurrences(std::string_view sub, std::string_view text) {
    if (sub.empty())
        return 0;
    int count = 0;
    // The search resumes after each hit, so hits do not overlap: "aa" occurs once in "aaa".
    for (size_t hit = text.find(sub); hit != std::string_view::npos;
         hit = text.find(sub, hit + sub.size()))
        ++count;
    return count;
}

// From and To are 1-based and inclusive, clamped to the text: (2, 99) on "abc" gives "bc", and
// From past To gives empty.
AnsiString CopyRange(std::string_view text, int from, int to) {
    from = std::max(from, 1);
    to = std::min(to, static_cast<int>(text.size()));
    if (from > to)
        return {};
    return AnsiString(
        text.substr(static_cast<size_t>(from - 1), static_cast<size_t>(to - from + 1)));
}

void AppendString(std::vector<AnsiString>& list, const AnsiString& s) {
    list.push_back(s);
}

// Returns the list's new size.
int AppendInteger(std::vector<int>& list, int n) {
    list.push_back(n);
    return static_cast<int>(list.size());
}

// The first two hex digits give how many hex digits encode each byte. The body must split evenly
// into chunks of that width; a short text, a bad digit or a zero width gives empty.
AnsiString HexToBytes(std::string_view text) {
    if (text.size() < kHexWidthField)
        return {};
    const int high = HexDigitValue(text[0]);
    const int low = HexDigitValue(text[1]);
    if (high < 0 || low < 0)
        return {};
    const size_t width = static_cast<size_t>(high * 16 + low);
    const std::string_view body = text.substr(kHexWidthField);
    if (width == 0 || body.size() % width != 0)
        return {};
    AnsiString result;
    result.reserve(body.size() / width);
    for (size_t i = 0; i < body.size(); i += width) {
        int value = 0;
        for (size_t k = 0; k < width; ++k) {
            const int digit = HexDigitValue(body[i + k]);
            if (digit < 0)
                return {};
            // Masking at every step keeps the low eight bits, so only the last two hex digits of a
            // wide chunk decide the byte: width 2 with body "4142" gives bytes 0x41 and 0x42.
            value = ((value << 4) | digit) & kByteMask;
        }
        result += static_cast<char>(value & kByteMask);
    }
    return result;
}

AnsiString DecrementBytes(std::string_view text) {
    AnsiString result(text);
    // Each byte drops by one modulo 256: adding 255 and masking turns 0x41 into 0x40 and 0x00 into
    // 0xFF.
    for (char& c : result)
        c = static_cast<char>((static_cast<unsigned char>(c) + kByteMask) & kByteMask);
    return result;
}

AnsiString TrimText(std::string_view text) {
    size_t first = 0;
    while (first < text.size() && IsBlankOrControl(text[first]))
        ++first;
    // Skips leading blanks and control bytes, then lets TrimRightText strip the trailing ones.
    return TrimRightText(text.substr(first));
}

AnsiString TrimRightText(std::string_view text) {
    size_t end = text.size();
    while (end > 0 && IsBlankOrControl(text[end - 1]))
        --end;
    return AnsiString(text.substr(0, end));
}
