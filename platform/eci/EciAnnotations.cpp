/*
 * Turns one ECI text into speech pieces. ParseText either wraps the whole text as one piece or
 * runs a Parser that walks the bytes once, gathering plain text in current_. The parser cuts a
 * piece whenever the voice changes, a word is to be spelled or a phonetic run begins. It writes
 * voice changes straight into the caller's VoiceSettings, so they carry on across calls. Phonetic
 * runs are rewritten through FarsiMnemonic into eSpeak phoneme input, and the voice helpers map a
 * piece's variant to an eSpeak voice name.
 */
#include "EciAnnotations.h"

#include "AnsiText.h"
#include "EciPhonemes.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace eci {
namespace {

constexpr char kAnnotationMark = '`';
constexpr char kPhoneticOpen = '[';
constexpr char kPhoneticClose = ']';
constexpr char kSyllableMark = '.';
constexpr std::string_view kPhonemeInputOpen = "[[";
constexpr std::string_view kPhonemeInputClose = "]]";
constexpr long kNormalSpeed = 60;
constexpr long kNormalWordsPerMinute = 175;
constexpr int kMinWordsPerMinute = 80;
constexpr int kMaxWordsPerMinute = 450;
constexpr int kMaxPitch = 100;
// Long enough for any speed or pitch; longer digit runs are clamped.
constexpr std::size_t kMaxNumberDigits = 6;

constexpr std::array<const char*, 9> kVariantVoices = {
    "en", "en+f2", "en+m3", "en+f4", "en+m7", "en+f1", "en+grandma", "en+grandpa", "en+klatt",
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads the digits at pos (advancing it); -1 when there are none.
long ReadDigits(const std::string& text, std::size_t& pos) {
    // Starts at -1 so that a missing number is told apart from 0. Only the first six digits count
    // and the rest are skipped, so "`vs1234567" reads 123456.
    long value = -1;
    std::size_t count = 0;
    while (pos < text.size() && IsDigit(text[pos])) {
        if (count++ < kMaxNumberDigits)
            value = (value < 0 ? 0 : value * 10) + (text[pos] - '0');
        ++pos;
    }
    return value;
}

bool HasText(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return !IsBlank(c); });
}

class Parser {
public:
    Parser(const std::string& text, VoiceSettings& voice) : text_(text), voice_(voice) {}

    std::vector<SpeechPiece> Run() {
        while (pos_ < text_.size()) {
            if (text_[pos_] == kAnnotationMark)
                Annotation();
            else
                current_ += text_[pos_++];
        }
        Flush(false);
        // A `p0 anywhere in the text clears the pause of whichever piece ends up last.
        if (!endPause_ && !pieces_.empty())
            pieces_.back().EndPause = false;
        return std::move(pieces_);
    }

private:
    // Ends the text gathered so far as one piece.
    void Flush(bool spell) {
        if (HasText(current_))
            pieces_.push_back({AnsiToUtf8(current_), spell, voice_});
        current_.clear();
    }

    // At a back-quote: applies the annotation that follows and skips it.
    void Annotation() {
        ++pos_;
        // Past the end of the text, kind and sub become '\0', which falls through to SkipUnknown
        // and consumes nothing. Case is ignored, so "`VS90" acts as "`vs90".
        const char kind =
            pos_ < text_.size()
                ? static_cast<char>(std::tolower(static_cast<unsigned char>(text_[pos_])))
                : '\0';
        const char sub =
            pos_ + 1 < text_.size()
                ? static_cast<char>(std::tolower(static_cast<unsigned char>(text_[pos_ + 1])))
                : '\0';
        // Changes go to a copy, so the text gathered so far can be flushed with the old settings
        // before the new ones take effect.
        VoiceSettings next = voice_;
        if (kind == 'v' && sub == 's') {
            pos_ += 2;
            if (const long speed = ReadDigits(text_, pos_); speed >= 0)
                next.WordsPerMinute = SpeedToWordsPerMinute(speed);
        } else if (kind == 'v' && sub == 'b') {
            pos_ += 2;
            if (const long pitch = ReadDigits(text_, pos_); pitch >= 0)
                next.Pitch = static_cast<int>(std::min<long>(pitch, kMaxPitch));
        } else if (kind == 'v' && IsDigit(sub)) {
            // All following digits are read, so "`v12" consumes both and, being over 9, leaves the
            // variant as it was.
            ++pos_;
            const long variant = ReadDigits(text_, pos_);
            if (variant >= 1 && variant <= static_cast<long>(kVariantVoices.size()))
                next.Variant = static_cast<int>(variant);
        } else if (kind == 'p' && sub == '0') {
            pos_ += 2;
            endPause_ = false;
        } else if (kind == 'l') {
            ++pos_;
            SpellNextWord();
            return;
        } else if (kind == kPhoneticOpen) {
            ++pos_;
            PhoneticRun();
            return;
        } else {
            SkipUnknown();
        }
        // Only a real change cuts the text: "`v1" in the default voice keeps the words around it
        // in one piece.
        if (!(next == voice_)) {
            Flush(false);
            voice_ = next;
        }
    }

    void SpellNextWord() {
        // Flushes first so that only the next word, not earlier text, is spelled. The word ends at
        // a blank or a back-quote, and an empty word gives no piece.
        Flush(false);
        while (pos_ < text_.size() && IsBlank(text_[pos_]))
            ++pos_;
        while (pos_ < text_.size() && !IsBlank(text_[pos_]) && text_[pos_] != kAnnotationMark)
            current_ += text_[pos_++];
        Flush(true);
    }

    // At the first syllable mark of a phonetic run: adds the run's word to the
    // phonetic piece being made, or starts one.
    void PhoneticRun() {
        std::string word;
        bool spoken = false; // a phoneme, not only stress marks
        while (pos_ < text_.size() && text_[pos_] != kPhoneticClose) {
            const char c = text_[pos_++];
            // A "." with a stress digit puts eSpeak's stress mark before the syllable:
            // "`[.1sa.0lAm]" gives "'salAm". Bytes without a mnemonic, including a bare ".", are
            // dropped.
            if (c == kSyllableMark && pos_ < text_.size() && IsDigit(text_[pos_])) {
                word += StressMark(text_[pos_++]);
            } else if (const std::string_view mnemonic = FarsiMnemonic(c); !mnemonic.empty()) {
                word += mnemonic;
                spoken = true;
            }
        }
        if (pos_ < text_.size())
            ++pos_; // the closing bracket
        // A run with only stress marks, or nothing readable, produces nothing and leaves the
        // gathered text pending.
        if (!spoken)
            return;
        if (ContinuesPhoneticPiece()) {
            std::string& text = pieces_.back().Text;
            // Inserts before the closing "]]" and drops the blanks between the runs: a following
            // "'dust" turns "[['salAm]]" into "[['salAm 'dust]]".
            text.insert(text.size() - kPhonemeInputClose.size(), " " + word);
            current_.clear();
            return;
        }
        Flush(false);
        pieces_.push_back({std::string(kPhonemeInputOpen) + word + std::string(kPhonemeInputClose),
                           false, voice_, true});
    }

    // Only blanks since the last piece, which is phonetic in the same voice.
    bool ContinuesPhoneticPiece() const {
        return !HasText(current_) && !pieces_.empty() && pieces_.back().Phonemes &&
               pieces_.back().Voice == voice_;
    }

    static std::string_view StressMark(char digit) {
        if (digit == '1')
            return "'";
        if (digit == '2')
            return ",";
        return {};
    }

    void SkipUnknown() {
        while (pos_ < text_.size() && !IsBlank(text_[pos_]) && text_[pos_] != kAnnotationMark)
            ++pos_;
    }

    const std::string& text_;
    VoiceSettings& voice_;
    std::size_t pos_ = 0;
    std::string current_;
    std::vector<SpeechPiece> pieces_;
    bool endPause_ = true;
};

} // namespace

const char* VariantVoiceName(int variant) {
    // Out-of-range variants are clamped, so 0 gives "en" and 12 gives "en+klatt".
    const auto index = static_cast<std::size_t>(
        std::clamp(variant, 1, static_cast<int>(kVariantVoices.size())) - 1);
    return kVariantVoices[index];
}

std::string PieceVoiceName(const SpeechPiece& piece) {
    const std::string_view english = VariantVoiceName(piece.Voice.Variant);
    if (!piece.Phonemes)
        return std::string(english);
    constexpr std::string_view kEnglish = "en", kFarsi = "fa";
    // Keeps the variant suffix and swaps the leading "en": "en+f2" becomes "fa+f2".
    return std::string(kFarsi) + std::string(english.substr(kEnglish.size()));
}

int SpeedToWordsPerMinute(long speed) {
    // Speed 60 gives 175 and 20 gives 58, raised to 80. Speeds above 450 are cut first, which
    // keeps the product small.
    const long wpm =
        kNormalWordsPerMinute * std::min<long>(speed, kMaxWordsPerMinute) / kNormalSpeed;
    return static_cast<int>(std::clamp<long>(wpm, kMinWordsPerMinute, kMaxWordsPerMinute));
}

std::vector<SpeechPiece> ParseText(const std::string& ansiText, bool annotations,
                                   VoiceSettings& voice) {
    if (!annotations) {
        if (!HasText(ansiText))
            return {};
        return {SpeechPiece{AnsiToUtf8(ansiText), false, voice}};
    }
    // The parser holds references to the text and to voice and lives only for this call; its
    // annotations update the caller's voice.
    return Parser(ansiText, voice).Run();
}

} // namespace eci
