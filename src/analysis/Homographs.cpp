// Choosing between the readings of a homograph: from context words of the
// sentence, and from the compound verbs a noun forms with the verb after it.

#include "PassHelpers.h"
#include "SentencePasses.h"

#include <set>

using namespace passes;

namespace {

std::vector<TWordsREC> WordReadingsOf(const TLexicons& lexicons, const AnsiString& stem) {
    // Numbers that fail to read are skipped.
    std::vector<TWordsREC> readings;
    for (std::int64_t number : lexicons.WordReadings(stem)) {
        TWordsREC reading;
        if (lexicons.ReadWord(number, reading))
            readings.push_back(reading);
    }
    return readings;
}

std::vector<TAfalREC> VerbReadingsOf(const TLexicons& lexicons, const AnsiString& verb) {
    std::vector<TAfalREC> readings;
    // An empty verb gives no readings without a lookup.
    if (verb.empty())
        return readings;
    for (std::int64_t number : lexicons.VerbReadings(verb)) {
        TAfalREC reading;
        if (lexicons.ReadVerb(number, reading))
            readings.push_back(reading);
    }
    return readings;
}

// The word's stem segment takes another reading of the same written form. A
// word that is that stem alone takes the reading's tags too: "گرم" read as
// the measure geram is no longer tagged as the adjective garm, which the
// ezafe rules would read.
void SubstituteWordReading(TWordInfo& word, const TWordsREC& reading) {
    TInfo* stem = LastSegment(word, TSegKind::Word);
    if (stem == nullptr)
        return;
    // The text swap precedes the record overwrite, since the old stem text is read from that
    // record.
    ReplaceFirst(word.Vocalized, stem->Seg.WordRec.Vocalized, reading.Vocalized);
    ReplaceFirst(word.Phonemes, stem->Seg.WordRec.Phonemes, reading.Phonemes);
    stem->Seg.WordRec = reading;
    if (word.Segments.size() == 1) {
        word.Tags = reading.Tags;
        stem->SegTags = reading.Tags;
    }
}

// The word's verb segments take another reading of the same verb form.
void SubstituteVerbReading(TWordInfo& word, const TAfalREC& reading) {
    const TInfo* verb = LastSegment(word, TSegKind::Verb);
    if (verb == nullptr)
        return;
    // Text is swapped using the last verb segment's old reading; then every verb segment takes the
    // new verb, text and infinitive, keeping its own Tags.
    ReplaceFirst(word.Phonemes, verb->Seg.VerbRec.Phonemes, reading.Phonemes);
    ReplaceFirst(word.Vocalized, verb->Seg.VerbRec.Vocalized, reading.Vocalized);
    for (TInfo& segment : word.Segments)
        if (segment.Seg.Kind == TSegKind::Verb) {
            TAfalREC& record = segment.Seg.VerbRec;
            record.Verb = reading.Verb;
            record.Vocalized = reading.Vocalized;
            record.Phonemes = reading.Phonemes;
            record.Infinitive = reading.Infinitive;
            record.InfinitiveReading = reading.InfinitiveReading;
        }
}

const TAfalREC* VerbRecordOf(const TWordInfo& word) {
    const TInfo* segment = LastSegment(word, TSegKind::Verb);
    return segment == nullptr ? nullptr : &segment->Seg.VerbRec;
}

// Gives the noun the reading that the compound verb (noun + verb) lists.
void ReadNounOfCompound(const TLexicons& lexicons, TWordInfo& noun, const AnsiString& infinitive) {
    const AnsiString stem = StemOf(noun);
    TAfal2REC compound;
    if (stem.empty() || infinitive.empty() || !lexicons.IsCompoundVerb(stem, infinitive, compound))
        return;
    // When several readings carry the compound's noun phonemes the last one wins; chosen points
    // into readings, which lives until the substitution.
    const TWordsREC* chosen = nullptr;
    const std::vector<TWordsREC> readings = WordReadingsOf(lexicons, stem);
    for (const TWordsREC& reading : readings)
        if (reading.Phonemes == compound.NounPhonemes)
            chosen = &reading;
    if (chosen != nullptr)
        SubstituteWordReading(noun, *chosen);
}

// The first verb reading that forms with the noun a compound listed with
// exactly that reading of the infinitive; substituted when it is not the one read.
bool ReadVerbOfCompound(const TLexicons& lexicons, const AnsiString& noun, TWordInfo& verb) {
    const TAfalREC* current = VerbRecordOf(verb);
    // Returns whether a substitution was made; with fewer than two readings there is nothing to
    // choose.
    if (current == nullptr || noun.empty())
        return false;
    const std::vector<TAfalREC> readings = VerbReadingsOf(lexicons, current->Verb);
    if (readings.size() < 2)
        return false;
    for (const TAfalREC& reading : readings) {
        TAfal2REC compound;
        if (!lexicons.IsCompoundVerb(noun, reading.Infinitive, compound) ||
            compound.InfinitiveReading != reading.InfinitiveReading ||
            current->InfinitiveReading == compound.InfinitiveReading)
            continue;
        SubstituteVerbReading(verb, reading);
        return true;
    }
    return false;
}

} // namespace

void ContextHomographs(const TLexicons& lexicons, TWordList& list, TContextCues& cueCache) {
    const TLexiconFile& contextFile = lexicons.File(TLexiconKind::Word2);
    for (TWordInfo& word : list) {
        // Only Token 0 words are read; StemWord is set here in list order, and the cue test reads
        // the StemWord of every word in the list.
        if (word.Token != 0)
            continue;
        const AnsiString stem = StemOf(word);
        word.StemWord = stem;
        if (stem.empty())
            continue;
        std::vector<std::int64_t> numbers, ids;
        // numbers and ids are parallel: each context reading's record number pairs with the id of
        // its cue-word set.
        lexicons.ContextReadings(stem, numbers, ids);
        for (std::size_t r = 0; r < numbers.size(); ++r) {
            TWord2REC context;
            // Skipped when unreadable, empty, or already contained in the word's phonemes.
            if (!contextFile.Read(numbers[r], context) || context.Phonemes.empty() ||
                word.Phonemes.find(context.Phonemes) != AnsiString::npos)
                continue;
            // cueCache keeps each id's cue set across calls, so the lexicon is asked once per id;
            // stems are compared through NormaliseKey.
            auto [cached, absent] = cueCache.try_emplace(ids[r]);
            if (absent) {
                const std::vector<AnsiString> cues = lexicons.ContextWordsOf(ids[r]);
                cached->second.insert(cues.begin(), cues.end());
            }
            const std::set<AnsiString>& cueSet = cached->second;
            bool present = false;
            for (const TWordInfo& other : list)
                present = present || (!other.StemWord.empty() &&
                                      cueSet.contains(NormaliseKey(other.StemWord)));
            if (!present)
                continue;
            // Every matching reading is substituted in turn, so the last in lexicon order stays.
            for (const TWordsREC& reading : WordReadingsOf(lexicons, stem))
                if (reading.Phonemes == context.Phonemes)
                    SubstituteWordReading(word, reading);
        }
    }
}

void CompoundVerbNouns(const TLexicons& lexicons, TWordList& list) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto at = [&](int offset) -> const TWordInfo& {
            return At(list, static_cast<std::ptrdiff_t>(i) + offset);
        };
        TWordInfo& c = list[i];
        const TTagSet tc = c.Tags, tn = at(1).Tags, tn2 = at(2).Tags;
        // The infinitive is the word two on's when the next is F8 and that word a verb, the next
        // word's when it is a verb, else the M1 word's written form.
        if (HasAny(tc, {"N", "S", "M"}) && HasAny(tn, {"F", "M1"})) {
            const AnsiString verb = Has(tn, "F8") && Has(tn2, "F") ? InfinitiveOf(at(2))
                                    : Has(tn, "F")                 ? InfinitiveOf(at(1))
                                                                   : at(1).Word;
            ReadNounOfCompound(lexicons, c, verb);
        }
        // A Ra after an N, S or M word reads that word with the verb after Ra, skipping an F6 to
        // F9 word when another verb follows it.
        if (c.Word == words::Ra && i > 0 && HasAny(list[i - 1].Tags, {"N", "S", "M"})) {
            AnsiString verb;
            if (HasAny(tn, {"F6", "F7", "F8", "F9"}) && Has(tn2, "F"))
                verb = InfinitiveOf(at(2));
            else if (Has(tn, "F"))
                verb = InfinitiveOf(at(1));
            if (!verb.empty())
                ReadNounOfCompound(lexicons, list[i - 1], verb);
        }
    }
}

void CompoundVerbVerbs(const TLexicons& lexicons, TWordList& list) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        TWordInfo& c = list[i];
        TWordInfo* n = i + 1 < list.size() ? &list[i + 1] : nullptr;
        TWordInfo* n2 = i + 2 < list.size() ? &list[i + 2] : nullptr;
        const TTagSet tn = n != nullptr ? n->Tags : TTagSet{};
        const TTagSet tn2 = n2 != nullptr ? n2->Tags : TTagSet{};
        // The noun is the word before Ra when the current word is Ra, else the current word.
        const AnsiString noun = c.Word == words::Ra && i > 0 ? StemOf(list[i - 1]) : StemOf(c);
        bool substituted = false;
        // The verb right after is tried first; only without a substitution is the verb two on
        // tried, and only the first updates StemInfinitive.
        if (n != nullptr && Has(tn, "F") && ReadVerbOfCompound(lexicons, noun, *n)) {
            n->StemInfinitive = VerbRecordOf(*n)->Infinitive;
            substituted = true;
        }
        if (!substituted && n2 != nullptr && HasAny(tn, {"F6", "F7", "F8", "F9"}) && Has(tn2, "F"))
            ReadVerbOfCompound(lexicons, noun, *n2);
        // Each F2 reading is applied to a fresh copy of the word as it was, so the last F2 reading
        // in lexicon order remains.
        if (n != nullptr && Has(tn, "F1") && n->Phonemes.starts_with("mi")) {
            const TAfalREC* verb = VerbRecordOf(*n);
            const std::vector<TAfalREC> readings =
                verb == nullptr ? std::vector<TAfalREC>{} : VerbReadingsOf(lexicons, verb->Verb);
            if (verb != nullptr && !verb->Phonemes.starts_with("mi") && readings.size() > 1) {
                const TWordInfo before = *n;
                for (const TAfalREC& reading : readings) {
                    if (!reading.Tags.Has(TType::F2))
                        continue;
                    *n = before;
                    SubstituteVerbReading(*n, reading);
                    n->StemInfinitive = reading.Infinitive;
                }
            }
        }
        TWordsREC record;
        // A verb homograph tagged F, before another verb or its own repetition, is read as the
        // lexicon word of the same written form.
        if (IsVerbHomograph(c.Word) && Has(c.Tags, "F") && n != nullptr &&
            (Has(tn, "F") || n->Word == c.Word) && lexicons.FindWord(c.Word, record)) {
            ReadAsWord(c, record);
        }
    }
}
