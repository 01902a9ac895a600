#include "Conjugation.h"

#include "Lexicon.h"
#include "LexiconFormat.h"

#include <algorithm>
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

// Verbs whose present forms stand without "می" or "ب": داشتن (دارد) and the
// light verbs, whose subjunctive drops "ب" inside a compound verb (کار کند).
constexpr std::array<std::string_view, 10> PresentWithoutPrefix = {
    "داشتن", "بودن", "کردن", "شدن", "دادن", "زدن", "گرفتن", "نمودن", "گشتن", "ساختن"};

bool EndsInVowel(const std::string& phonemes) {
    return !phonemes.empty() &&
           std::string_view("Aaeiou").find(phonemes.back()) != std::string::npos;
}

std::string Concatenated(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (std::string_view part : parts)
        text.append(part);
    return text;
}

// The present stem as personal endings follow it: a stem that ends in a vowel
// takes "ی"/"y" before them.
void PresentBeforeEnding(const TVerbRow& verb, std::string& written, std::string& phonemes) {
    written = verb.PresentStem;
    phonemes = verb.PresentPhonemes;
    if (EndsInVowel(verb.PresentPhonemes)) {
        written += "ی";
        phonemes += "y";
    }
}

// "ب" or "ن" before a stem. The glottal onset of a stem that begins with an
// alef gives way to a "y": آمد -> نیامد (niyAmad), افتاد -> نیفتاد (niyoftAd),
// ایستاد -> نایستاد (nayistAd).
void Prefixed(const char* letter, const char* sound, std::string& written, std::string& phonemes) {
    const std::string_view alefMadda = "آ", alef = "ا", alefYeh = "ای";
    const std::string_view consonant = std::string_view(sound).substr(0, 1);
    const std::string_view stem = written, sounds = phonemes;
    if (stem.starts_with(alefMadda) && sounds.starts_with("wA")) {
        written = Concatenated({letter, "یا", stem.substr(alefMadda.size())});
        phonemes = Concatenated({consonant, "iyA", sounds.substr(2)});
    } else if (stem.starts_with(alefYeh) && sounds.starts_with("wi")) {
        written = Concatenated({letter, stem});
        phonemes = Concatenated({sound, "y", sounds.substr(1)});
    } else if (stem.starts_with(alef) && sounds.starts_with("w")) {
        written = Concatenated({letter, "ی", stem.substr(alef.size())});
        phonemes = Concatenated({consonant, "iy", sounds.substr(1)});
    } else {
        written = Concatenated({letter, stem});
        phonemes = Concatenated({sound, sounds});
    }
}

} // namespace

std::vector<TVerbForm> Conjugate(const TVerbRow& verb) {
    std::vector<TVerbForm> forms;
    const bool hasPreverb = !verb.Preverb.empty();
    // The glottal onset of a stem with آ is not said after a preverb: برآمد barAmad.
    const auto add = [&](const std::string& written, const std::string& phonemes,
                         const TTagSet& tags) {
        const bool dropOnset = hasPreverb && phonemes.starts_with("wA");
        forms.push_back({verb.Preverb + written,
                         verb.PreverbPhonemes + phonemes.substr(dropOnset ? 1 : 0), tags});
    };
    // A form and, after the preverb, its form with "ن" or "ب" before the stem.
    const auto addPrefixed = [&](const char* letter, const char* sound, std::string written,
                                 std::string phonemes, const TTagSet& tags) {
        Prefixed(letter, sound, written, phonemes);
        add(written, phonemes, tags);
    };
    add(verb.Infinitive, verb.InfinitivePhonemes, {TType::F1});
    add(verb.PastStem + "ه", verb.PastPhonemes + "e", {TType::F8});
    if (!hasPreverb)
        add(verb.PresentStem, verb.PresentPhonemes, {TType::F10});
    // The simple past is a finite verb of the first digit class: a noun
    // before it takes no ezafe ("مرد رفت" mard raft).
    for (const TEnding& ending : PastEndings) {
        const std::string written = verb.PastStem + ending.Written;
        const std::string phonemes = verb.PastPhonemes + ending.Phonemes;
        add(written, phonemes, {TType::F1});
        addPrefixed("ن", "na", written, phonemes, {TType::F1});
    }
    const bool standsAlone = std::find(PresentWithoutPrefix.begin(), PresentWithoutPrefix.end(),
                                       verb.Infinitive) != PresentWithoutPrefix.end();
    const TTagSet bare = standsAlone ? TTagSet{TType::F2, TType::F4} : TTagSet{TType::F2};
    for (const TEnding& ending : PresentEndings) {
        std::string written, phonemes;
        PresentBeforeEnding(verb, written, phonemes);
        written += ending.Written;
        phonemes += ending.Phonemes;
        add(written, phonemes, bare);
        addPrefixed("ن", "na", written, phonemes, {TType::F2});
        if (!hasPreverb)
            addPrefixed("ب", "be", written, phonemes, {TType::F4});
    }
    if (hasPreverb)
        add(verb.PresentStem, verb.PresentPhonemes, {TType::F7});
    else
        addPrefixed("ب", "be", verb.PresentStem, verb.PresentPhonemes, {TType::F7});
    addPrefixed("ن", "na", verb.PresentStem, verb.PresentPhonemes, {TType::F7});
    return forms;
}

AnsiString FoldedAnsi(const std::string& utf8) {
    return NormaliseKey(Utf8ToAnsi(utf8));
}

namespace {

bool Sounds(const std::vector<TReading>& readings, const AnsiString& phonemes) {
    return std::any_of(readings.begin(), readings.end(),
                       [&](const TReading& r) { return r.Phonemes == phonemes; });
}

// The readings `written` has as a word of `words` with one prefix or suffix
// that attaches to it.
std::vector<TReading> AffixedReadings(const TSpellings& words, const TVerbRivals& rivals,
                                      const AnsiString& written) {
    std::vector<TReading> readings;
    const auto join = [&](const AnsiString& wordText, const TSpellings& affixes,
                          const AnsiString& affixText, bool suffix) {
        const auto word = words.find(wordText);
        const auto affix = affixes.find(affixText);
        if (word == words.end() || affix == affixes.end())
            return;
        for (const TReading& w : word->second)
            for (const TReading& a : affix->second)
                if (ListMeetsTags(TagsToList(w.Tags), a.Tags))
                    readings.push_back(
                        {suffix ? w.Phonemes + a.Phonemes : a.Phonemes + w.Phonemes, w.Tags});
    };
    for (std::size_t cut = 1; cut < written.size(); ++cut) {
        const AnsiString head = written.substr(0, cut), tail = written.substr(cut);
        join(head, rivals.Suffixes, tail, true);
        join(tail, rivals.Prefixes, head, false);
    }
    return readings;
}

// True when a common word spelled like a rare verb's form wins over it: a
// checked word whatever its reading, or a drafted one said otherwise (a
// draft's reading is a guess, and often the verb form itself). With `affixed`
// the word carries a prefix or suffix, else it is the spelling itself.
bool CommonWordWins(const TVerbRivals& rivals, const AnsiString& written,
                    const AnsiString& phonemes, bool affixed) {
    for (const auto& [words, checked] :
         {std::pair{&rivals.Words, true}, std::pair{&rivals.Drafts, false}}) {
        std::vector<TReading> readings;
        if (affixed)
            readings = AffixedReadings(*words, rivals, written);
        else if (const auto word = words->find(written); word != words->end())
            readings = word->second;
        if (!readings.empty() && (checked || !Sounds(readings, phonemes)))
            return true;
    }
    return false;
}

} // namespace

std::vector<TAfalREC> VerbRecords(const std::vector<TVerbRow>& verbs, const TVerbRivals& rivals) {
    std::set<AnsiString> commonForms; // written forms of the verbs that are not rare
    for (const TVerbRow& verb : verbs)
        if (!verb.Rare)
            for (const TVerbForm& form : Conjugate(verb))
                commonForms.insert(FoldedAnsi(form.Written));
    std::vector<TAfalREC> records;
    std::set<std::pair<AnsiString, AnsiString>> seen;     // written form, phonemes
    std::set<std::pair<AnsiString, AnsiString>> returned; // written form, infinitive
    for (const TVerbRow& verb : verbs) {
        for (const TVerbForm& form : Conjugate(verb)) {
            TAfalREC v;
            v.Verb = FoldedAnsi(form.Written);
            v.Vocalized = v.Verb;
            v.Phonemes = form.Phonemes;
            v.Tags = form.Tags;
            v.Infinitive = FoldedAnsi(verb.Preverb + verb.Infinitive);
            v.InfinitiveReading = FoldedAnsi(verb.Reading);
            if (v.Verb.size() > FieldCapacity::Short || !seen.insert({v.Verb, v.Phonemes}).second)
                continue;
            // A second form of the same verb and written form (another reading) is a variant.
            const bool first = returned.insert({v.Verb, v.Infinitive}).second;
            const bool bareStem = v.Tags == TTagSet{TType::F10};
            // A form read only after می and a bare stem never stand for a word
            // of their own, so they never compete with the usual word.
            const bool standsAlone = !ReadOnlyAfterMi(v) && !bareStem;
            const auto usual = rivals.UsualNonVerbs.find(v.Verb);
            const bool saidOtherwise =
                standsAlone && usual != rivals.UsualNonVerbs.end() && usual->second != v.Phonemes;
            // A form read only after می meets a word of its own spelling only
            // where that word is looked up first anyway; a word with an affix
            // is not, so it wins over every form.
            const bool givesWay =
                verb.Rare && (bareStem || commonForms.contains(v.Verb) ||
                              (standsAlone && CommonWordWins(rivals, v.Verb, v.Phonemes, false)) ||
                              CommonWordWins(rivals, v.Verb, v.Phonemes, true));
            v.Variant = first && !saidOtherwise && !givesWay ? 0 : 1;
            records.push_back(std::move(v));
        }
    }
    return records;
}
