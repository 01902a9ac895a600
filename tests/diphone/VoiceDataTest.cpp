// The built diphone voice and the syllable lexicon's diphone lines: every
// kind of syllable reads as phonemes of the voice, and the voice speaks them
// with every diphone present, as long as the lines say. The builder's pitch
// marks on sounds of known pitch.

#include "DiphoneInventory.h"
#include "EspeakRender.h"
#include "Lexicon.h"
#include "PhoText.h"
#include "PitchMarks.h"
#include "Psola.h"
#include "VoicePhonemes.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <numbers>

namespace {

std::string DataFolder() {
    const char* folder = std::getenv("SEVRA_DATA_DIR");
    return folder != nullptr ? std::string(folder) + "/" : std::string();
}

class BuiltVoice : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(Lexicons.LoadLexicons(DataFolder(), error)) << error;
        ASSERT_TRUE(diphone::LoadInventoryFile(DataFolder() + "ir1", Voice, error)) << error;
    }
    TLexicons Lexicons;
    diphone::DiphoneInventory Voice;
};

TEST_F(BuiltVoice, EverySyllableShapeIsSpokenWholeAndAsLongAsItsLinesSay) {
    const struct {
        const char* syllable;
        const char* lines;
    } cases[] = {
        {"A", "a: 140 50 122\r\n"},
        {"ba", "b 75 50 115\r\na 105 50 122\r\n"},
        {"CAy", "ch 90 50 115\r\na: 140 50 122\r\ny 65 50 110\r\n"},
        {"wESq", "? 55 50 115\r\ne 105 50 122\r\nsh 90 50 110\r\nq 75 50 110\r\n"},
        {"Zurf", "zh 90 50 115\r\nu 140 50 122\r\nr 65 50 110\r\nf 90 50 110\r\n"},
    };
    std::string sentence = "_ 100\r\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.syllable);
        EXPECT_EQ(Lexicons.SyllablePhoLines(c.syllable), c.lines);
        sentence += c.lines;
    }
    sentence += "_ 100\r\n";
    const diphone::PhoText pho = diphone::ParsePho(sentence);
    EXPECT_EQ(pho.SkippedLines, 0);
    diphone::PsolaSynthesiser synth(Voice, pho, {});
    std::vector<float> out;
    while (synth.Next(out)) {
    }
    EXPECT_EQ(synth.MissingDiphones(), 0);
    double expectedMs = 0, loudness = 0;
    for (const auto& item : pho.Items)
        expectedMs += item.Value;
    for (float s : out)
        loudness += s * s;
    EXPECT_NEAR(1000.0 * static_cast<double>(out.size()) / Voice.Rate, expectedMs, 0.1);
    EXPECT_GT(std::sqrt(loudness / static_cast<double>(out.size())), 0.01) << "the voice is silent";
}

// Every pair of the voice's phonemes and silence, those with "q" (said by
// eSpeak as two events) among them, made it into the inventory.
TEST_F(BuiltVoice, EveryPairOfPhonemesIsRecorded) {
    const std::size_t units = diphone::VoicePhonemes().size() + 1;
    EXPECT_EQ(Voice.Diphones.size(), units * units);
    EXPECT_TRUE(Voice.Diphones.contains({"q", "a:"}));
    EXPECT_TRUE(Voice.Diphones.contains({"r", "q"}));
}

// The builders' renderer says phoneme mnemonics as the phonemes asked for,
// in text and alone, and reports where each starts.
TEST(EspeakRenderTest, PhonemesInBracketsAreSpokenAsPhonemes) {
    ASSERT_GT(EspeakRender::InitialiseWithPhonemeEvents("fa"), 0);
    std::vector<EspeakRender::PhonemeEvent> events;
    const std::vector<short> phonemes = EspeakRender::SpeakPhonemes("t-A-b-e", events);
    const std::vector<short> inText = EspeakRender::Speak("[[t-A-b-e]]");
    EspeakRender::Terminate();
    std::vector<std::string> names;
    long previous = -1;
    for (const auto& event : events)
        if (!event.Name.starts_with("_")) {
            names.push_back(event.Name);
            EXPECT_GT(event.Sample, previous);
            previous = event.Sample;
        }
    EXPECT_EQ(names, (std::vector<std::string>{"t", "A", "b", "e"}));
    // The same phonemes, give or take eSpeak's last few samples (read as
    // English words they would last twice as long).
    EXPECT_NEAR(static_cast<double>(inText.size()), static_cast<double>(phonemes.size()),
                0.05 * static_cast<double>(phonemes.size()));
}

TEST(PitchMarksTest, PulsesAreMarkedWhereVoicedAndEvenSpacingElsewhere) {
    constexpr int kRate = 16000, kPeriod = 128; // 125 Hz
    std::vector<std::int16_t> sound(kRate / 2, 0);
    for (int mark = 0; mark < kRate / 4; mark += kPeriod)
        for (int k = 0; k < kPeriod; ++k)
            sound[mark + k] = static_cast<std::int16_t>(
                9000 * std::exp(-k / 25.0) * std::sin(2 * std::numbers::pi * 500 * k / kRate));
    const diphonebuild::PitchAnalysis analysis =
        diphonebuild::FindPitchMarks(sound, 0, sound.size(), kRate);
    EXPECT_NEAR(analysis.MeanPitchHz, 125, 3);
    std::vector<int> voicedSteps;
    std::uint32_t lastVoiced = 0;
    bool unvoicedAfterHalf = false;
    for (std::size_t k = 0; k < analysis.Marks.size(); ++k) {
        const auto& mark = analysis.Marks[k];
        if (k > 0) {
            ASSERT_GT(mark.Position, analysis.Marks[k - 1].Position);
        }
        if (mark.Voiced && lastVoiced > 0)
            voicedSteps.push_back(static_cast<int>(mark.Position - lastVoiced));
        if (mark.Voiced)
            lastVoiced = mark.Position;
        unvoicedAfterHalf =
            unvoicedAfterHalf || (!mark.Voiced && mark.Position > kRate / 4 + kPeriod);
        EXPECT_FALSE(mark.Voiced && mark.Position > kRate / 4 + kPeriod) << mark.Position;
    }
    ASSERT_GT(voicedSteps.size(), 20u);
    for (int step : voicedSteps)
        EXPECT_NEAR(step, kPeriod, 2);
    EXPECT_TRUE(unvoicedAfterHalf);
}

} // namespace
