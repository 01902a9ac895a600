// Any byte sequence as text through the word analysis and every sentence pass,
// over the lexicons the build makes, with every analysis switch on: no crash,
// no hang, no read outside the data.

#include "../common/FuzzLexicons.h"
#include "TextAnalysis.h"

#include <algorithm>
#include <cstdint>

namespace {

// Texts longer than this add nothing the fuzzer can learn and only slow it down.
constexpr std::size_t MaxText = 4096;

const TLexicons& Lexicons() {
    return FuzzLexicons("fuzz_word_analysis");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), std::min(size, MaxText));
    for (const TWordList& sentence : AnalyseText(Lexicons(), {true, true, true}, text))
        for (const TWordInfo& word : sentence)
            (void)DescribeWord(word);
    return 0;
}
