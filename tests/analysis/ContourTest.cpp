// The phrase contour on diphone lines: which vowel lines change, by how much,
// and that text it cannot read is left exactly as it was.

#include "Contour.h"

#include <gtest/gtest.h>

namespace {

struct TContourCase {
    const char* Name;
    int Kind;
    std::vector<AnsiString> Syllables;
    AnsiString Before, After;
};

TEST(ContourTest, VowelLinesOfTheFirstTwoSyllablesTakeTheContour) {
    const TContourCase cases[] = {
        // One syllable with "A": 0.85 x 115 = 97.75, 0.8 x 120 = 96.
        {"statement",
         2,
         {"bAd"},
         "b 75 50 115\r\na: 115 50 120\r\nd 75 50 110\r\n",
         "b 75 50 115\r\na: 97.75 75 96\r\nd 75 50 110\r\n"},
        // 1.0 x 120 stays 120; 1.1 x 120 = 132.
        {"question",
         3,
         {"ki"},
         "k 75 50 115\r\ni 120 50 120\r\n",
         "k 75 50 115\r\ni 120 75 132\r\n"},
        {"exclamation",
         4,
         {"nu"},
         "n 65 50 115\r\nu 140 50 122\r\n",
         "n 65 50 115\r\nu 210 75 219.6\r\n"},
        // The same vowel twice: the second line is the second syllable's.
        {"two syllables, same vowel",
         2,
         {"ba", "ba"},
         "b 75 50 115\r\na 100 50 120\r\nb 75 50 115\r\na 100 50 120\r\n",
         "b 75 50 115\r\na 85 75 96\r\nb 75 50 115\r\na 75 75 84\r\n"},
        // "a" and "a:" are different vowels; a third syllable keeps its lines.
        {"three syllables",
         3,
         {"ta", "bA", "da"},
         "t 75 50 115\r\na 100 50 120\r\nb 75 50 115\r\na: 140 50 122\r\nd 75 50 115\r\na "
         "100 50 120\r\n",
         "t 75 50 115\r\na 100 75 132\r\nb 75 50 115\r\na: 126 75 122\r\nd 75 50 115\r\na "
         "100 50 120\r\n"},
        // Two-letter consonant names, later pitch points kept, blanks of any width.
        {"consonant names and more points",
         2,
         {"Sa"},
         "sh 90 50 115\r\na  100\t20 110 80 100\r\n",
         "sh 90 50 115\r\na 85 75 88 80 100\r\n"},
        {"line ends without CR", 2, {"ba"}, "b 75 50 115\na 100 50 120", "b 75 50 115\na 85 75 96"},
    };
    for (const TContourCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ApplyContour(c.Before, c.Kind, c.Syllables), c.After);
    }
}

TEST(ContourTest, TextItCannotReadOrMustNotChangeStaysAsItIs) {
    const AnsiString ba = "b 75 50 115\r\na 100 50 120\r\n";
    const TContourCase cases[] = {
        {"phrase mark 1", 1, {"ba"}, ba, ba},
        {"unknown kind", 5, {"ba"}, ba, ba},
        {"empty text", 2, {"ba"}, "", ""},
        {"no syllables", 2, {}, ba, ba},
        {"E as the first vowel", 2, {"bE", "ba"}, ba, ba},
        {"HA", 2, {"HA"}, ba, ba},
        {"TA", 2, {"TA"}, ba, ba},
        {"one-letter syllable", 2, {"b"}, ba, ba},
        {"vowel not among the lines", 2, {"bo"}, ba, ba},
        {"vowel line without pitch", 2, {"ba"}, "b 75\r\na 100\r\n", "b 75\r\na 100\r\n"},
        {"vowel line with words",
         2,
         {"ba"},
         "b 75 50 115\r\na x 50 y\r\n",
         "b 75 50 115\r\na x 50 y\r\n"},
        {"lone name", 2, {"ba"}, "a", "a"},
        {"only line breaks", 3, {"ba"}, "\r\n\r\n\n", "\r\n\r\n\n"},
        // The first vowel changes even when the second's line is damaged.
        {"damaged second vowel",
         2,
         {"ba", "bo"},
         "b 75 50 115\r\na 100 50 120\r\no 1\r\n",
         "b 75 50 115\r\na 85 75 96\r\no 1\r\n"},
    };
    for (const TContourCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ApplyContour(c.Before, c.Kind, c.Syllables), c.After);
    }
}

} // namespace
