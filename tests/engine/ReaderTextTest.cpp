// The reader's text preparation and the mixed reader's cutting into runs.

#include "FarsiLatinTTS.h"
#include "ReadString.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::ElementsAre;

namespace {

// Test texts are written in UTF-8 and compared in cp1256.
AnsiString A(const char* utf8) {
    return Utf8ToAnsi(utf8);
}

TEST(ReadNumber, SaysNumbersInGroupsWithTheConnective) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"0", "0"},
        {"007", "7"},
        {"10", "ده"},
        {"12", "دوازده"},
        {"20", "بيست"},
        {"25", "بيستو 5"},
        {"105", "صدو 5"},
        {"999", "نهصدو نودو 9"},
        {"1000", "1 هزار "},
        {"1001", "1 هزارو 1"},
        {"21000", "بيستو 1 هزار "},
        {"1000000", "1 ميليون "},
        {"1000001", "1 ميليونو 1"},
        {"2005000", "2 ميليونو 5 هزار "},
        {"123456789012",
         "صدو بيستو 3 ميلياردو چهارصدو پنجاهو 6 ميليونو هفتصدو هشتادو 9 هزارو دوازده"},
    };
    // The digit string is streamed as the failure message, so a mismatch names the input that
    // produced it.
    for (const auto& [digits, words] : cases)
        EXPECT_EQ(ReadNumber(digits), A(words)) << digits;
}

TEST(ReadNumber, LongDigitRunsAreSaidDigitByDigit) {
    const AnsiString forty(40, '7');
    const AnsiString said = ReadNumber(forty);
    // Forty sevens come back as 80 bytes, each digit followed by a space, as the first four bytes
    // "7 7 " show.
    EXPECT_EQ(said.size(), 80u);
    EXPECT_EQ(said.substr(0, 4), "7 7 ");
}

TEST(ReaderText, CleansJoinsVerbPrefixesAndTokenizesByKind) {
    // CR LF and runs of spaces collapse to one space, both ends are trimmed, and the doubled
    // parentheses become a single pair.
    EXPECT_EQ(CleanReaderText(A("  a\r\nb   ((c))  ")), "a b (c)");
    EXPECT_EQ(CleanReaderText(A("مي روم و نمي آيم")), A("ميروم و نميآيم"));
    EXPECT_EQ(CleanReaderText("   "), "");
    // The tab is kept as a token. The digits are split off from the letters before them and spoken
    // as a number word: "12" becomes "دوازده".
    EXPECT_THAT(TokenizeReaderText(A("سلام\tabc12,؟ x")),
                ElementsAre(A("سلام"), "\t", "abc", A("دوازده"), ",", A("؟"), "x"));
    // ReadNumber leaves a space after "هزار", but no empty token comes from it.
    EXPECT_THAT(TokenizeReaderText("1000"), ElementsAre("1", A("هزار")));
    EXPECT_THAT(TokenizeReaderText("\t\t"), ElementsAre("\t", "\t"));
}

TEST(ReaderText, KasraEndingAWordBecomesAPieceOfItsOwn) {
    EXPECT_EQ(SplitKasre(A("كتابِ من")), A("كتا") + "\x07 " + A("بِ من"));
    EXPECT_EQ(SplitKasre(A("كتابِ")), A("كتا") + "\x07 " + A("بِ"));
    EXPECT_EQ(SplitKasre(A("بِ")), A("بِ")) << "too near the start";
    EXPECT_EQ(SplitKasre(A("كتابِي")), A("كتابِي")) << "not at the end of a word";
    // The byte that SplitKasre inserts comes out of the tokenizer as a token of its own, between
    // the two pieces.
    EXPECT_THAT(TokenizeReaderText(SplitKasre(A("كتابِ"))), ElementsAre(A("كتا"), "\x07", A("بِ")));
}

TEST(MixedReaderRuns, CutsTextIntoFarsiAndLatinRuns) {
    // Digits alone fall into a Latin run, while digits after Farsi stay in the Farsi run. Text of
    // spaces alone gives no runs at all.
    const std::vector<std::pair<AnsiString, std::vector<AnsiString>>> cases = {
        {A("Hello سلام 12"), {"EHello ", "F" + A("سلام 12 ")}},
        {"123", {"E123 "}},
        {"   ", {}},
        {A("سلام Hi, there سلام"), {"F" + A("سلام "), "EHi, there ", "F" + A("سلام ")}},
        // A TAB at the end of a run starts the next one, which reports the new line.
        {A("Hello\tسلام"), {"EHello", "F\t" + A("سلام ")}},
        {"\tHello", {"E\tHello "}},
    };
    for (const auto& [text, runs] : cases)
        EXPECT_EQ(TFarsiLatinTTS::SplitRuns(text), runs) << AnsiToUtf8(text);
}

} // namespace
