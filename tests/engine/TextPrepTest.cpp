// The full engine's text preparation on real texts: normalisation, sentence
// and piece cutting, tokens, the symbol rule and syllable units.

#include "TextPrep.h"

#include "../analysis/LexiconFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace textprep;
using testing::ElementsAre;
using testing::ElementsAreArray;

namespace {

// Converts each UTF-8 literal with A, keeping the list's order, so that expected token lists can
// be written in readable script.
std::vector<AnsiString> Ansi(std::initializer_list<const char*> utf8) {
    std::vector<AnsiString> texts;
    for (const char* text : utf8)
        texts.push_back(A(text));
    return texts;
}

// The sentences of a text as the engine cuts them (each sentence's pieces in order).
std::vector<AnsiString> Pieces(const AnsiString& text, int limit = 100, bool readNumbers = false) {
    std::vector<AnsiString> pieces;
    std::string_view rest = text;
    while (!rest.empty()) {
        std::size_t end = SentenceEnd(rest);
        // An end of zero means no sentence mark was found, so the whole rest counts as one
        // sentence; without this, remove_prefix(0) would leave rest unchanged and the loop would
        // never end.
        if (end == 0)
            end = rest.size();
        // Every sentence is cut with the same limit and number setting, and all pieces go into one
        // flat list, so a test cannot see where one sentence stopped.
        for (const AnsiString& piece : CutPieces(rest.substr(0, end), limit, readNumbers))
            pieces.push_back(piece);
        // Exactly end characters are dropped, so the mark stays with the sentence before it: in
        // "سلام Hello World. خوبي" the dot ends the Latin piece and " خوبي" starts with the blank.
        rest.remove_prefix(end);
    }
    return pieces;
}

TEST(NormaliseSpeechText, FoldsLettersBlanksMarksAndPunctuation) {
    // A lone comma is spelled out, while commas and semicolons inside a text only become their
    // Latin forms; a ZWNJ gains a blank after it, a newline gains one before it, blank runs shrink
    // to one and are trimmed, and tatweel goes inside a word but stays alone.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {",", "kAmA"},
        {"،", "kAmA"},
        {"کتاب", "كتاب"},                           // Farsi kaf to Arabic kaf
        {"ی", "ي"},                                 // the yeh forms
        {"کتاب‌ها", "كتاب\xE2\x80\x8C ها"}, // ZWNJ followed by a blank
        {"  سلام   دنیا  ", "سلام دنيا"},
        {"سـلام", "سلام"}, // tatweel dropped
        {"ـ", "ـ"},        // a lone tatweel stays
        {"a\nb", "a \nb"},
        {"الف، ب؛ پ", "الف, ب; پ"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(NormaliseSpeechText(A(in)), A(out)) << in;
}

TEST(SentenceEnd, SkipsPunctuationInsideNumbersAndRunsOfDots) {
    // The end counts characters up to and including the mark: "صبر... بعد" gives 6 (three letters
    // and the whole run of dots), "عدد 3.14 است." skips the decimal point and gives 13, and colons
    // or commas between digits give 0, as does the empty text.
    const std::vector<std::pair<std::string, std::size_t>> cases = {
        {"سلام. خوبي", 5},      {"عدد 3.14 است.", 13}, {"ساعت 12:30 است", 0},
        {"صبر... بعد", 6},      {"چرا؟ نه", 4},        {"", 0},
        {"1,000,000 تومان", 0}, {"الف - ب", 5},
    };
    for (const auto& [text, end] : cases)
        EXPECT_EQ(SentenceEnd(A(text)), end) << text;
}

TEST(CutPieces, SeparatesLatinStretchesAndLongRuns) {
    // A Latin stretch starts with LatinMark and takes the blank after it, while in the second text
    // the blank before "Hello" stays with the Persian piece.
    EXPECT_THAT(Pieces(A("Hello سلام")), ElementsAre(LatinMark + AnsiString("Hello "), A("سلام")));
    EXPECT_THAT(Pieces(A("سلام Hello World. خوبي")),
                ElementsAre(A("سلام "), LatinMark + AnsiString("Hello World."), A(" خوبي")));
    // 25 letters without a blank, limit 20: cut after the 21st.
    const AnsiString run(25, '\xC8');
    EXPECT_THAT(Pieces(run, 20), ElementsAre(run.substr(0, 21), run.substr(21)));
    // 150 letters, limit 100: cut after the 101st.
    const AnsiString longRun(150, '\xC8');
    EXPECT_THAT(Pieces(longRun), ElementsAre(longRun.substr(0, 101), longRun.substr(101)));
    // Blanks reset the count: words of a sentence stay together.
    EXPECT_THAT(Pieces(A("يك دو سه چهار")), ElementsAre(A("يك دو سه چهار")));
}

TEST(CutPieces, RecordedWordVoiceReadsNumbersAsWords) {
    // With readNumbers set, 125 becomes words padded with a blank on each side, which is why two
    // blanks stand around it in the expected piece.
    EXPECT_THAT(Pieces(A("ساعت 125 تومان"), 100, true),
                ElementsAre(A("ساعت  صد و بيست و پنج  تومان")));
    // Inside a Latin stretch a number stays.
    EXPECT_THAT(Pieces(A("Windows 10"), 100, true),
                ElementsAre(LatinMark + AnsiString("Windows 10")));
}

TEST(Tokenise, CutsRealSentencesIntoTokens) {
    // A point between digits stays in the number but splits letters; dots stay together as a run;
    // "!" and "؟" are split apart; ZWNJ stays with its word; thousands commas and a time colon
    // stay in the number; and digits split from letters, as in Word2Vec.
    const std::vector<std::pair<std::string, std::vector<AnsiString>>> cases = {
        {"3.14", {"3.14"}},
        {"a.b", {"a", ".", "b"}},
        {"صبر...", Ansi({"صبر", "..."})},
        {"چرا!؟", Ansi({"چرا", "!", "؟"})},
        {"كتاب‌ هاي من", Ansi({"كتاب‌", "هاي", "من"})},
        {"قيمت 1,000,000 ريال", Ansi({"قيمت", "1,000,000", "ريال"})},
        {"ساعت 12:30", Ansi({"ساعت", "12:30"})},
        {"Word2Vec", {"Word", "2", "Vec"}},
        {"(سلام)", Ansi({"(", "سلام", ")"})},
    };
    // ElementsAreArray checks the whole list in order, so an extra or missing token fails as well
    // as a wrong one.
    for (const auto& [text, tokens] : cases)
        EXPECT_THAT(Tokenise(A(text)), ElementsAreArray(tokens)) << text;
}

TEST(Tokenise, ReadsSlashedDatesAsWords) {
    // Only the ends, the absence of '/' and the count are checked, so the date may become any
    // words, as long as it does not stay one slashed token.
    const std::vector<AnsiString> tokens = Tokenise(A("تاريخ 1385/05/12 است"));
    EXPECT_EQ(tokens.front(), A("تاريخ"));
    EXPECT_EQ(tokens.back(), A("است"));
    for (const AnsiString& token : tokens)
        EXPECT_EQ(token.find('/'), AnsiString::npos) << AnsiToUtf8(token);
    // With the first and last tokens fixed, more than three tokens means the date gave at least
    // two tokens between them.
    EXPECT_GT(tokens.size(), 3U);
}

TEST(Tokenise, KeepsEscapePairsWhole) {
    // Each of the two marks becomes a Zwnj followed by its own second byte, and Tokenise keeps
    // each pair as one token instead of cutting at the Zwnj.
    const AnsiString text = EscapeBreakChars(A("الف؟ ب،"), A("?,"));
    EXPECT_THAT(Tokenise(text),
                ElementsAre(A("الف"), AnsiString{Zwnj, '\x15'}, A("ب"), AnsiString{Zwnj, '\x16'}));
}

TEST(RemoveControlChars, KeepsInnerLineEndsAndEscapes) {
    // The literal is split after "\x07" because "\x07c" would otherwise be read as one longer hex
    // escape; the leading carriage return and the bell byte go, while the inner one between c and
    // d stays.
    EXPECT_EQ(RemoveControlChars(AnsiString("\rab\x07"
                                            "c\rd")),
              "abc\rd");
    // A control byte right after a Zwnj survives as the second half of an escape pair, while the
    // trailing '\x02' is dropped.
    EXPECT_EQ(RemoveControlChars(AnsiString{'a', Zwnj, '\x15', '\x02'}),
              (AnsiString{'a', Zwnj, '\x15'}));
}

TEST(SpaceDigits, SetsNumbersApartForTheWordVoice) {
    // Digits get a blank on each side where letters touch them; a number at the start still gets a
    // leading blank, the decimal point stays inside, and nothing is added after the end.
    EXPECT_EQ(SpaceDigits(A("ساعت10صبح")), A("ساعت 10 صبح"));
    EXPECT_EQ(SpaceDigits("3.5kg"), " 3.5 kg");
    EXPECT_EQ(SpaceDigits("12"), " 12");
}

TEST(ReadSymbols, ReadsLonePunctuationOnly) {
    // With the flag off, a symbol between letters stays as written and only a token that is all
    // punctuation is named, padded with blanks; the run of dots after the leading control byte is
    // named once.
    EXPECT_EQ(ReadSymbols("x-y", false), "x-y");
    EXPECT_EQ(ReadSymbols("-", false), " dash ");
    EXPECT_EQ(ReadSymbols("\x01...", false), " dot ");
    // With the flag on, every symbol is named; the blank already after ":" remains, which gives
    // the two blanks before "b".
    EXPECT_EQ(ReadSymbols("x-y", true), "x dash y");
    EXPECT_EQ(ReadSymbols("a: b!", true), "a kolon  b exclaime ");
}

TEST(SpokenName, NamesLettersTheRecordingsSayApart) {
    // A comma is named, one letter is named twice over, a number word becomes its digit, and an
    // ordinary letter comes back unchanged.
    EXPECT_EQ(SpokenName(","), "kAmA");
    EXPECT_EQ(SpokenName(A("پ")), "pe pe");
    EXPECT_EQ(SpokenName(A("هفت")), "7");
    EXPECT_EQ(SpokenName(A("ب")), A("ب"));
}

TEST(IsLatinChar, LeavesBlankAndBracketsToTheRecordings) {
    // Each char is cast to unsigned char so that a byte above 0x7F is not passed as a negative
    // value; letters, digits, most ASCII symbols and tab count as Latin.
    for (char c : std::string("aZ09#.@\\|~\t"))
        EXPECT_TRUE(IsLatinChar(static_cast<unsigned char>(c))) << c;
    // The blank, the listed punctuation and brackets are not Latin, nor is the high byte '\xC8'.
    for (char c : std::string(" !\"(),-:;?[]{}\xC8"))
        EXPECT_FALSE(IsLatinChar(static_cast<unsigned char>(c))) << c;
}

// Builds a one-word record: the word goes through A, the phonemes are stored as written, and tags
// default to none.
TWordInfo Record(const char* word, const char* phonemes, TTagSet tags = {}) {
    TWordInfo info;
    info.Word = A(word);
    info.Phonemes = phonemes;
    info.Tags = tags;
    return info;
}

TEST(SpokenPhonemes, SilencesSymbolsExceptInNumbersAndShortTexts) {
    const TTagSet symbol{TType::SY};
    // The "." stands beside the A1-tagged "3", and "/" lies between 3 and 5, so both SY records
    // are spoken although both flags are off.
    const std::vector<TWordInfo> sentence = {Record("كتاب", "ketAb"), Record(".", "noqte", symbol),
                                             Record("3", "se", {TType::A1}),
                                             Record("/", "momayyez", symbol), Record("5", "panj")};
    EXPECT_EQ(SpokenPhonemes(sentence, 0, false, false), "ketAb");
    EXPECT_EQ(SpokenPhonemes(sentence, 1, false, false), "noqte"); // beside a number
    EXPECT_EQ(SpokenPhonemes(sentence, 3, false, false), "momayyez");
    // In a short sentence without a number, the "!" is silent unless either of the two flags is
    // set.
    const std::vector<TWordInfo> alone = {Record("كتاب", "ketAb"), Record("!", "taajjob", symbol)};
    EXPECT_EQ(SpokenPhonemes(alone, 1, false, false), "");
    EXPECT_EQ(SpokenPhonemes(alone, 1, true, false), "taajjob");
    EXPECT_EQ(SpokenPhonemes(alone, 1, false, true), "taajjob");
    // The second record is default-built and then given a Zwnj pair as its word with empty
    // phonemes; the pair itself comes back as the spoken text.
    const std::vector<TWordInfo> escape = {Record("x", ""), {}};
    std::vector<TWordInfo> withPair = escape;
    withPair[1].Word = AnsiString{Zwnj, '\x15'};
    EXPECT_EQ(SpokenPhonemes(withPair, 1, false, false), withPair[1].Word);
}

// A letter standing alone is said by its name when its reading has no vowel;
// a letter read with a vowel, a longer word or a Latin letter keeps its reading.
TEST(SpokenPhonemes, LoneLettersWithoutAVowelAreReadByName) {
    // The fourth argument is set in every case: ش read "S" becomes "Sin", ة with an empty reading
    // becomes "te", while و read "va", the three-letter word and the Latin x keep their readings,
    // even an empty one.
    const std::vector<std::pair<TWordInfo, AnsiString>> cases = {
        {Record("ش", "S"), "Sin"}, {Record("م", "m"), "mim"}, {Record("ة", ""), "te"},
        {Record("پ", "p"), "pe"},  {Record("و", "va"), "va"}, {Record("شمه", "Smh"), "Smh"},
        {Record("x", ""), ""},
    };
    // Each record is a one-word sentence at index 0.
    for (const auto& [record, spoken] : cases)
        EXPECT_EQ(SpokenPhonemes({record}, 0, false, true), spoken) << record.Word;
}

class SyllabifyTest : public testing::Test {
protected:
    void SetUp() override {
        // Twelve syllables go into the Heja lexicon, each as its own key and record; all but
        // "dArd" get "RIFF" as the last argument, and the tests below treat "dArd" as the
        // unrecorded syllable.
        for (const char* syllable :
             {"ke", "tAb", "hA", "ye", "xA", "ha", "ram", "dArd", "wA", "meh", "red", "mah"})
            Fixture.Add(TLexiconKind::Heja, syllable, THejaREC{syllable, "ECI:x;", "", "", "", ""},
                        {}, std::string(syllable) == "dArd" ? "" : "RIFF");
        // An ASSERT in SetUp stops the test when loading fails, so no case runs on an empty
        // inventory.
        ASSERT_TRUE(Fixture.Load());
    }
    std::vector<AnsiString> Units(const char* phonemes, int backEnd = 0) {
        // The settings pair is the back end and the cluster vowel, fixed to "e" for the tests that
        // use this helper.
        return Syllabify(phonemes, Fixture.Lexicons, {backEnd, "e"});
    }
    LexiconFixture Fixture;
};

TEST_F(SyllabifyTest, CutsPronunciationsIntoSyllables) {
    // Pronunciations are cut into the inventory's syllables in order; the empty one gives no
    // units.
    EXPECT_THAT(Units("ketAb"), ElementsAre("ke", "tAb"));
    EXPECT_THAT(Units("ketAbhAye"), ElementsAre("ke", "tAb", "hA", "ye"));
    EXPECT_THAT(Units("xAharam"), ElementsAre("xA", "ha", "ram"));
    EXPECT_THAT(Units("A"), ElementsAre("wA")); // glottal stop before the first vowel
    EXPECT_THAT(Units(""), ElementsAre());
}

TEST_F(SyllabifyTest, UnrecordedClosingSyllableSplitsForTheRecordedVoices) {
    // With back end 0, the unrecorded "dArd" becomes "dA" and "red", with e put into the final rd
    // cluster; with back end 3 it stays whole.
    EXPECT_THAT(Units("dArd", 0), ElementsAre("dA", "red"));
    EXPECT_THAT(Units("dArd", 3), ElementsAre("dArd"));
}

// A pronunciation that gives no syllable (no vowel, or only a closing
// syllable the inventory lacks) is not dropped: the cluster vowel goes between
// its consonants, e when the settings name none.
TEST_F(SyllabifyTest, WordsWithoutASyllableTakeTheClusterVowel) {
    struct TCase {
        const char* phonemes;
        const char* clusterVowel;
        int backEnd;
        std::vector<AnsiString> units;
    };
    // "Smh" has no vowel, so e (or the named a) goes after each consonant but the last: Se, meh or
    // Sa, mah; an empty vowel falls back to e; "kArd", absent from the inventory, splits even with
    // back end 3, while "dArd" does not.
    const TCase cases[] = {
        {"Smh", "", 3, {"Se", "meh"}},  {"Smh", "e", 0, {"Se", "meh"}},
        {"Smh", "a", 3, {"Sa", "mah"}}, {"S", "", 0, {"Se"}},
        {"kArd", "", 3, {"kA", "red"}}, {"dArd", "", 3, {"dArd"}},
    };
    // Syllabify is called directly so that each case can name its own cluster vowel instead of the
    // helper's "e".
    for (const TCase& c : cases)
        EXPECT_EQ(Syllabify(c.phonemes, Fixture.Lexicons, {c.backEnd, c.clusterVowel}), c.units)
            << c.phonemes << " " << c.clusterVowel;
}

} // namespace
