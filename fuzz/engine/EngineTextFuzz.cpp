// Any byte sequence through the full engine's text preparation (normalisation,
// sentences and pieces, tokens) and the word analysis into the unit lists of
// the recorded and the phonetic voices, over the lexicons the build makes: no
// crash, no hang, no read outside the data.

#include "../common/FuzzLexicons.h"
#include "SentencePasses.h"
#include "TextPrep.h"
#include "WordAnalysis.h"

#include <algorithm>
#include <cstdint>

namespace {

// Texts longer than this add nothing the fuzzer can learn and only slow it down.
constexpr std::size_t MaxText = 4096;
constexpr int PieceLimit = 100;

const TLexicons& Lexicons() {
    return FuzzLexicons("fuzz_engine_text");
}

void SentenceUnits(const AnsiString& sentence, TContextCues& cues) {
    TWordAnalyser analyser(Lexicons());
    TWordList words = analyser.AnalyseWords(textprep::Tokenise(sentence));
    RunSentencePasses(Lexicons(), {true, true, true}, words, cues);
    for (std::size_t i = 0; i < words.size(); ++i) {
        const AnsiString phonemes = textprep::SpokenPhonemes(words, i, false, false);
        for (int backEnd : {0, 3})
            for (const AnsiString& unit : textprep::Syllabify(phonemes, Lexicons(), {backEnd, "e"}))
                (void)Lexicons().SyllableEciForm(unit);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), std::min(size, MaxText));
    const AnsiString text =
        textprep::RemoveControlChars(textprep::SpaceDigits(textprep::NormaliseSpeechText(input)));
    (void)textprep::HasNoFarsi(text, Lexicons());
    TContextCues cues;
    std::string_view rest = text;
    while (!rest.empty()) {
        std::size_t end = textprep::SentenceEnd(rest);
        if (end == 0)
            end = rest.size();
        for (const AnsiString& piece : textprep::CutPieces(rest.substr(0, end), PieceLimit, true))
            if (piece.find(textprep::LatinMark) == AnsiString::npos)
                SentenceUnits(piece, cues);
            else
                (void)textprep::ReadSymbols(piece, false);
        rest.remove_prefix(end);
    }
    return 0;
}
