// Any bytes as the label writer's input: the first byte says how many of the
// next bytes are break characters, the rest is the phoneme string; the same
// bytes are also read as a phone table and the labels written with it. Every
// label must be one clean line: no control character but its CR LF.

#include "HTSGenLab.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr std::size_t kMaxBreakChars = 10;

void Check(bool condition) {
    if (!condition)
        std::abort();
}

void CheckLines(const AnsiString& labels) {
    Check(labels.size() >= 2 && labels.substr(labels.size() - 2) == "\r\n");
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const unsigned char c = labels[i];
        if (c == '\r')
            Check(i + 1 < labels.size() && labels[i + 1] == '\n');
        else if (c == '\n')
            Check(i > 0 && labels[i - 1] == '\r');
        else
            Check(c >= ' ');
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const AnsiString input(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t breakCount =
        std::min<std::size_t>(data[0] % (kMaxBreakChars + 1), input.size());
    const AnsiString breakChars = input.substr(0, breakCount);
    const AnsiString phonemes = input.substr(breakCount);

    SetLabelPhoneTable({});
    CheckLines(MakeLabels(phonemes, breakChars));
    CheckLines(MakeLabels(ToLabelLetters(phonemes), breakChars));
    SetLabelPhoneTable(ParseLabelPhoneTable(input));
    CheckLines(MakeLabels(ToLabelLetters(phonemes), breakChars));
    return 0;
}
