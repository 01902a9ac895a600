// The verb table's records in the analysis: a rare verb is read as a verb only
// where no common word or verb has the spelling of its form.

#include "AnalysisFixture.h"
#include "Conjugation.h"
#include "WordAnalysis.h"

#include <gtest/gtest.h>

namespace {

// Builds one verb-table row from the infinitive, past and present with their phonemes and the rare
// flag. The infinitive's phonemes appear twice, second and seventh, and the two fields after the
// seventh are empty. The دمیدن row in SetUp fills those three fields itself, with a prefixed
// infinitive reading, the prefix and its phonemes.
TVerbRow Verb(const char* infinitive, const char* phonemes, const char* past,
              const char* pastPhonemes, const char* present, const char* presentPhonemes,
              bool rare) {
    return {infinitive,      phonemes, past, pastPhonemes, present,
            presentPhonemes, phonemes, "",   "",           rare};
}

// Loads a lexicon of plain words, two affixes and the verb records that VerbRecords builds from a
// small table. Every word is also entered in a TVerbRivals, so VerbRecords sees each spelling that
// competes with a verb form.
class RareVerbTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Collects the readings the verb forms compete with, keyed by folded spelling in three
        // maps: words (checked or drafted), prefixes and suffixes.
        TVerbRivals rivals;
        struct Word {
            const char* Written;
            const char* Phonemes;
            bool Checked; // else a drafted word, whose reading is a guess
        };
        const Word words[] = {
            {"رنج", "ranj", true},         {"برنج", "berenj", true}, {"نیاز", "niyAz", true},
            {"تند", "tond", true},         {"این", "win", true},     {"رنجید", "ranjid", false},
            {"برنجید", "berenjid", false}, {"درد", "dard", true},    {"دمی", "dami", true},
        };
        // Each word goes both into the lexicon and into the rivals. A drafted word bars a verb
        // reading only when its reading differs: رنجید (ranjid, the same as the past) still reads
        // as the verb below, while برنجید (berenjid) does not.
        for (const Word& word : words) {
            AddWord(f, word.Written, word.Phonemes);
            (word.Checked ? rivals.Words : rivals.Drafts)[FoldedAnsi(word.Written)].push_back(
                {word.Phonemes, {TType::N1}});
        }
        // The prefixes ب and در and the suffixes ی and م are rivals too. A form that splits into
        // one of them plus a checked word, such as دردم or دردمی, therefore keeps its word
        // reading.
        rivals.Prefixes[FoldedAnsi("ب")].push_back({"be", {TType::F}});
        rivals.Prefixes[FoldedAnsi("در")].push_back({"dar", {TType::N1}});
        // در must also be a Pish1 affix so the analyser itself can split دردمی into the prefix and
        // the word دمی.
        f.Add(TLexiconKind::Pish1, A("در"), AffixRec(A("در"), "dar", {TType::N1}, {TType::N1}));
        for (const auto& [suffix, phonemes] : {std::pair{"ی", "i"}, {"م", "am"}}) {
            rivals.Suffixes[FoldedAnsi(suffix)].push_back({phonemes, {TType::N1}});
            f.Add(TLexiconKind::Pas1, A(suffix),
                  AffixRec(A(suffix), phonemes, {TType::N1}, {TType::N1}));
        }
        // The rare مانستن comes first, so the table's order alone would let
        // its "ماند" (mAnad) win over the past of ماندن.
        const std::vector<TVerbRow> verbs = {
            Verb("مانستن", "mAnestan", "مانست", "mAnest", "مان", "mAn", true),
            Verb("ماندن", "mAndan", "ماند", "mAnd", "مان", "mAn", false),
            Verb("رنجیدن", "ranjidan", "رنجید", "ranjid", "رنج", "ranj", true),
            Verb("یازیدن", "yAzidan", "یازید", "yAzid", "یاز", "yAz", true),
            Verb("تنیدن", "tanidan", "تنید", "tanid", "تن", "tan", true),
            {"دمیدن", "damidan", "دمید", "damid", "دم", "dam", "dardamidan", "در", "dar", true},
        };
        // Every record VerbRecords returns is added to the Afal lexicon before Load. The cases
        // below see the rivals' effect only through how the analyser reads the forms.
        for (const TAfalREC& record : VerbRecords(verbs, rivals))
            f.Add(TLexiconKind::Afal, record.Verb, record);
        ASSERT_TRUE(f.Load());
    }

    LexiconFixture f;
};

// Each case analyses its words as one sentence and checks only the last word: its phonemes, and
// whether it took the verb reading.
TEST_F(RareVerbTest, CommonSpellingsWinAndTheOtherFormsReadAsTheVerb) {
    struct Case {
        std::initializer_list<const char*> Words;
        const char* Phonemes; // of the last word
        bool Verb;
        const char* Why;
    };
    const Case cases[] = {
        {{"این", "برنج"}, "berenj", false, "a checked word, not the imperative beranj"},
        {{"این", "نیازی"}, "niyAzi", false, "a checked word with an ending, not nayAzi"},
        {{"این", "دردم"}, "dardam", false, "a checked word with an ending, said as the verb"},
        {{"این", "دردمی"}, "dardami", false, "a checked word after a prefix (در دمی)"},
        {{"این", "رنجید"}, "ranjid", true, "a past no common word says otherwise"},
        {{"این", "برنجید"}, "berenjid", false, "a drafted word said otherwise"},
        {{"این", "نرنجید"}, "naranjid", true, "its negative"},
        {{"می", "تند"}, "tanad", true, "after mi the verb, though a word is spelled the same"},
        {{"ماند"}, "mAnd", true, "the common verb's form, not the rare mAnad"},
        {{"این", "مانست"}, "mAnest", true, "the rare verb's own past"},
        {{"این", "یاز"}, "yAz", false, "a bare stem, read as a verb only inside verb forms"},
    };
    TWordAnalyser analyser(f.Lexicons);
    for (const Case& c : cases) {
        std::vector<AnsiString> words;
        for (const char* word : c.Words)
            words.push_back(A(word));
        const std::vector<TWordInfo> list = analyser.AnalyseWords(words);
        // A merge or a split would change the count and make list.back() a different word, so the
        // count is asserted first.
        ASSERT_EQ(list.size(), words.size()) << c.Why;
        EXPECT_EQ(list.back().Phonemes, c.Phonemes) << c.Why;
        // The verb reading is recognised by any F in the tag text, which covers every verb tag
        // class.
        EXPECT_EQ(TagsToText(list.back().Tags).find('F') != AnsiString::npos, c.Verb) << c.Why;
    }
}

} // namespace
