#pragma once
// The text preparation of the full Farsi engine: every text given to the
// engine is normalised, tested for Farsi letters, cut into sentences and
// pieces, and each sentence into tokens for the word analysis; the symbol
// rule decides which analysed words are spoken, and a word's pronunciation is
// cut into the syllable units the syllable back ends play.
//
// All texts are cp1256 byte strings. Inside sentence items, the byte 1 marks a
// Latin piece and the byte 3 separates pieces.

#include "Define.h"
#include "Lexicon.h"

#include <string_view>
#include <vector>

namespace textprep {

constexpr char LatinMark = '\x01';
constexpr char PieceMark = '\x03';
constexpr char Zwnj = '\x9D';
// An escaped break character of the parametric voice: ZWNJ, then this + k.
constexpr unsigned char EscapeBase = 20;

// The characters the Latin engine reads when spoken alone.
bool IsLatinChar(unsigned char c);
// Trims characters up to the blank at both ends.
AnsiString Trim(std::string_view text);

// The normalisation every text passes first: a lone comma as "kAmA", tatweels,
// letter variants, blanks, right-to-left marks, ZWNJ followed by a blank,
// line ends, quotes and Arabic punctuation.
AnsiString NormaliseSpeechText(std::string_view text);
// Each break character of the parametric voice as its escape pair.
AnsiString EscapeBreakChars(std::string_view text, std::string_view breakChars);
// True when the text holds no Farsi: not a known word, and no Farsi character.
bool HasNoFarsi(std::string_view text, const TLexicons& lexicons);
// Control characters removed, except a CR that is not first and a character
// directly after a ZWNJ (the escape pairs).
AnsiString RemoveControlChars(std::string_view text);
// Blanks around digit runs, so that the recorded-word voice reads each number
// as a word of its own.
AnsiString SpaceDigits(std::string_view text);
// 1-based position of the character that ends the first sentence, or 0 when
// the rest of the text is one sentence.
std::size_t SentenceEnd(std::string_view text);
// A sentence cut into pieces: Latin stretches apart (each marked with the
// Latin mark), Farsi runs longer than limit characters cut. With
// readNumbers, numbers outside Latin stretches become words. Blank pieces
// are dropped.
std::vector<AnsiString> CutPieces(std::string_view sentence, int limit, bool readNumbers);
// A sentence's tokens for the word analysis, dates read first.
std::vector<AnsiString> Tokenise(std::string_view sentence);

// Whether a word is an escape pair of the parametric voice.
bool IsEscapePair(std::string_view word);
// The pronunciation of word `index` of a sentence after the symbol rule:
// silent symbols give the empty text, and a lone letter whose reading has no
// vowel gives the letter's name.
AnsiString SpokenPhonemes(const std::vector<TWordInfo>& words, std::size_t index, bool readSymbol,
                          bool shortUtterance);
// Punctuation of a Latin text read as English words where it stands alone.
AnsiString ReadSymbols(std::string_view text, bool readSymbol);
// The spoken name of one character (or Persian digit word) for the recorded
// voice.
AnsiString SpokenName(std::string_view character);

// Syllable units of a pronunciation for back ends 0 to 3. A pronunciation that
// gives none is cut again with the cluster vowel (Erab_NotSylab, else e)
// between its consonants, so that no word goes unsaid.
struct TSyllableOptions {
    int BackEnd = 0;
    AnsiString Erab_NotSylab;
};
std::vector<AnsiString> Syllabify(std::string_view phonemes, const TLexicons& lexicons,
                                  const TSyllableOptions& options);

} // namespace textprep
