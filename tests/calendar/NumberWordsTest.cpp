/*
 * Checks the Persian number readers against fixed expectations. Each row's text goes through A()
 * into cp1256, then through the reader, then back through U() to UTF-8 to be compared with the
 * literal. NumberToWords takes a digit text and a numeric value, and the rows read the value only
 * when the text is empty. PhoneNumberWords splits a number into spoken groups, and DigitsToWords
 * reads the digit runs, decimals and clock times of running text. Every call passes the shared
 * joiner from And().
 */
#include "NumberWords.h"

#include "TestText.h"

#include <gtest/gtest.h>

namespace {

// One NumberToWords row: digits is the text argument, value the numeric one, words the expected
// UTF-8 reading; a non-empty digits text wins over value, as the "abc" row with value 5 reading
// zero shows.
struct AmountCase {
    const char* digits;
    double value;
    const char* words;
};

// Every branch of the amount reader: the word tables, the scales with their
// blanks, leading zeros, decimals, sign, text that is not a number.
const AmountCase kAmounts[] = {
    {"", 0, "صفر"},
    {"0", 0, "صفر "},
    {"", 7, "هفت"},
    {"", 9, "نُه"},
    {"", 13, "سيزده"},
    {"", 40, "چهل"},
    {"", 125, "صد و بيست و پنج"},
    {"", 300, "سيصد"},
    {"", 1000, "يك هزار"},
    {"", 12345, "دوازده هزار و سيصد و چهل و پنج"},
    {"", 1e6, "يك ميليون "},
    {"", 2e6, "دو ميليون "},
    {"", 1000500, "يك ميليون  و پانصد"},
    {"", 999999999999,
     "نهصد و نود و نُه ميليارد  و نهصد و نود و نُه ميليون  و نهصد و نود و نُه هزار و نهصد و نود و "
     "نُه"},
    {"", 2e12, "دو تريلون "},
    {"", 1e15 + 1, "يك كاتريلون  و يك"},
    {"", 2.5, "دو مميز پنج"},
    {"", 2.05, "دو مميز پنج"},
    {"", 3.1416, "سه مميز يك هزار و چهارصد و شانزده"},
    {"", 2.99999, "سه"},
    {"", -7, "منفي هفت"},
    {"", -1.5, "منفي يك مميز پنج"},
    {"0098", 0, "صفر صفر نود و هشت"},
    {"-5", 0, "منفي پنج"},
    {" 12 ", 0, "دوازده"},
    {"1e3", 0, "يك هزار"},
    {"12.5", 0, "دوازده مميز پنج"},
    {"abc", 5, "صفر"},
    {"12abc", 0, "صفر"},
    {"inf", 0, "صفر"},
    {"nan", 0, "صفر"},
    {"1e999", 0, "صفر"},
    {"0x1A", 0, "صفر "},
    {"1000000000000000000000", 0,
     "يك صفر صفر صفر صفر صفر صفر صفر صفر صفر صفر صفر صفر صفر صفر صفر صفر صفر صفر صفر صفر صفر"},
};

// The trace names both inputs, since many rows share an empty text or a zero value.
TEST(NumberToWords, ReadsAmountsDecimalsSignsAndDigitTexts) {
    for (const AmountCase& c : kAmounts)
        EXPECT_EQ(U(NumberToWords(A(c.digits), And(), c.value)), c.words)
            << "digits \"" << c.digits << "\" value " << c.value;
}

// 10^18 + 5 is a thousand quadrillions and five, so the count above the quadrillion word is itself
// read as a number; HundredsToWords gives empty both for zero and for 1000, a value past three
// digits.
TEST(NumberToWords, GroupsBeyondQuadrillionsReadTheirCountAsANumber) {
    EXPECT_EQ(U(GroupsToWords(1'000'000'000'000'000'005ULL, And())), "يك هزار كاتريلون  و پنج");
    EXPECT_EQ(U(HundredsToWords(0, And())), "");
    EXPECT_EQ(U(HundredsToWords(1000, And())), "");
}

// One row for a reader that takes only a text: the input and its expected UTF-8 reading.
struct TextCase {
    const char* text;
    const char* words;
};

// Telephone numbers, separator " " and joiner " و ".
const TextCase kPhones[] = {
    {"", ""},
    {"no number", "no number"},
    {"5", "پنج"},
    {"09123456789", "صفر نهصد و دوازده سيصد و چهل و پنج شصت و هفت هشتاد و نُه"},
    {"02112345678", "صفر بيست و يك دوازده سي و چهار پنجاه و شش هفتاد و هشت "},
    {"00989123456789", "صفر صفر نود و هشت نهصد و دوازده سيصد و چهل و پنج شصت و هفت هشتاد و نُه"},
    {"12345678901", "يك دويست و سي و چهار پانصد و شصت و هفت هشتاد و نُه صفر يك"},
    {"1234567", "صد و بيست و سه چهل و پنج شصت و هفت "},
    {"0912 345 6789", "صفر نهصد و دوازده Next Tel سيصد و چهل و پنج Next Tel شصت و هفت هشتاد و نُه "},
    {"00", "صفر صفر "},
};

// Groups are joined by the " " separator: an eleven-digit mobile number reads as 0, 912, 345, 67,
// 89, and a text with no digits comes back unchanged.
TEST(PhoneNumberWords, ReadsNumbersInTheirCustomaryGroups) {
    for (const TextCase& c : kPhones)
        EXPECT_EQ(U(PhoneNumberWords(A(c.text), " ", And())), c.words) << c.text;
}

// With an empty joiner the vav is glued straight to the tens word, so 21 reads with no blank
// before it.
TEST(PhoneNumberWords, EmptyJoinerMeansVav) {
    EXPECT_EQ(U(PhoneNumberWords("21", " ", "")), "بيستو يك ");
}

// Digit strings of running text: short runs, mobile runs, long runs in groups
// of three, decimals with each mark, clock times, and what is none of these.
const TextCase kDigitTexts[] = {
    {"", ""},
    {"abc", ""},
    {"0", "صفر"},
    {"125", "صد و بيست و پنج"},
    {"007", "صفر  صفر  هفت"},
    {"1234567", "يك دويست و سي و چهار پانصد و شصت و هفت"},
    {"123456789", "صد و بيست و سه چهارصد و پنجاه و شش هفتصد و هشتاد و نُه"},
    {"1000000", "يك صفر  صفر  صفر   صفر  صفر  صفر"},
    {"09123456789", "صفر  نهصد و دوازده سيصد و چهل و پنج شصت و هفت هشتاد و نُه"},
    {"12.5", "دوازده مميز پنج"},
    {"3/05", "سه مميز صفر پنج"},
    {"1,25", "يك مميز بيست و پنج"},
    {"1.2.3", "يك مميز دو مميز سه"},
    {"12345.5", "دوازده سيصد و چهل و پنج  مميز پنج"},
    {"123456.1", "صد و بيست و سه هزار و چهارصد و پنجاه و شش  مميز يك"},
    {"12.", "دوازده مميز"},
    {"12:30", "دوازده و سي دقيقه"},
    {"08:05:09", "صفر  هشت و صفر  پنج دقيقه  و صفر  نُه ثانيه"},
    {"12:ab", ""},
    {"1:2:3:4", ""},
};

// Rows cover leading zeros read digit by digit, a seven-digit run split 1-234-567, period, slash
// and comma as decimal marks, and h:m or h:m:s times; a non-digit field or a fourth field gives
// empty.
TEST(DigitsToWords, ReadsRunsDecimalsAndClockTimes) {
    for (const TextCase& c : kDigitTexts)
        EXPECT_EQ(U(DigitsToWords(A(c.text), And())), c.words) << c.text;
}

// Runs break at any non-digit, the slash included, and a text with no digit gives no runs at all.
TEST(DigitGroups, FindsMaximalDigitRuns) {
    EXPECT_EQ(DigitGroups("a12bc3/456"), (std::vector<AnsiString>{"12", "3", "456"}));
    EXPECT_TRUE(DigitGroups("").empty());
    EXPECT_TRUE(DigitGroups("//").empty());
}

// Scale words above thousand carry a blank on both sides, which is where the doubled blank before
// the joiner in "1000500" and the trailing blank after a bare million come from.
TEST(PersianWords, ScaleWordsKeepTheirBlanks) {
    const PersianWordTables& w = PersianWords();
    EXPECT_EQ(U(w.Quadrillion), " كاتريلون ");
    EXPECT_EQ(U(w.Trillion), " تريلون ");
    EXPECT_EQ(U(w.Billion), " ميليارد ");
    EXPECT_EQ(U(w.Million), " ميليون ");
    EXPECT_EQ(U(w.Thousand), " هزار");
    // Months holds cp1256 text, so the expected name goes through A() rather than the result
    // through U().
    EXPECT_EQ(w.Months.back(), A("اسفند"));
    // cp1256 bytes: nine carries a damma (0xF5), one is Arabic yeh-kaf.
    EXPECT_EQ(w.Units[8], "\xE4\xF5\xE5");
    // Units is indexed by value minus one, so index 0 holds one and index 8 holds nine.
    EXPECT_EQ(w.Units[0], "\xED\xDF");
}

// A Farsi-looking text full of control bytes, long runs and stray marks must
// come back as a result, never a crash.
TEST(NumberReaders, TakeAnyBytes) {
    // The fifty-digit runs lie far past the 64-bit range, the lone slash, colons and dots reach
    // the decimal and clock branches with no digits around them, and the control-byte string holds
    // a NUL, so it is built with an explicit length of 4.
    const std::string odd[] = {std::string(50, '9'),
                               "/",
                               "1390/13/45",
                               "99:99",
                               "::",
                               "...",
                               std::string("\0\x01\x1f\xff", 4),
                               "0" + std::string(60, '0'),
                               std::string(50, '1') + "." + std::string(50, '2')};
    // The results are discarded: all that is required here is that each reader returns.
    for (const std::string& text : odd) {
        NumberToWords(text, And());
        PhoneNumberWords(text, " ", And());
        DigitsToWords(text, And());
    }
    // A text with no digit groups comes back from the phone reader as it was given.
    EXPECT_EQ(PhoneNumberWords("/", " ", And()), "/");
}

} // namespace
