#pragma once
// A data folder of small lexicon files for one test, removed afterwards.
// Every file exists (empty unless the test gives it entries) so that the
// lexicons load.

#include "AnsiText.h"
#include "Lexicon.h"
#include "LexiconWriter.h"

#include <QTemporaryDir>
#include <fstream>
#include <map>
#include <string>
#include <vector>

// A UTF-8 literal as the cp1256 text the engine works on.
inline AnsiString A(std::string_view utf8) {
    return Utf8ToAnsi(utf8);
}

class LexiconFixture {
public:
    std::string Path() const { return FDir.path().toStdString() + "/"; }

    template <typename Record>
    void Add(TLexiconKind kind, const AnsiString& key, Record record,
             const AnsiString& secondKey = {}, const std::string& blob = {}) {
        FEntries[kind].push_back(EntryOf(key, record, secondKey, blob));
    }

    void WriteUserDictionary(const std::string& bytes) const { WriteBytes("User.DIC", bytes); }

    void WriteBytes(const std::string& name, const std::string& bytes) const {
        std::ofstream out(Path() + name, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    std::string FileBytes(TLexiconKind kind) const {
        const auto it = FEntries.find(kind);
        return BuildLexiconFile(kind,
                                it == FEntries.end() ? std::vector<TLexiconEntry>{} : it->second);
    }

    // Writes every file and loads them into Lexicons.
    bool Load(TLexiconSettings settings = {}) {
        for (int k = 0; k < LexiconKindCount; ++k) {
            const auto kind = static_cast<TLexiconKind>(k);
            WriteBytes(KindInfo(kind).FileName, FileBytes(kind));
        }
        Lexicons.Settings = settings;
        std::string error;
        return Lexicons.LoadLexicons(Path(), error);
    }

    TLexicons Lexicons;

private:
    QTemporaryDir FDir;
    std::map<TLexiconKind, std::vector<TLexiconEntry>> FEntries;
};

inline TWordsREC WordRec(const AnsiString& word, const char* phonemes, TTagSet tags = {TType::N1},
                         std::uint8_t preferred = 0, std::uint8_t secondary = 0) {
    TWordsREC record;
    record.Word = word;
    record.Vocalized = word;
    record.Tags = tags;
    record.Phonemes = phonemes;
    record.Preferred = preferred;
    record.Secondary = secondary;
    return record;
}
