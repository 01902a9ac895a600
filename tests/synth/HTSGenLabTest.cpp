// The full-context label writer: the label letters, the lines of short
// utterances field by field, phrase breaks, and the voice's phone table.

#include "HTSGenLab.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>

namespace {

// Splits on CR LF pairs, moving start past each pair, so after the loop start equals the size only
// when the text ends with CR LF. Example: "a\r\nb\r\n" gives {"a", "b"} with start 6.
std::vector<std::string> LinesOf(const AnsiString& labels) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = labels.find("\r\n", start)) != AnsiString::npos; start = end + 2)
        lines.push_back(labels.substr(start, end - start));
    EXPECT_EQ(start, labels.size()) << "every line ends with CR LF";
    return lines;
}

// The text between a field's tag (such as "/D:") and the next "/", or the
// phone window before "/A:" for the tag "".
std::string Field(const std::string& line, const std::string& tag) {
    // Without "/A:", find returns npos and substr keeps the whole line.
    if (tag.empty())
        return line.substr(0, line.find("/A:"));
    const std::size_t start = line.find(tag);
    if (start == std::string::npos)
        return "<none>";
    const std::size_t from = start + tag.size();
    // If no "/" follows, find gives npos and substr runs to the end of the line. For a line
    // holding "/D:in_1/E:", the result is "in_1".
    return line.substr(from, line.find('/', from) - from);
}

// The phone table is global state. Clearing it before and after each test keeps a table loaded by
// one test from changing another test's labels.
class LabelTest : public ::testing::Test {
protected:
    void SetUp() override { SetLabelPhoneTable({}); }
    void TearDown() override { SetLabelPhoneTable({}); }
};

// The cases show three behaviours. A glottal stop with its vowel folds into one capital ("wAb" to
// "Wb", "wa wewi" to "H EI"). A w without such a vowel stays ("jamw", "w"). In "Ean Tehran", E and
// T are lowered.
TEST(ToLabelLettersTest, GlottalStopAndVowelBecomeOneLetter) {
    const std::vector<std::pair<AnsiString, AnsiString>> cases{
        {"wAb", "Wb"},    {"wa wewi", "H EI"}, {"wo wu", "O U"},
        {"jamw", "jamw"}, {"wbwd", "wbwd"},    {"Ean Tehran", "ean tehran"},
        {"", ""},         {"w", "w"},          {"xw\x9D\x15", "xw\x9D\x15"}};
    for (const auto& [phonemes, letters] : cases)
        EXPECT_EQ(ToLabelLetters(phonemes), letters) << phonemes;
}

TEST_F(LabelTest, OneWordEveryLineInFull) {
    // Fields shared by several expected lines: pauses for the opening pause, closing for the three
    // lines after the word, and tail for the word's five phone lines.
    const std::string pauses = "/B:x-x-x@x-x&x-x#x-x$x-x!x-x;x-x|x";
    const std::string closing = "3" + pauses +
                                "/C:0+0+0/D:content_2/E:x+x@x+x&x+x#x+x/F:0_0/G:2_1/H:x=x@1=1|0/"
                                "I:0=0/J:2+1-1";
    const std::string tail =
        "/D:0_0/E:content+2@1+1&1+0#0+1/F:0_0/G:0_0/H:2=1@1=1|NONE/I:0=0/J:2+1-1";
    // One opening pause line, one line per phone of s a l @ m (the A written as @), and three
    // closing lines, nine in all.
    const std::vector<std::string> expected{
        "x^x-pau+s=a@x_x/A:0_0_0" + pauses +
            "/C:0+0+2/D:0_0/E:x+x@x+x&x+x#x+x/F:content_2/G:0_0/H:x=x@1=1|0/I:2=1/J:2+1-1",
        "x^pau-s+a=l@1_2/A:0_0_0/B:0-0-2@1-2&1-2#1-1$0-1!0-0;0-2|a/C:0+1+3" + tail,
        "pau^s-a+l=@@2_1/A:0_0_0/B:0-0-2@1-2&1-2#1-1$0-1!0-0;0-2|a/C:0+1+3" + tail,
        "s^a-l+@=m@1_3/A:0_0_2/B:0-1-3@2-1&2-1#1-1$0-0!0-0;0-0|@/C:0+0+0" + tail,
        "a^l-@+m=pau@2_2/A:0_0_2/B:0-1-3@2-1&2-1#1-1$0-0!0-0;0-0|@/C:0+0+0" + tail,
        "l^@-m+pau=x@3_1/A:0_0_2/B:0-1-3@2-1&2-1#1-1$0-0!0-0;0-0|@/C:0+0+0" + tail,
        "@^m-pau+x=x@x_x/A:0_0_" + closing,
        "m^pau-pau+x=x@x_x/A:0_0_" + closing,
        "pau^pau-x+x=x@x_x/A:0_0_" + closing};
    // The labels are compared whole, so a change to any field of any line fails here.
    EXPECT_EQ(LinesOf(MakeLabels("salAm", "")), expected);
}

TEST_F(LabelTest, WordPlacesAndClasses) {
    // be xAne: a preposition, then a content word of two syllables.
    const std::vector<std::string> lines = LinesOf(MakeLabels("be xAne", ""));
    // One opening line, the six phones b e th @ n e, and three closing lines. With no phone table,
    // the letter x is shown as th.
    ASSERT_EQ(lines.size(), 1u + 6u + 3u);
    struct Case {
        std::size_t line;
        std::string tag;
        std::string value;
    };
    // Each case picks a line index and a field. The word classes show as "in" for the preposition
    // and "content" for the other word, seen from both neighbours.
    const std::vector<Case> cases{
        {1, "", "x^pau-b+e=th@1_2"},
        {1, "/D:", "0_0"},
        {1, "/E:", "in+1@1+2&1+1#0+1"},
        {1, "/F:", "content_2"},
        {1, "/B:", "0-1-2@1-1&1-3#1-1$0-1!0-0;0-2|e"}, // DN: the next word's syllables
        {3, "", "b^e-th+@=n@1_2"},
        {3, "/D:", "in_1"},
        {3, "/E:", "content+2@2+1&2+0#1+0"},
        {3, "/F:", "0_0"},
        {3, "/A:", "0_1_2"},
        {3, "/C:", "0+1+2"},
        {5, "", "th^@-n+e=pau@1_2"},
        {5, "/B:", "0-1-2@2-1&3-1#1-1$1-0!0-0;0-0|e"},
        {6, "/E:", "content+2@2+1&2+0#1+0"},
        {0, "/I:", "3=2"},
        {9, "/G:", "3_2"}};
    for (const Case& c : cases)
        EXPECT_EQ(Field(lines[c.line], c.tag), c.value) << "line " << c.line << " " << c.tag;
    // ke mA: a conjunction, then a content word.
    const std::vector<std::string> conjunction = LinesOf(MakeLabels("ke mA", ""));
    // The conjunction's class shows as "cc", from either side.
    EXPECT_EQ(Field(conjunction[1], "/E:"), "cc+1@1+2&1+1#0+1");
    EXPECT_EQ(Field(conjunction[3], "/D:"), "cc_1");
}

TEST_F(LabelTest, SyllablesAndDistanceToTheLastStress) {
    // dastAn bArAn: das|tAn bA|rAn; the second word's first syllable is two
    // syllables after the last word-final one.
    const std::vector<std::string> lines = LinesOf(MakeLabels("dastAn bArAn", ""));
    // Eleven phone lines lie between one opening line and three closing lines.
    ASSERT_EQ(lines.size(), 1u + 11u + 3u);
    EXPECT_EQ(Field(lines[1], "/B:"), "0-0-3@1-2&1-4#1-1$0-2!0-0;0-2|a");
    EXPECT_EQ(Field(lines[7], ""), "@^n-b+@=r@1_2");
    EXPECT_EQ(Field(lines[7], "/B:"), "0-0-2@1-2&3-2#1-1$1-1!0-0;1-2|@");
    EXPECT_EQ(Field(lines[7], "/A:"), "0_1_3");
    EXPECT_EQ(Field(lines[4], "/C:"), "0+0+2"); // tAn: the next word has two syllables
}

TEST_F(LabelTest, PhraseBreaksBecomeTheirOwnLines) {
    const std::vector<std::string> question = LinesOf(MakeLabels("salAm?", "?"));
    // The break character becomes lines holding only "?": three after the word and the final line.
    ASSERT_EQ(question.size(), 13u);
    for (std::size_t i : {6u, 7u, 8u, 12u})
        EXPECT_EQ(question[i], "?") << i;
    EXPECT_EQ(Field(question[5], ""), "l^@-m+pau=x@3_1");
    // The same break written as the escape pair naming the 1st break character.
    EXPECT_EQ(MakeLabels("salAm\x9D\x15", "?,"), MakeLabels("salAm?", "?,"));
    // A pair naming nothing, a pair beyond the characters and a lone escape vanish.
    for (const char* text : {"salAm\x9D\x14", "salAm\x9D\x17",
                             "sal\x9D"
                             "Am\x9D"})
        EXPECT_EQ(MakeLabels(text, "?"), MakeLabels("salAm", "?")) << text;
    // A pair naming a control character, which cannot stand in a label line.
    EXPECT_EQ(MakeLabels("salAm\x9D\x15", std::string("\0", 1)), MakeLabels("salAm", ""));
}

TEST_F(LabelTest, WordsOnBothSidesOfABreakStayWords) {
    const std::vector<std::string> lines = LinesOf(MakeLabels("salAm, xub", ","));
    ASSERT_EQ(lines.size(), 1u + 8u + 3u + 3u + 1u);
    for (std::size_t i : {6u, 7u, 8u, 15u})
        EXPECT_EQ(lines[i], ",") << i;
    // The first phone after the break still carries word fields that place xub after salAm.
    EXPECT_EQ(Field(lines[9], ""), "@^m-th+u=b@1_3");
    EXPECT_EQ(Field(lines[9], "/E:"), "content+1@2+1&2+0#1+0");
    EXPECT_EQ(Field(lines[9], "/J:"), "3+2-1");
}

// With no vowel there are no phones, so only four pause lines remain. Leading control characters
// and a trailing CR LF change nothing.
TEST_F(LabelTest, InputsWithoutPhones) {
    const std::string emptyPauses =
        "x^x-pau+=x@x_x/A:0_0_0/B:x-x-x@x-x&x-x#x-x$x-x!x-x;x-x|x/C:0+0+/D:0_0/"
        "E:x+x@x+x&x+x#x+x/F:content_/G:0_0/H:x=x@1=1|0/I:0=1/J:0+1-1";
    for (const char* text : {"st", "\x01\x02 st\r\n"}) {
        const std::vector<std::string> lines = LinesOf(MakeLabels(text, ""));
        ASSERT_EQ(lines.size(), 4u) << text;
        EXPECT_EQ(lines[0], emptyPauses);
        EXPECT_EQ(Field(lines[1], ""), "x^-pau+x=x@x_x");
        EXPECT_EQ(Field(lines[1], "/D:"), "content_");
        EXPECT_EQ(Field(lines[3], ""), "pau^pau-x+x=x@x_x");
    }
    // Empty text gives the same four lines.
    EXPECT_EQ(LinesOf(MakeLabels("", "")).size(), 4u);
}

TEST_F(LabelTest, SpecialReadingsAndControlCharacters) {
    // Capital H reads as h, and control characters inside the word are dropped.
    EXPECT_EQ(MakeLabels("HA", ""), MakeLabels("hA", ""));
    EXPECT_EQ(MakeLabels("sa\x01lA\rm\n", ""), MakeLabels("salAm", ""));
    // A consonant cluster before the first vowel keeps its phones.
    const std::vector<std::string> lines = LinesOf(MakeLabels("strAtAn", ""));
    // The cluster str before the first vowel keeps all three phones, giving 1 + 7 + 3 lines.
    ASSERT_EQ(lines.size(), 1u + 7u + 3u);
    EXPECT_EQ(Field(lines[1], ""), "x^pau-s+t=r@1_4");
    EXPECT_EQ(Field(lines[4], ""), "t^r-@+t=@@4_1");
    // Onset vowels start their own syllable: Ha|mal, so|Wl.
    EXPECT_EQ(Field(LinesOf(MakeLabels("Hmal", ""))[2], ""), "pau^ah-m+a=l@1_3");
    EXPECT_EQ(Field(LinesOf(MakeLabels("soWl", ""))[1], "/B:").substr(0, 11), "0-0-2@1-2&1");
}

// Rows map a letter to a phone. The "@ aa" row renames @, and the "?\tpau" row turns break lines
// into pause lines. The row for l leaves l unchanged, and the blank, comment and one-field rows
// add nothing.
TEST_F(LabelTest, ThePhoneTableNamesPhonesNucleiAndBreaks) {
    SetLabelPhoneTable(
        ParseLabelPhoneTable("# comment\n@ aa\ns  s2 extra\n?\tpau\n\nbad\nl \x01\n"));
    const std::vector<std::string> lines = LinesOf(MakeLabels("salAm?", "?"));
    EXPECT_EQ(Field(lines[3], ""), "s^a-l+aa=m@1_3");
    EXPECT_EQ(Field(lines[3], "/B:").substr(Field(lines[3], "/B:").find('|')), "|aa");
    // Break lines read as pause lines once the table maps ? to pau.
    EXPECT_EQ(Field(lines[6], ""), "x^x-pau+x=x@x_x");
    EXPECT_EQ(Field(lines[12], ""), "x^x-pau+x=x@x_x");
    EXPECT_EQ(Field(lines[1], ""), "x^pau-s+a=l@1_2") << "the malformed row is skipped";
}

TEST_F(LabelTest, TheVoiceTableCoversEveryLetterWithAPhoneOfTheVoice) {
    const char* source = std::getenv("SEVRA_SOURCE_DIR");
    // Needs SEVRA_SOURCE_DIR set to the source tree that holds the voice's table.
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(LoadLabelPhoneTable(std::string(source) + "/data/hts/slt-phones.txt"));
    const std::set<std::string> voicePhones{
        "aa",  "ae", "ah", "ao", "aw", "ax", "ay", "b",  "ch", "d", "dh", "eh", "er", "ey",
        "f",   "g",  "hh", "ih", "iy", "jh", "k",  "l",  "m",  "n", "ng", "ow", "oy", "p",
        "pau", "r",  "s",  "sh", "t",  "th", "uh", "uw", "v",  "w", "y",  "z",  "zh"};
    const std::string letters = "AaeiouEHIOUWwbptsjChxdzrZSqfkglmnvy";
    for (char letter : letters) {
        // Each letter as a one-phone word after a vowel, so it gets a label.
        const std::string word = std::string(letter == 'a' ? "A" : "a") + letter;
        const std::vector<std::string> lines = LinesOf(MakeLabels(ToLabelLetters(word), ""));
        ASSERT_GE(lines.size(), 3u) << letter;
        const std::string window = Field(lines[2], "");
        // The phone sits between the first '-' and the first '+' of the window.
        const std::string phone =
            window.substr(window.find('-') + 1, window.find('+') - window.find('-') - 1);
        EXPECT_EQ(voicePhones.count(phone), 1u) << letter << " gives " << phone;
    }
    // Loading a missing file still returns true. Labels then match the empty-table output, with x
    // shown as th as in WordPlacesAndClasses.
    EXPECT_TRUE(LoadLabelPhoneTable("/nonexistent/table")) << "no table: names as they stand";
    EXPECT_EQ(Field(LinesOf(MakeLabels("xA", ""))[1], ""), "x^pau-th+@=pau@1_2");
}

} // namespace
