// Any bytes as a text for the readers: the recorded-speech reader's kasra
// pieces, cleaning, tokens and number reading, and the mixed reader's runs.
// Nothing may crash, hang or grow without bound.

#include "FarsiLatinTTS.h"
#include "ReadString.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Number words are at most a few dozen bytes a digit.
constexpr std::size_t kMaxBytesPerDigit = 64;

void Check(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const AnsiString text(reinterpret_cast<const char*>(data), size);

    const AnsiString kasre = SplitKasre(text);
    const AnsiString clean = CleanReaderText(kasre);
    Check(clean.size() <= kasre.size() + 1);
    std::size_t tokenBytes = 0;
    for (const AnsiString& token : TokenizeReaderText(clean)) {
        Check(!token.empty() && token.find(' ') == AnsiString::npos);
        tokenBytes += token.size();
    }
    Check(tokenBytes <= clean.size() * kMaxBytesPerDigit);

    AnsiString digits;
    for (char c : text)
        digits += static_cast<char>('0' + static_cast<unsigned char>(c) % 10);
    Check(ReadNumber(digits.empty() ? "0" : digits).size() <=
          (digits.size() + 1) * kMaxBytesPerDigit);

    std::size_t runBytes = 0;
    for (const AnsiString& run : TFarsiLatinTTS::SplitRuns(text)) {
        Check(run.size() >= 2 && (run[0] == 'F' || run[0] == 'E'));
        runBytes += run.size() - 1;
    }
    Check(runBytes <= 2 * text.size() + 1);
    return 0;
}
