#include "Conjugation.h"

#include <array>

namespace {

struct TEnding {
    const char* Written;
    const char* Phonemes;
};

// First, second, third person singular, then plural.
constexpr std::array<TEnding, 6> PastEndings = {
    {{"م", "am"}, {"ی", "i"}, {"", ""}, {"یم", "im"}, {"ید", "id"}, {"ند", "and"}}};
constexpr std::array<TEnding, 6> PresentEndings = {
    {{"م", "am"}, {"ی", "i"}, {"د", "ad"}, {"یم", "im"}, {"ید", "id"}, {"ند", "and"}}};

bool EndsInVowel(const std::string& phonemes) {
    return !phonemes.empty() &&
           std::string_view("Aaeiou").find(phonemes.back()) != std::string::npos;
}

// A present stem that ends in a vowel takes "ی"/"y" before the personal ending.
TEnding Joined(const TVerbRow& verb, const TEnding& ending, std::string& written,
               std::string& phonemes) {
    written = verb.PresentStem;
    phonemes = verb.PresentPhonemes;
    if (EndsInVowel(verb.PresentPhonemes)) {
        written += "ی";
        phonemes += "y";
    }
    return ending;
}

// "ب" or "ن" before a stem; a stem beginning with "آ" is written "یا" after it.
void Prefixed(const char* letter, const char* sound, std::string& written, std::string& phonemes) {
    const std::string alefMadda = "آ";
    if (written.starts_with(alefMadda) && phonemes.starts_with("wA")) {
        written = std::string(letter) + "یا" + written.substr(alefMadda.size());
        phonemes = std::string(sound).substr(0, 1) + "iyA" + phonemes.substr(2);
        return;
    }
    written = letter + written;
    phonemes = sound + phonemes;
}

} // namespace

std::vector<TVerbForm> Conjugate(const TVerbRow& verb) {
    std::vector<TVerbForm> forms;
    forms.push_back({verb.Infinitive, verb.InfinitivePhonemes, {TType::F1}});
    forms.push_back({verb.PastStem + "ه", verb.PastPhonemes + "e", {TType::F8}});
    forms.push_back({verb.PresentStem, verb.PresentPhonemes, {TType::F10}});
    for (const TEnding& ending : PastEndings) {
        const std::string written = verb.PastStem + ending.Written;
        const std::string phonemes = verb.PastPhonemes + ending.Phonemes;
        forms.push_back({written, phonemes, {TType::F3}});
        std::string negative = written, negativePhonemes = phonemes;
        Prefixed("ن", "na", negative, negativePhonemes);
        forms.push_back({negative, negativePhonemes, {TType::F3}});
    }
    for (const TEnding& ending : PresentEndings) {
        std::string stem, stemPhonemes;
        Joined(verb, ending, stem, stemPhonemes);
        const std::string written = stem + ending.Written;
        const std::string phonemes = stemPhonemes + ending.Phonemes;
        forms.push_back({written, phonemes, {TType::F2}});
        std::string negative = written, negativePhonemes = phonemes;
        Prefixed("ن", "na", negative, negativePhonemes);
        forms.push_back({negative, negativePhonemes, {TType::F2}});
        std::string subjunctive = written, subjunctivePhonemes = phonemes;
        Prefixed("ب", "be", subjunctive, subjunctivePhonemes);
        forms.push_back({subjunctive, subjunctivePhonemes, {TType::F4}});
    }
    for (const char* prefix : {"ب", "ن"}) {
        std::string imperative = verb.PresentStem, imperativePhonemes = verb.PresentPhonemes;
        Prefixed(prefix, prefix == std::string("ب") ? "be" : "na", imperative, imperativePhonemes);
        forms.push_back({imperative, imperativePhonemes, {TType::F7}});
    }
    return forms;
}
