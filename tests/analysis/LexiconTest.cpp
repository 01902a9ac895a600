// Every lookup of the lexicons on small files written for the test.

#include "LexiconFixture.h"

#include <gtest/gtest.h>

namespace {

// Runs the lookups of TLexicons against tiny lexicon files that LexiconFixture writes to a
// temporary folder. Add queues records per kind, and Load writes the file of every kind, empty
// ones too, then calls LoadLexicons, so each test adds its entries before loading and queries
// after. The tests cover word readings and their default, letter folding and hamza switches, the
// user dictionary, affixes, verbs, word pairs, context readings, abbreviation and phrase
// replacement, syllables, damaged or missing files, and whether the writer's output is repeatable.
// Results are checked against exact phonemes or record fields.
TEST(FindWord, ReturnsTheDefaultReadingWhereverItStands) {
    // The default reading is put first, then in the middle, then last, each time in a new fixture,
    // so the result cannot come from record order. The "مردم" entry checks that WordReadings
    // counts only the exact key: 3, not 4.
    for (int preferredAt = 0; preferredAt < 3; ++preferredAt) {
        LexiconFixture f;
        const char* readings[] = {"mard", "mord", "merd"};
        for (int i = 0; i < 3; ++i)
            f.Add(TLexiconKind::Words, A("مرد"),
                  WordRec(A("مرد"), readings[i], {TType::N1}, i == preferredAt ? 1 : 0,
                          i == preferredAt ? 0 : 1));
        f.Add(TLexiconKind::Words, A("مردم"), WordRec(A("مردم"), "mardom"));
        ASSERT_TRUE(f.Load());
        TWordsREC record;
        ASSERT_TRUE(f.Lexicons.FindWord(A("مرد"), record));
        EXPECT_EQ(record.Phonemes, readings[preferredAt]);
        EXPECT_EQ(f.Lexicons.WordReadings(A("مرد")).size(), 3U);
    }
}

// Of the four mark pairs, only Preferred 1 with Secondary 0 makes its reading win. Both marks set,
// neither set, or only Secondary set do not.
TEST(FindWord, OnlyPreferredOneAndSecondaryZeroIsTheDefault) {
    LexiconFixture f;
    const std::pair<std::uint8_t, std::uint8_t> marks[] = {{0, 0}, {1, 1}, {1, 0}, {0, 1}};
    const char* readings[] = {"unmarked", "both", "default", "secondary"};
    for (int i = 0; i < 4; ++i)
        f.Add(TLexiconKind::Words, A("سر"),
              WordRec(A("سر"), readings[i], {TType::N1}, marks[i].first, marks[i].second));
    ASSERT_TRUE(f.Load());
    TWordsREC record;
    ASSERT_TRUE(f.Lexicons.FindWord(A("سر"), record));
    EXPECT_EQ(record.Phonemes, "default");
}

// Keys stored with the Arabic kaf and yeh are found when typed with the Farsi kaf or with alef
// maksura. A miss returns false, leaves the record's Word empty and gives no readings, and the
// suffixed "کتابها" is not matched to "كتاب".
TEST(FindWord, FoldsKafAndYehAndMissesAbsentWords) {
    LexiconFixture f;
    f.Add(TLexiconKind::Words, A("كتاب"), WordRec(A("كتاب"), "ketAb"));
    f.Add(TLexiconKind::Words, A("ماهي"), WordRec(A("ماهي"), "mAhi"));
    ASSERT_TRUE(f.Load());
    TWordsREC record;
    EXPECT_TRUE(f.Lexicons.FindWord(A("کتاب"), record)); // Farsi kaf
    EXPECT_EQ(record.Phonemes, "ketAb");
    EXPECT_TRUE(f.Lexicons.FindWord(A("ماهى"), record)); // alef maksura
    EXPECT_FALSE(f.Lexicons.FindWord(A("کتابها"), record));
    EXPECT_TRUE(record.Word.empty());
    EXPECT_TRUE(f.Lexicons.WordReadings(A("کتابها")).empty());
}

// With Tabdil_Hamze off, the forms typed without hamza miss. With it on, they find the stored
// form, so "تاثير" returns the record keyed "تأثير". The "شان" check runs in both modes and must
// miss in each.
TEST(FindWord, HamzaVariantsOnlyWhenSwitchedOn) {
    struct Case {
        const char* Stored;
        const char* Typed;
    };
    const Case cases[] = {{"تأثير", "تاثير"}, {"مؤمن", "مومن"}, {"مسئله", "مسيله"}};
    for (bool on : {false, true}) {
        LexiconFixture f;
        for (const Case& c : cases)
            f.Add(TLexiconKind::Words, A(c.Stored), WordRec(A(c.Stored), "x"));
        f.Add(TLexiconKind::Words, A("شأن"), WordRec(A("شأن"), "Sawn"));
        ASSERT_TRUE(f.Load({.Tabdil_Hamze = on}));
        for (const Case& c : cases) {
            TWordsREC record;
            EXPECT_EQ(f.Lexicons.FindWord(A(c.Typed), record), on) << c.Typed;
            if (on) {
                EXPECT_EQ(record.Word, A(c.Stored));
            }
        }
        TWordsREC record;
        EXPECT_FALSE(f.Lexicons.FindWord(A("شان"), record)) << "never rewritten";
    }
}

// The user file holds UTF-8 lines of semicolon fields. Lines with three or five fields are
// dropped, which leaves 3 entries. A class N entry is found by FindWord with Index -1 and
// overrides the lexicon's reading of the same word (mAhey, not mAhi). A class F entry is served by
// FindVerb but not by FindWord.
TEST(UserDictionary, ComesFirstAndServesVerbsOnlyWithClassF) {
    LexiconFixture f;
    f.Add(TLexiconKind::Words, A("ماهي"), WordRec(A("ماهي"), "mAhi"));
    f.WriteUserDictionary("ماهی;ماهی;ماهِیْ;N\n" // UTF-8 file
                          "سورنا;سورنا;سورِنا;N\n"
                          "بي;دو;فیلد\n" // wrong field count: skipped
                          "رفتيم;رفتيم;رَفتیم;F\n"
                          "a;b;c;d;e\n");
    ASSERT_TRUE(f.Load());
    TWordsREC word;
    ASSERT_TRUE(f.Lexicons.FindWord(A("سورنا"), word));
    EXPECT_EQ(word.Index, -1);
    EXPECT_EQ(word.Phonemes, "surenA");
    EXPECT_EQ(word.Tags, TTagSet{TType::N1});
    ASSERT_TRUE(f.Lexicons.FindWord(A("ماهي"), word));
    EXPECT_EQ(word.Phonemes, "mAhey");
    const auto readings = f.Lexicons.WordReadings(A("ماهي"));
    // The user reading is listed first, under a negative number, and ReadWord accepts that number.
    ASSERT_EQ(readings.size(), 2U);
    EXPECT_LT(readings[0], 0);
    ASSERT_TRUE(f.Lexicons.ReadWord(readings[0], word));
    EXPECT_EQ(word.Phonemes, "mAhey");
    EXPECT_FALSE(f.Lexicons.FindWord(A("رفتيم"), word));
    TAfalREC verb;
    ASSERT_TRUE(f.Lexicons.FindVerb(A("رفتيم"), verb));
    EXPECT_EQ(verb.Phonemes, "raftim");
    EXPECT_EQ(f.Lexicons.UserDictionary().Count(), 3);
    EXPECT_EQ(f.Lexicons.UserDictionary().Find(A("بي")), 0);
}

// The same kind of entry written in cp1256 with a CRLF line end is read as well.
TEST(UserDictionary, ReadsCp1256Files) {
    LexiconFixture f;
    f.WriteUserDictionary(A("سورنا;سورنا;سورِنا;N") + "\r\n");
    ASSERT_TRUE(f.Load());
    TWordsREC word;
    ASSERT_TRUE(f.Lexicons.FindWord(A("سورنا"), word));
    EXPECT_EQ(word.Phonemes, "surenA");
}

// Sixteen readings of one suffix are added. Positions 0 and 14 come back as i0 and i14, in the
// order they were added.
TEST(Affixes, AtMostFifteenReadingsFirstOneFirst) {
    LexiconFixture f;
    for (int i = 0; i < 16; ++i) {
        TPasPishREC affix;
        affix.Affix = A("ی");
        affix.Phonemes = "i" + std::to_string(i);
        f.Add(TLexiconKind::Pas1, affix.Affix, affix);
    }
    TPasPishREC prefix;
    prefix.Affix = A("می");
    prefix.Phonemes = "mi";
    f.Add(TLexiconKind::Pish1, prefix.Affix, prefix);
    ASSERT_TRUE(f.Load());
    TAffixReadings readings;
    ASSERT_TRUE(f.Lexicons.FindSuffixReadings(A("ی"), readings));
    EXPECT_EQ(readings[0].Phonemes, "i0");
    EXPECT_EQ(readings[14].Phonemes, "i14");
    TPasPishREC first;
    ASSERT_TRUE(f.Lexicons.FindPrefix(A("می"), first));
    EXPECT_EQ(first.Phonemes, "mi");
    // A prefix is found only through FindPrefix: FindSuffix on it fails and clears Affix.
    EXPECT_FALSE(f.Lexicons.FindSuffix(A("می"), first));
    EXPECT_TRUE(first.Affix.empty());
}

// Every verb here gets the same infinitive; only the written form, phonemes, tags and Variant
// matter to these tests.
TAfalREC Verb(const char* written, const char* phonemes, TTagSet tags, std::uint8_t variant = 0) {
    TAfalREC verb;
    verb.Verb = A(written);
    verb.Phonemes = phonemes;
    verb.Tags = tags;
    verb.Variant = variant;
    verb.Infinitive = A("رفتن");
    return verb;
}

// FindVerb skips records with Variant 1. So "روم" gives the Variant 0 reading ravam, and "رفت",
// which has only a variant, misses, while VerbReadings still counts both readings of "روم".
// FindVerbAfter refuses F10 after "مي" and F2 after "از", but takes F2 after "نمی" and an F2 form
// that carries its own na with an empty previous word.
TEST(Verbs, VariantsAreSkippedAndThePreviousWordDecides) {
    LexiconFixture f;
    f.Add(TLexiconKind::Afal, A("روم"), Verb("روم", "rum", {TType::F3}, 1));
    f.Add(TLexiconKind::Afal, A("روم"), Verb("روم", "ravam", {TType::F2}));
    f.Add(TLexiconKind::Afal, A("نروم"), Verb("نروم", "naravam", {TType::F2}));
    f.Add(TLexiconKind::Afal, A("رو"), Verb("رو", "rav", {TType::F10}));
    f.Add(TLexiconKind::Afal, A("رفت"), Verb("رفت", "raft", {TType::F3}, 1));
    ASSERT_TRUE(f.Load());
    TAfalREC verb;
    ASSERT_TRUE(f.Lexicons.FindVerb(A("روم"), verb));
    EXPECT_EQ(verb.Phonemes, "ravam");
    EXPECT_FALSE(f.Lexicons.FindVerb(A("رفت"), verb)) << "only a variant";
    EXPECT_TRUE(f.Lexicons.FindVerb(A("رو"), verb));
    EXPECT_FALSE(f.Lexicons.FindVerbAfter(A("رو"), A("مي"), verb)) << "F10";
    EXPECT_FALSE(f.Lexicons.FindVerbAfter(A("روم"), A("از"), verb)) << "F2 needs mi";
    EXPECT_TRUE(f.Lexicons.FindVerbAfter(A("روم"), A("نمی"), verb));
    EXPECT_TRUE(f.Lexicons.FindVerbAfter(A("نروم"), "", verb)) << "F2 with its own na";
    EXPECT_EQ(f.Lexicons.VerbReadings(A("روم")).size(), 2U);
}

// The compound noun is stored with the Arabic kaf and found with the Farsi one. Both infinitives
// are kept under one noun, and only a stored infinitive matches. FindWordPair takes the words in
// order, so the reversed pair misses.
TEST(Pairs, CompoundVerbsWordPairsAndCoordinatedPairs) {
    LexiconFixture f;
    for (const char* infinitive : {"کردن", "شدن"}) {
        TAfal2REC compound;
        compound.Noun = A("كار"); // stored with the Arabic kaf, as the builder folds it
        compound.NounPhonemes = "kAr";
        compound.Infinitive = A(infinitive);
        f.Add(TLexiconKind::Afal2, compound.Noun, compound);
    }
    TWordTwoREC pair;
    pair.Word1 = A("آن");
    pair.Word2 = A("چه");
    pair.Joined = A("آنچه");
    pair.Phonemes = "wAnCe";
    f.Add(TLexiconKind::WordTwo, pair.Word2, pair, pair.Joined);
    pair.Word1 = A("هیچ");
    pair.Joined = A("هیچچه");
    f.Add(TLexiconKind::WordTwo, pair.Word2, pair, pair.Joined);
    TWordWordREC coordinated;
    coordinated.Word1 = A("گل");
    coordinated.Word2 = A("بلبل");
    coordinated.Phonemes1 = "gol";
    f.Add(TLexiconKind::WordWord, coordinated.Word1, coordinated);
    ASSERT_TRUE(f.Load());
    TAfal2REC compound;
    EXPECT_TRUE(f.Lexicons.IsCompoundVerb(A("کار"), A("شدن"), compound));
    EXPECT_EQ(compound.Infinitive, A("شدن"));
    EXPECT_FALSE(f.Lexicons.IsCompoundVerb(A("کار"), A("زدن"), compound));
    TWordTwoREC found;
    ASSERT_TRUE(f.Lexicons.FindWordPair(A("هیچ"), A("چه"), found));
    EXPECT_EQ(found.Joined, A("هیچچه"));
    EXPECT_FALSE(f.Lexicons.FindWordPair(A("چه"), A("آن"), found));
    // "آنچه" is found inside the suffixed "آنچهها", but "هیچچه" is not, so there is one result.
    const auto joined = f.Lexicons.FindJoinedExpressions(A("آنچهها"));
    ASSERT_EQ(joined.size(), 1U);
    EXPECT_EQ(joined[0].Phonemes, "wAnCe");
    TWordWordREC pairRecord;
    EXPECT_TRUE(f.Lexicons.FindCoordinatedPair(A("گل"), A("بلبل"), pairRecord));
    EXPECT_FALSE(f.Lexicons.FindCoordinatedPair(A("گل"), A("لای"), pairRecord));
}

// Two readings of "شیر" have ids 7 and 9, and context words are keyed to them. ContextReadings
// gives the ids in the order they were added, with one number per reading. ContextWordsOf(7) gives
// both words of reading 7; they are sorted here because their order is not part of the check.
TEST(Context, ReadingsOfAStemAndTheirContextWords) {
    LexiconFixture f;
    const std::pair<std::int64_t, const char*> readings[] = {{7, "Sir"}, {9, "Sir2"}};
    for (const auto& [id, phonemes] : readings) {
        TWord2REC reading;
        reading.Id = id;
        reading.Stem = A("شیر");
        reading.Phonemes = phonemes;
        f.Add(TLexiconKind::Word2, reading.Stem, reading);
    }
    for (const auto& [id, word] :
         std::vector<std::pair<int, const char*>>{{7, "جنگل"}, {9, "لیوان"}, {7, "شکار"}}) {
        TWord2_1REC context;
        context.ReadingId = id;
        context.ContextWord = A(word);
        f.Add(TLexiconKind::Word2_1, context.ContextWord, context);
    }
    ASSERT_TRUE(f.Load());
    std::vector<std::int64_t> numbers, ids;
    f.Lexicons.ContextReadings(A("شیر"), numbers, ids);
    EXPECT_EQ(ids, (std::vector<std::int64_t>{7, 9}));
    EXPECT_EQ(numbers.size(), 2U);
    auto words = f.Lexicons.ContextWordsOf(7);
    std::sort(words.begin(), words.end());
    EXPECT_EQ(words, (std::vector<AnsiString>{A("جنگل"), A("شکار")}));
}

// Spaces pad each replacement, and the Persian digits come out as ASCII, as the expected strings
// show. The "ص" inside "خاص" is left alone. A phrase key that holds spaces is replaced as a whole.
TEST(ReplaceAbbreviationsAndPhrases, ExpandsBesidePunctuationButNotInsideWords) {
    LexiconFixture f;
    TAbbreviationREC abbreviation;
    abbreviation.Abbreviation = A("ص");
    abbreviation.Expansion = A("صفحه");
    f.Add(TLexiconKind::Abbreviation, abbreviation.Abbreviation, abbreviation);
    TEbaratREC phrase;
    phrase.Key = A("ان شاء الله");
    phrase.Text = A("انشالله");
    f.Add(TLexiconKind::Ebarat, phrase.Key, phrase);
    ASSERT_TRUE(f.Load({.Tabdil_Abbreviation = true, .Tabdil_Ebarat = true}));
    struct Case {
        const char* Text;
        const char* Expected;
    };
    const Case cases[] = {{"ص ۱۲", " صفحه 12 "},
                          {"کدام ص؟", " کدام  صفحه ؟ "},
                          {"(ص", " ( صفحه  "},
                          {"خاص. ص!", " خاص.  صفحه ! "}};
    for (const Case& c : cases) {
        AnsiString text = A(c.Text);
        f.Lexicons.ReplaceAbbreviationsAndPhrases(text);
        EXPECT_EQ(text, A(c.Expected)) << c.Text;
    }
    AnsiString text = A("برو ان شاء الله");
    f.Lexicons.ReplaceAbbreviationsAndPhrases(text);
    EXPECT_EQ(text, A(" برو  ") + "\xFF" + A("انشالله") + "\xFF  ");
}

// Load with default settings leaves the abbreviation switch off, so the text comes back unchanged.
TEST(ReplaceAbbreviationsAndPhrases, DoesNothingWhenSwitchedOff) {
    LexiconFixture f;
    TAbbreviationREC abbreviation;
    abbreviation.Abbreviation = A("ص");
    abbreviation.Expansion = A("صفحه");
    f.Add(TLexiconKind::Abbreviation, abbreviation.Abbreviation, abbreviation);
    ASSERT_TRUE(f.Load());
    AnsiString text = A("ص ۱۲");
    f.Lexicons.ReplaceAbbreviationsAndPhrases(text);
    EXPECT_EQ(text, A("ص ۱۲"));
}

// Syllable lookups are case-sensitive: "ba" and "bA" are separate records and "Ba" misses.
// SyllableEciForm returns "bad" for the stored "ECI:bad;". SyllableSound returns the blob given
// for "bA", and an empty string for a syllable without a blob or one that is absent.
TEST(Syllables, ExactCaseAndTheSoundBlob) {
    LexiconFixture f;
    for (const char* syllable : {"ba", "bA", "BA", "bad"}) {
        THejaREC record;
        record.Syllable = syllable;
        record.EciForm = std::string("ECI:") + syllable + ";";
        record.PhoList = "b,a";
        record.PhoValues1 = "10,x";
        record.PhoValues2 = "20,30";
        record.PhoValues3 = "5";
        f.Add(TLexiconKind::Heja, record.Syllable, record, {},
              syllable == std::string("bA") ? "the sound of bA" : "");
    }
    ASSERT_TRUE(f.Load());
    THejaREC record;
    ASSERT_TRUE(f.Lexicons.SyllableExists("bA", record));
    EXPECT_EQ(record.Syllable, "bA");
    ASSERT_TRUE(f.Lexicons.SyllableExists("ba", record));
    EXPECT_EQ(record.Syllable, "ba");
    EXPECT_FALSE(f.Lexicons.SyllableExists("Ba", record));
    EXPECT_EQ(f.Lexicons.SyllableEciForm("bad"), "bad");
    EXPECT_EQ(f.Lexicons.SyllablePhoLines("ba"), "b 85 95 80\r\na 75 105 75\r\n");
    EXPECT_EQ(f.Lexicons.SyllableSound("ba"), "") << "no blob";
    EXPECT_EQ(f.Lexicons.SyllableSound("bA"), "the sound of bA");
    EXPECT_EQ(f.Lexicons.SyllableSound("Ba"), "");
}

TEST(DamagedFiles, ReadAsEmptyOrNotFound) {
    LexiconFixture f;
    f.Add(TLexiconKind::Words, A("كتاب"), WordRec(A("كتاب"), "ketAb"));
    f.Add(TLexiconKind::Words, A("ما"), WordRec(A("ما"), "mA"));
    ASSERT_TRUE(f.Load());
    const std::string good = f.FileBytes(TLexiconKind::Words);
    // Offsets are measured from the wrapped header and record sizes, so a case can aim at one part
    // of the file.
    const std::size_t header = WrappedHeaderSize(TLexiconKind::Words);
    struct Case {
        const char* What;
        std::size_t At;
        bool Found;
    };
    // lastRecord is the offset at which the final record starts.
    const std::size_t lastRecord = good.size() - WrappedRecordSize(TLexiconKind::Words);
    const Case cases[] = {{"header", header - 3, false},
                          {"key block", header + 3, false},
                          {"the other record", lastRecord + 3 + 111 + 2 + 4, true}};
    for (const Case& c : cases) {
        std::string bytes = good;
        // XOR with 0x55 always changes the byte. In the header or key block the file still loads
        // but the word is not found; in the other record, the lookup still succeeds.
        bytes[c.At] = static_cast<char>(bytes[c.At] ^ 0x55);
        f.WriteBytes("Words.Dat", bytes);
        std::string error;
        ASSERT_TRUE(f.Lexicons.LoadLexicons(f.Path(), error)) << c.What;
        TWordsREC record;
        EXPECT_EQ(f.Lexicons.FindWord(A("كتاب"), record), c.Found) << c.What;
    }
    // Files cut to 0 bytes, 10 bytes and one byte short still load without error. Reads by an
    // index past the end fail, and so do negative indexes that name no user entry.
    for (std::size_t cut : {std::size_t{0}, std::size_t{10}, good.size() - 1}) {
        f.WriteBytes("Words.Dat", good.substr(0, cut));
        std::string error;
        ASSERT_TRUE(f.Lexicons.LoadLexicons(f.Path(), error));
        TWordsREC record;
        f.Lexicons.FindWord(A("ما"), record);
        EXPECT_FALSE(f.Lexicons.ReadWord(5, record));
        EXPECT_FALSE(f.Lexicons.ReadWord(-1, record)) << "no user entry";
        TAfalREC verb;
        EXPECT_FALSE(f.Lexicons.ReadVerb(-3, verb)) << "no user entry";
        EXPECT_FALSE(f.Lexicons.ReadVerb(1, verb));
    }
}

// Deleting one file after a good load makes the next LoadLexicons fail with that file's name in
// error, after which lookups miss. FreeLexicons may then be called twice.
TEST(DamagedFiles, AMissingFileFailsTheLoadWithItsName) {
    LexiconFixture f;
    ASSERT_TRUE(f.Load());
    std::remove((f.Path() + "Word2_1.Dat").c_str());
    std::string error;
    EXPECT_FALSE(f.Lexicons.LoadLexicons(f.Path(), error));
    EXPECT_NE(error.find("Word2_1.Dat"), std::string::npos) << error;
    TWordsREC record;
    EXPECT_FALSE(f.Lexicons.FindWord(A("ما"), record));
    f.Lexicons.FreeLexicons();
    f.Lexicons.FreeLexicons(); // a second call does nothing
}

// Two fixtures given the same entries in the same order write byte-identical Words files. Their
// WordTwo files, which have no entries, also match.
TEST(Writer, TheSameEntriesGiveTheSameBytes) {
    LexiconFixture a, b;
    for (LexiconFixture* f : {&a, &b}) {
        f->Add(TLexiconKind::Words, A("ما"), WordRec(A("ما"), "mA"));
        f->Add(TLexiconKind::Words, A("آب"), WordRec(A("آب"), "wAb"));
    }
    EXPECT_EQ(a.FileBytes(TLexiconKind::Words), b.FileBytes(TLexiconKind::Words));
    EXPECT_EQ(a.FileBytes(TLexiconKind::WordTwo), b.FileBytes(TLexiconKind::WordTwo));
}

} // namespace
