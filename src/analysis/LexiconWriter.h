#pragma once
// Writes lexicon files in the container the engine reads (LexiconFormat.h):
// used by sevra-lexbuild and by the tests that need small lexicons.

#include "LexiconFormat.h"

#include <functional>
#include <string>
#include <vector>

// One record of a file being written. The payload is made once the record's
// number is known (records carry their own number).
struct TLexiconEntry {
    AnsiString Key;
    AnsiString SecondKey; // two-word file: the joined form
    std::function<std::string(std::int64_t number)> Payload;
};

// An entry for a record; a record with an Index field gets its number there.
template <typename Record>
TLexiconEntry EntryOf(const AnsiString& key, Record record, const AnsiString& secondKey = {}) {
    return {key, secondKey, [record](std::int64_t number) mutable {
                if constexpr (requires { record.Index; })
                    record.Index = number;
                return EncodeRecord(record);
            }};
}

// Sorts entries in the order the file's key search expects; equal keys keep
// their order.
void SortForFind(TLexiconKind kind, std::vector<TLexiconEntry>& entries);

// The bytes of a whole file: header, key block(s), records. The wrapped
// blocks' masks come from a fixed seed, so equal entries give equal bytes.
std::string BuildLexiconFile(TLexiconKind kind, std::vector<TLexiconEntry> entries);
