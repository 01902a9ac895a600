/*
 * Checks the AnsiString text helpers: splitting, replacing one or all matches with optional case
 * folding, deleting, inserting and padding characters, counting, ranged copying, the digit test
 * and list appends. It also covers the width-prefixed hex decoder and the byte decrement. Each
 * test feeds literals and compares exact results, so empty delimiters and patterns, out-of-range
 * positions and malformed hex appear as rows with their expected output.
 */
#include "StringUtils.h"

#include <gtest/gtest.h>

namespace {

using Parts = std::vector<AnsiString>;

TEST(SplitText, TrimsAndKeepsEmptyPartsOnRequest) {
    // Without keepEmpty, empty parts are dropped, even the only part of an empty text; with it, an
    // empty text gives one empty part, and an empty delimiter leaves the text whole.
    struct Case {
        const char* text;
        const char* delimiter;
        bool trim;
        bool keepEmpty;
        Parts parts;
    };
    const Case cases[] = {
        {"a, b,,c ", ",", false, false, {"a", " b", "c "}},
        {"a, b,,c ", ",", true, false, {"a", "b", "c"}},
        {"a, b,,c ", ",", true, true, {"a", "b", "", "c"}},
        {"a,", ",", false, true, {"a", ""}},
        {"a,", ",", false, false, {"a"}},
        {"x&&&y&&&", "&&&", false, false, {"x", "y"}},
        {"", ",", false, false, {}},
        {"", ",", false, true, {""}},
        {"abc", "", false, false, {"abc"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitText(c.text, c.delimiter, c.trim, c.keepEmpty), c.parts) << c.text;
}

TEST(ReplaceText, HonoursAllAndIgnoreCaseFlags) {
    // Matching is case-sensitive by default, so "X" is passed over; flags 0 and kReplaceAll agree
    // here only because one lowercase x exists, and kIgnoreCase alone replaces just the first
    // match, the capital.
    EXPECT_EQ(ReplaceText("aXaxa", "x", "yy", 0), "aXayya");
    EXPECT_EQ(ReplaceText("aXaxa", "x", "yy", kReplaceAll), "aXayya");
    EXPECT_EQ(ReplaceText("aXaxa", "x", "yy", kIgnoreCase), "ayyaxa");
    EXPECT_EQ(ReplaceText("aXaxa", "x", "yy", kReplaceAll | kIgnoreCase), "ayyayya");
    // The scan goes on after the inserted text: no endless growth.
    EXPECT_EQ(ReplaceText("aa", "a", "aa", kReplaceAll), "aaaa");
    // An empty pattern matches nothing, so the text is returned as it was.
    EXPECT_EQ(ReplaceText("abc", "", "x", kReplaceAll), "abc");
}

TEST(ReplaceList, ReplacesPairsInOrderAndIgnoresUnequalLists) {
    // Pairs apply in list order to the running result, so a becomes b, and then both b's become c;
    // unequal lists or an empty search text change nothing.
    EXPECT_EQ(ReplaceList("a-b", {"a", "b"}, {"b", "c"}), "c-c");
    EXPECT_EQ(ReplaceList("a-b", {"a", "b"}, {"b"}), "a-b");
    EXPECT_EQ(ReplaceList("a-b", {""}, {"z"}), "a-b");
}

TEST(CharacterEdits, DeleteInsertPadAndCount) {
    EXPECT_EQ(DeleteChar("a~b~~c", '~'), "abc");
    EXPECT_EQ(DeleteChars("a1b2\xFF", MakeCharSet("12\xFF")), "ab");
    // Positions are 1-based in the text as it stands after earlier inserts: "abcd" becomes "a-bcd"
    // at 2, then "a-b-cd" at 4; 0 and any position past the last character, length plus one
    // included, are skipped.
    EXPECT_EQ(InsertCharAt("abcd", '-', {2, 4, 99, 0}), "a-b-cd");
    EXPECT_EQ(InsertCharAt("ab", '-', {3}), "ab");
    EXPECT_EQ(PadText("7", 3, '0', kPadLeft), "007");
    EXPECT_EQ(PadText("7", 3, '0', kPadRight), "700");
    // kPadInside puts the fill before the given 1-based position, clamped to the text, so -5 pads
    // at the front and 50 at the end; a text already at the width or wider is returned unchanged.
    EXPECT_EQ(PadText("ab", 4, '_', kPadInside, 2), "a__b");
    EXPECT_EQ(PadText("ab", 4, '_', kPadInside, -5), "__ab");
    EXPECT_EQ(PadText("ab", 4, '_', kPadInside, 50), "ab__");
    EXPECT_EQ(PadText("abcdef", 3, '_', kPadLeft), "abcdef");
    // Matches do not overlap, so "aa" fits twice in five a's, and an empty pattern counts zero.
    EXPECT_EQ(CountOccurrences("aa", "aaaaa"), 2);
    EXPECT_EQ(CountOccurrences("", "aaa"), 0);
    // Bounds are 1-based and inclusive: a start below 1 is raised to 1, an end past the text is
    // cut to its length, and a start after the end gives empty.
    EXPECT_EQ(CopyRange("abcdef", 2, 4), "bcd");
    EXPECT_EQ(CopyRange("abcdef", -3, 2), "ab");
    EXPECT_EQ(CopyRange("abcdef", 5, 99), "ef");
    EXPECT_EQ(CopyRange("abcdef", 4, 3), "");
}

// Only ASCII 0 to 9 count, and an empty text is not all digits.
TEST(IsAllDigits, NeedsAtLeastOneDigitAndNothingElse) {
    EXPECT_TRUE(IsAllDigits("0123456789"));
    EXPECT_FALSE(IsAllDigits(""));
    EXPECT_FALSE(IsAllDigits("12a"));
    EXPECT_FALSE(IsAllDigits("\xB0\xB1")); // not ASCII digits
}

TEST(AppendLists, IntegerVersionReturnsTheNewLength) {
    std::vector<int> numbers;
    // AppendInteger returns the list's size after the append, so two calls give 1 and then 2.
    EXPECT_EQ(AppendInteger(numbers, 5), 1);
    EXPECT_EQ(AppendInteger(numbers, 6), 2);
    std::vector<AnsiString> texts;
    AppendString(texts, "x");
    EXPECT_EQ(texts, Parts{"x"});
}

TEST(HexToBytes, DecodesByTheDeclaredWidthAndRejectsBadInput) {
    // The first two hex digits give the number of hex digits per byte, and every field after them
    // becomes one byte.
    EXPECT_EQ(HexToBytes("024142ff"), "AB\xFF");
    // Width 1 reads each single hex digit as a byte, so "414" gives 4, 1, 4.
    EXPECT_EQ(HexToBytes("01414"), "\x04\x01\x04");
    EXPECT_EQ(HexToBytes("03041FFF"), "A\xFF"); // a wider field keeps its low byte
    EXPECT_EQ(HexToBytes("02414"), "");         // not a multiple of the width
    EXPECT_EQ(HexToBytes("0241zz"), "");        // not hex
    EXPECT_EQ(HexToBytes("004141"), "");        // width 0
    // A text shorter than the two-digit width header, or one with no field after it, decodes to
    // empty.
    EXPECT_EQ(HexToBytes("0"), "");
    EXPECT_EQ(HexToBytes("02"), "");
}

TEST(DecrementBytes, WrapsZeroTo255) {
    // Each byte drops by one modulo 256, so 0 becomes 255; both strings hold a NUL and are built
    // with an explicit length of 4.
    EXPECT_EQ(DecrementBytes(std::string("\x00\x01"
                                         "B\xFF",
                                         4)),
              std::string("\xFF\x00"
                          "A\xFE",
                          4));
}

} // namespace
