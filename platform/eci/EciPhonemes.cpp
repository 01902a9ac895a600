/*
 * Maps Farsi phoneme letters to eSpeak NG mnemonics by a linear search of a fixed table.
 * FarsiMnemonics joins the mnemonics of a string, dropping bytes that have no entry.
 */
#include "EciPhonemes.h"

namespace eci {
namespace {

struct TPhonemeName {
    char Letter;
    std::string_view Mnemonic;
};

// Lookup is case-sensitive: 'E' and 'e' both give "e", while letters not listed, such as 'c', give
// nothing.
constexpr TPhonemeName kFarsiMnemonics[] = {
    {'A', "A"},  {'a', "a"}, {'e', "e"},  {'E', "e"},  {'i', "i"}, {'o', "o"},
    {'u', "u"},  {'w', "?"}, {'C', "tS"}, {'j', "dZ"}, {'y', "j"}, {'r', "R"},
    {'q', "q1"}, {'b', "b"}, {'p', "p"},  {'t', "t"},  {'s', "s"}, {'h', "h"},
    {'x', "x"},  {'d', "d"}, {'z', "z"},  {'Z', "Z"},  {'S', "S"}, {'f', "f"},
    {'k', "k"},  {'g', "g"}, {'l', "l"},  {'m', "m"},  {'n', "n"}, {'v', "v"},
};

} // namespace

std::string_view FarsiMnemonic(char phoneme) {
    for (const TPhonemeName& name : kFarsiMnemonics)
        if (name.Letter == phoneme)
            return name.Mnemonic;
    return {};
}

std::string FarsiMnemonics(std::string_view phonemes) {
    std::string mnemonics;
    for (char phoneme : phonemes)
        mnemonics += FarsiMnemonic(phoneme);
    return mnemonics;
}

} // namespace eci
