// sevra-lexbuild: writes the thirteen lexicon files and Symbols.dat from the
// authored sources (UTF-8, tab-separated) of data/lexicon, in the container
// the engine reads (LexiconFormat.h). Keys are sorted in the order the
// engine's search expects; equal keys keep the order of the sources, so the
// readings of a word stay in the order they were written. Masks and keys of
// the wrapped blocks come from a fixed seed: the same sources always give
// the same bytes.
//
// Usage: sevra-lexbuild --sources DIR --output DIR

#include "AnsiText.h"
#include "BuildFiles.h"
#include "Conjugation.h"
#include "DiphoneLines.h"
#include "EciPhonemes.h"
#include "EspeakRender.h"
#include "Lexicon.h"
#include "LexiconFormat.h"
#include "LexiconWriter.h"
#include "WideStrings.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <sndfile.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

using TRow = std::vector<std::string>;

// A source row that cannot be used ends the build with its file and line.
struct TSourceError {
    std::string Message;
};

struct TTable {
    std::string Name;
    std::vector<TRow> Rows;
    std::vector<int> Lines;
};

TTable ReadTable(const std::string& directory, const std::string& name, std::size_t columns) {
    TTable table{name, {}, {}};
    const bool read =
        ForEachSourceLine(directory + "/" + name, [&](int number, const std::string& line) {
            TRow row;
            std::stringstream fields(line);
            for (std::string field; std::getline(fields, field, '\t');)
                row.push_back(field);
            if (line.back() == '\t')
                row.emplace_back();
            if (row.size() != columns)
                throw TSourceError{name + ":" + std::to_string(number) + ": " +
                                   std::to_string(row.size()) + " fields, " +
                                   std::to_string(columns) + " expected"};
            table.Rows.push_back(std::move(row));
            table.Lines.push_back(number);
        });
    if (!read)
        throw TSourceError{"cannot read " + directory + "/" + name};
    return table;
}

// The cp1256 form of a source text, folded as the lookups fold their keys.
class TConverter {
public:
    explicit TConverter(const TTable& table) : FTable(table) {}

    AnsiString Text(std::size_t row, std::size_t column, std::size_t capacity) const {
        const std::string& utf8 = FTable.Rows[row][column];
        const AnsiString ansi = FoldedAnsi(utf8);
        if (!IsValidUtf8(utf8) || ansi.find('?') != utf8.find('?'))
            Fail(row, "\"" + utf8 + "\" has no cp1256 spelling");
        if (ansi.size() > capacity)
            Fail(row,
                 "\"" + utf8 + "\" is longer than " + std::to_string(capacity) + " characters");
        return ansi;
    }
    TTagSet Tags(std::size_t row, std::size_t column) const {
        return TextToTags(FTable.Rows[row][column]);
    }
    int Number(std::size_t row, std::size_t column) const {
        try {
            return std::stoi(FTable.Rows[row][column]);
        } catch (const std::exception&) {
            Fail(row, "\"" + FTable.Rows[row][column] + "\" is not a number");
        }
    }
    [[noreturn]] void Fail(std::size_t row, const std::string& what) const {
        throw TSourceError{FTable.Name + ":" + std::to_string(FTable.Lines[row]) + ": " + what};
    }

private:
    const TTable& FTable;
};

template <typename Record, typename Fill>
std::vector<TLexiconEntry> EntriesOf(const TTable& table, Fill fill) {
    std::vector<TLexiconEntry> entries;
    const TConverter c(table);
    for (std::size_t r = 0; r < table.Rows.size(); ++r) {
        Record record;
        TLexiconEntry entry;
        fill(c, r, record, entry);
        entries.push_back(EntryOf(entry.Key, record, entry.SecondKey));
    }
    return entries;
}

namespace Cap = FieldCapacity;

// words-checked.tsv (checked by hand) wins over every row of words.tsv (the
// machine draft) with the same written form.
std::vector<TLexiconEntry> WordEntries(const std::string& sources) {
    const auto fill = [](const TConverter& c, std::size_t r, TWordsREC& w, TLexiconEntry& e) {
        w.Word = c.Text(r, 0, Cap::Word);
        w.Vocalized = c.Text(r, 1, Cap::WordVocalized);
        w.Tags = c.Tags(r, 2);
        w.Phonemes = c.Text(r, 3, Cap::WordPhonemes);
        w.Preferred = static_cast<std::uint8_t>(c.Number(r, 4));
        w.Secondary = static_cast<std::uint8_t>(c.Number(r, 5));
        e.Key = w.Word;
    };
    std::vector<TLexiconEntry> entries =
        EntriesOf<TWordsREC>(ReadTable(sources, "words-checked.tsv", 6), fill);
    std::set<AnsiString> checked;
    for (const TLexiconEntry& entry : entries)
        checked.insert(entry.Key);
    for (TLexiconEntry& entry : EntriesOf<TWordsREC>(ReadTable(sources, "words.tsv", 6), fill))
        if (!checked.contains(entry.Key))
            entries.push_back(std::move(entry));
    return entries;
}

std::vector<TLexiconEntry> AffixEntries(const std::string& sources, const std::string& name,
                                        std::uint8_t side) {
    return EntriesOf<TPasPishREC>(
        ReadTable(sources, name, 6),
        [side](const TConverter& c, std::size_t r, TPasPishREC& a, TLexiconEntry& e) {
            a.Affix = c.Text(r, 0, Cap::Short);
            a.Phonemes = c.Text(r, 1, Cap::Short);
            a.Vocalized = c.Text(r, 2, Cap::Short);
            a.Side = side;
            a.Features = TextToFeatures(c.Text(r, 3, SIZE_MAX));
            a.AttachTo = c.Tags(r, 4);
            a.ResultTags = c.Tags(r, 5);
            e.Key = a.Affix;
        });
}

bool HasVerbTag(const TTagSet& tags) {
    return TagsToText(tags).find('F') != AnsiString::npos;
}

// What the verb forms compete with, from the word and affix tables. The usual readings (Preferred
// 1, or a written form's only row) that are something other than a verb ("مردم" mardom, "شدید"
// Sadid) keep a form that may stand alone, spelled the same but said otherwise, to a variant, so
// that the lookups which try verbs before words read the usual word; the verb
// reading is still chosen from context. "مرد", "شست" and "کرد" stay verbs
// first: the sentence passes turn them into the noun where the words around
// them say so.
TVerbRivals VerbRivals(const std::string& sources) {
    const TTable table = ReadTable(sources, "words-checked.tsv", 6);
    const TConverter c(table);
    std::map<AnsiString, int> rows;
    TVerbRivals rivals;
    for (std::size_t r = 0; r < table.Rows.size(); ++r)
        ++rows[c.Text(r, 0, Cap::Word)];
    for (std::size_t r = 0; r < table.Rows.size(); ++r) {
        const AnsiString word = c.Text(r, 0, Cap::Word);
        const AnsiString phonemes = c.Text(r, 3, Cap::WordPhonemes);
        if (HasVerbTag(c.Tags(r, 2)))
            continue;
        rivals.Words[word].push_back({phonemes, c.Tags(r, 2)});
        if (c.Number(r, 4) == 1 || rows[word] == 1)
            rivals.UsualNonVerbs[word] = phonemes;
    }
    for (const char* turnedByPasses : {"مرد", "شست", "کرد"})
        rivals.UsualNonVerbs.erase(FoldedAnsi(turnedByPasses));
    const TTable drafts = ReadTable(sources, "words.tsv", 6);
    const TConverter d(drafts);
    for (std::size_t r = 0; r < drafts.Rows.size(); ++r) {
        const AnsiString word = d.Text(r, 0, Cap::Word);
        if (!rows.contains(word) && !HasVerbTag(d.Tags(r, 2)))
            rivals.Drafts[word].push_back({d.Text(r, 3, Cap::WordPhonemes), d.Tags(r, 2)});
    }
    for (const auto& [name, affixes] :
         {std::pair{"prefixes.tsv", &rivals.Prefixes}, {"suffixes.tsv", &rivals.Suffixes}}) {
        const TTable affixTable = ReadTable(sources, name, 6);
        const TConverter a(affixTable);
        for (std::size_t r = 0; r < affixTable.Rows.size(); ++r)
            (*affixes)[a.Text(r, 0, Cap::Short)].push_back(
                {a.Text(r, 1, Cap::Short), a.Tags(r, 4)});
    }
    return rivals;
}

// verbs.tsv: the verb columns, then "rare" or nothing.
std::vector<TLexiconEntry> VerbEntries(const std::string& sources) {
    const TTable table = ReadTable(sources, "verbs.tsv", 10);
    const TConverter c(table);
    std::vector<TVerbRow> verbs;
    for (std::size_t r = 0; r < table.Rows.size(); ++r) {
        const TRow& row = table.Rows[r];
        for (std::size_t column = 0; column + 1 < row.size(); ++column)
            c.Text(r, column, Cap::Short); // every column must fit and convert
        if (!row[9].empty() && row[9] != "rare")
            c.Fail(r, "\"" + row[9] + "\" is neither empty nor \"rare\"");
        verbs.push_back({row[0], row[1], row[2], row[3], row[4], row[5], row[6], row[7], row[8],
                         !row[9].empty()});
    }
    std::vector<TLexiconEntry> entries;
    for (const TAfalREC& record : VerbRecords(verbs, VerbRivals(sources)))
        entries.push_back(EntryOf(record.Verb, record));
    return entries;
}

std::vector<TLexiconEntry> CompoundVerbEntries(const std::string& sources) {
    return EntriesOf<TAfal2REC>(
        ReadTable(sources, "compound-verbs.tsv", 4),
        [](const TConverter& c, std::size_t r, TAfal2REC& v, TLexiconEntry& e) {
            v.Noun = c.Text(r, 0, Cap::Short);
            v.NounPhonemes = c.Text(r, 1, Cap::Short);
            v.Infinitive = c.Text(r, 2, Cap::Short);
            v.InfinitiveReading = c.Text(r, 3, Cap::Short);
            e.Key = v.Noun;
        });
}

std::vector<TLexiconEntry> WordTwoEntries(const std::string& sources) {
    return EntriesOf<TWordTwoREC>(
        ReadTable(sources, "word-two.tsv", 5),
        [](const TConverter& c, std::size_t r, TWordTwoREC& p, TLexiconEntry& e) {
            p.Word1 = c.Text(r, 0, Cap::TwoWord);
            p.Word2 = c.Text(r, 1, Cap::TwoWord);
            p.Joined = c.Text(r, 2, Cap::TwoWord);
            p.Phonemes = c.Text(r, 3, Cap::TwoWordPhonemes);
            p.Tags = c.Tags(r, 4);
            e.Key = p.Word2;
            e.SecondKey = p.Joined;
        });
}

std::vector<TLexiconEntry> WordWordEntries(const std::string& sources) {
    return EntriesOf<TWordWordREC>(
        ReadTable(sources, "word-word.tsv", 6),
        [](const TConverter& c, std::size_t r, TWordWordREC& p, TLexiconEntry& e) {
            p.Word1 = c.Text(r, 0, Cap::Short);
            p.Word2 = c.Text(r, 1, Cap::Short);
            p.Phonemes1 = c.Text(r, 2, Cap::Short);
            p.Phonemes2 = c.Text(r, 3, Cap::Short);
            p.Tags1 = c.Tags(r, 4);
            p.Tags2 = c.Tags(r, 5);
            e.Key = p.Word1;
        });
}

std::vector<TLexiconEntry> AbbreviationEntries(const std::string& sources) {
    return EntriesOf<TAbbreviationREC>(
        ReadTable(sources, "abbreviations.tsv", 2),
        [](const TConverter& c, std::size_t r, TAbbreviationREC& a, TLexiconEntry& e) {
            a.Abbreviation = c.Text(r, 0, Cap::Short);
            a.Expansion = c.Text(r, 1, Cap::Expansion);
            e.Key = a.Abbreviation;
        });
}

std::vector<TLexiconEntry> PhraseEntries(const std::string& sources, const std::string& name) {
    return EntriesOf<TEbaratREC>(ReadTable(sources, name, 4), [](const TConverter& c, std::size_t r,
                                                                 TEbaratREC& p, TLexiconEntry& e) {
        p.Key = c.Text(r, 0, Cap::Phrase);
        p.Text = c.Text(r, 1, Cap::Phrase);
        p.Tags = c.Tags(r, 2);
        p.Phonemes = c.Text(r, 3, Cap::Phrase);
        e.Key = p.Key;
    });
}

// context.tsv: stem, one of its readings, the context words (separated by
// spaces) that select it. Word2.Dat gets one record per reading, Word2_1.Dat
// one per context word, pointing at the reading's Id.
void ContextEntries(const std::string& sources, std::vector<TLexiconEntry>& readings,
                    std::vector<TLexiconEntry>& contexts) {
    const TTable table = ReadTable(sources, "context.tsv", 3);
    const TConverter c(table);
    for (std::size_t r = 0; r < table.Rows.size(); ++r) {
        TWord2REC reading;
        reading.Id = static_cast<std::int64_t>(r + 1);
        reading.Stem = c.Text(r, 0, Cap::Short);
        reading.Phonemes = c.Text(r, 1, Cap::Short);
        readings.push_back(EntryOf(reading.Stem, reading));
        std::stringstream words(table.Rows[r][2]);
        for (std::string word; words >> word;) {
            TWord2_1REC context;
            context.ReadingId = reading.Id;
            context.ContextWord = FoldedAnsi(word).substr(0, Cap::ContextWord);
            contexts.push_back(EntryOf(context.ContextWord, context));
        }
    }
}

// The recorded sound of a syllable: eSpeak NG's Farsi voice speaking its
// phonemes, rendered as the voice database's pieces are (FLAC, 16 kHz).
class TSyllableVoice {
public:
    TSyllableVoice() : FRate(EspeakRender::Initialise("fa")) {
        if (FRate == 0)
            throw TSourceError{"eSpeak NG or its Farsi voice is not available"};
    }
    ~TSyllableVoice() { EspeakRender::Terminate(); }
    TSyllableVoice(const TSyllableVoice&) = delete;
    TSyllableVoice& operator=(const TSyllableVoice&) = delete;

    std::string Sound(const std::string& mnemonics) const {
        const std::vector<float> samples =
            EspeakRender::TrimmedAndResampled(EspeakRender::Speak("[[" + mnemonics + "]]"), FRate);
        return samples.empty() ? std::string()
                               : EspeakRender::Encode(samples, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    }

private:
    int FRate;
};

// heja.tsv: "vowels", "consonants" and "codas" rows; every V, VC, VCC, CV,
// CVC and CVCC that these allow is a syllable. V and CV syllables carry a
// recorded sound; the longer ones are spoken as a CV piece and a consonant
// piece by the recorded back ends, so they need none. Every syllable carries
// its diphone lines.
std::vector<TLexiconEntry> SyllableEntries(const std::string& sources) {
    const TTable table = ReadTable(sources, "heja.tsv", 2);
    std::map<std::string, std::vector<std::string>> sets;
    for (const TRow& row : table.Rows) {
        std::stringstream items(row[1]);
        for (std::string item; items >> item;)
            sets[row[0]].push_back(item);
    }
    std::vector<std::string> codas{""};
    for (const char* set : {"consonants", "codas"})
        codas.insert(codas.end(), sets[set].begin(), sets[set].end());
    std::vector<std::string> onsets{""};
    onsets.insert(onsets.end(), sets["consonants"].begin(), sets["consonants"].end());
    const TSyllableVoice voice;
    std::vector<TLexiconEntry> entries;
    for (const std::string& onset : onsets)
        for (const std::string& vowel : sets["vowels"])
            for (const std::string& coda : codas) {
                THejaREC syllable;
                syllable.Syllable = onset + vowel + coda;
                // The phonetic voice takes the phoneme letters themselves.
                syllable.EciForm = "ECI:" + syllable.Syllable + ";";
                if (!FillDiphoneLines(syllable))
                    throw TSourceError{"heja.tsv: the diphone voice cannot say " +
                                       syllable.Syllable};
                entries.push_back(EntryOf(syllable.Syllable, syllable, {},
                                          coda.empty()
                                              ? voice.Sound(eci::FarsiMnemonics(syllable.Syllable))
                                              : std::string()));
            }
    return entries;
}

// symbols.tsv: a symbol and its Farsi name; Symbols.dat holds "symbol=name"
// lines in cp1256, sorted.
std::string SymbolsFile(const std::string& sources) {
    const TTable table = ReadTable(sources, "symbols.tsv", 2);
    const TConverter c(table);
    std::vector<AnsiString> lines;
    for (std::size_t r = 0; r < table.Rows.size(); ++r)
        lines.push_back(c.Text(r, 0, SIZE_MAX) + "=" + c.Text(r, 1, SIZE_MAX));
    std::sort(lines.begin(), lines.end());
    std::string file;
    for (const AnsiString& line : lines)
        file += line + "\r\n";
    return file;
}

} // namespace

int main(int argc, char** argv) {
    std::string sources, output;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--sources")
            sources = argv[i + 1];
        else if (flag == "--output")
            output = argv[i + 1];
    }
    if (sources.empty() || output.empty() || argc != 5) {
        std::cerr << "usage: sevra-lexbuild --sources DIR --output DIR\n";
        return 2;
    }
    const auto started = std::chrono::steady_clock::now();
    try {
        std::vector<TLexiconEntry> readings, contexts;
        ContextEntries(sources, readings, contexts);
        const std::vector<std::pair<TLexiconKind, std::vector<TLexiconEntry>>> files = {
            {TLexiconKind::Heja, SyllableEntries(sources)},
            {TLexiconKind::Words, WordEntries(sources)},
            {TLexiconKind::Pas1, AffixEntries(sources, "suffixes.tsv", 1)},
            {TLexiconKind::Pish1, AffixEntries(sources, "prefixes.tsv", 2)},
            {TLexiconKind::Afal, VerbEntries(sources)},
            {TLexiconKind::Afal2, CompoundVerbEntries(sources)},
            {TLexiconKind::WordTwo, WordTwoEntries(sources)},
            {TLexiconKind::Abbreviation, AbbreviationEntries(sources)},
            {TLexiconKind::Ebarat, PhraseEntries(sources, "phrases.tsv")},
            {TLexiconKind::EbaratAll, PhraseEntries(sources, "phrase-readings.tsv")},
            {TLexiconKind::WordWord, WordWordEntries(sources)},
            {TLexiconKind::Word2, readings},
            {TLexiconKind::Word2_1, contexts},
        };
        for (const auto& [kind, entries] : files) {
            const std::string path = output + "/" + KindInfo(kind).FileName;
            if (!WriteAtomically(path, BuildLexiconFile(kind, entries)))
                throw TSourceError{"cannot write " + path};
            std::cout << KindInfo(kind).FileName << ": " << entries.size() << " records\n";
        }
        if (!WriteAtomically(output + "/Symbols.dat", SymbolsFile(sources)))
            throw TSourceError{"cannot write " + output + "/Symbols.dat"};
    } catch (const TSourceError& error) {
        std::cerr << "sevra-lexbuild: " << error.Message << "\n";
        return 1;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::cout << "lexicons written to " << output << " in " << seconds << " s\n";
    return 0;
}
